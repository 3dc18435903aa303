#pragma once

class QPlainTextEdit;

namespace platform {

// Multi-line boxes for Arabic text: every paragraph is laid out right to
// left and starts at the box's right edge, also an empty one and one that
// begins with a digit or a hyphen (the layout direction of the window does
// not reach the text document).
void setRightToLeftText(QPlainTextEdit *box);

} // namespace platform
