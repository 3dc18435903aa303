#pragma once

#include "platform/db/dberror.h"

#include <QList>
#include <QString>

class QWidget;

namespace platform {

class Binder;
class BoundGrid;
class RecordSource;
struct Services;

// The caption of a bound control as the window shows it: its accessible
// name (set from the caption beside it), a check box's own text, or else
// the column's name with its underscores as spaces.
QString fieldCaption(const QWidget *control, const QString &column);

// After a store that another workstation's change to the same fields
// refused: tells the user which fields, with what is stored there now and
// what was typed here, and asks whether to store what was typed here over
// it. Yes stores it at once; No shows the other workstation's values in
// those fields and keeps every other edit. False when the store asked for
// failed (error says why).
bool resolveEditConflicts(Services &services, RecordSource &source, const QList<Binder *> &binders,
                          const QString &title, QWidget *parent, DbError *error);

// The same question for the rows of a grid, the fields named by their
// column headings. A store asked for that fails goes to the grid's
// refusal handler as any other refusal.
void askAboutEditConflicts(BoundGrid &grid, Services &services, const QString &title);

} // namespace platform
