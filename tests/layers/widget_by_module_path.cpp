// Built only by the test below, which expects it to fail: the class is
// reached through its module folder, which every library can see.
#include <QtWidgets/QMessageBox>
