#pragma once

#include "platform/db/dberror.h"

#include <QTableView>

namespace platform {

class RecordSource;

// An editable grid over a table's record source: the empty last row adds a
// row, a change is written to the table as soon as the cell is left, Del
// deletes the selected row. A change the table refuses is reported by
// storeFailed and the row keeps what was typed.
class BoundGrid : public QTableView {
    Q_OBJECT
public:
    explicit BoundGrid(QWidget *parent = nullptr);

    void setSource(RecordSource *source);
    RecordSource *source() const { return m_source; }
    // Deletes the row of the current cell (not the empty last row).
    bool deleteCurrentRow();

signals:
    void storeFailed(const platform::DbError &error);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    RecordSource *m_source = nullptr;
};

} // namespace platform
