// Built only by the test below, which expects it to fail: a data header
// is fine, and the window it leads to through a test helper is not.
#include "platform/db/database.h"
#include "platform/testing/widgets.h"
