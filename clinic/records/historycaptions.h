#pragma once

#include <QString>

namespace clinic {

// The caption a recorded column has in the clinic's windows: the sheet's
// field captions (with their group), the patient's fields and the grids'
// headings; empty for a column no window shows.
QString historyCaption(const QString &table, const QString &column);

} // namespace clinic
