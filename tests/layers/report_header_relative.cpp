// Built only by the test below, which expects it to fail: a relative path
// to the report layer.
#include "../../platform/report/reportlayout.h"
