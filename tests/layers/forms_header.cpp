// Built only by the test below, which expects it to fail: the forms layer
// is window code, whatever it is spelled like.
#include "platform/forms/services.h"
