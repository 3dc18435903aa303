// Built only by the test below, which expects it to fail: data code draws
// nothing, not even a colour.
#include <QColor>
