// Built only by the test below, which expects it to fail: a whole module.
#include <QtPrintSupport>
