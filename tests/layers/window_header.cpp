// Built only by the test below, which expects it to fail: a window of a
// program.
#include <clinic/records/frmperson.h>
