// Built only by the test below, which expects it to fail: store code cannot
// reach the widgets.
#include <QWidget>

int storeProbe()
{
    return sizeof(QWidget);
}
