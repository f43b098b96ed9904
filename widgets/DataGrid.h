#pragma once

#include "database/Value.h"
#include "widgets/ListModel.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QMenu;
class QTableView;

namespace velmar::widgets {

struct GridColumn {
    QString field; // empty: no field (a Picture column showing fixedPicture)
    QString title;
    int width = 0; // 0: a default width
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    enum class Kind { Text, Picture, Check } kind = Kind::Text;
    std::map<qint64, QIcon> pictures; // Picture: the value's picture (none for null or a value not here)
    QIcon fixedPicture;               // Picture without a field
    QIcon titlePicture;
    QString format; // numbers: a mask (NumberFormat.h); dates and times: a QDate/QDateTime/QTime format
    bool tooltips = false; // the cell's full text as its tool tip
    bool visible = true;
    bool readOnly = true;
    QString footerFormat; // non-empty: the footer shows the column's sum in this mask
    QString footerText;   // fixed footer text
    QString titleHint;    // tool tip of the title
};

// A grid over a TListModel: one row per list row, columns as set here (each
// shows one field of the list, or a fixed picture). Text columns show numbers
// through `format` (default: plain), dates as dd.MM.yyyy, times as H:mm:ss;
// Picture columns a picture by value; Check columns a check box (ticked for a
// non-zero value). Rows are of one fixed height, so lists of 200 000 rows open
// and scroll at once; selection is by whole row.
//
// Typing printable keys moves to the first row whose text in the current
// column starts with what was typed (case-insensitive); the typed text starts
// anew after 1.5 s without a key or on a navigation key.
//
// Presentation members of column(i) (title, format, pictures, alignment,
// tooltips, footer texts) may be changed in place and show at the next
// repaint; the field, visibility and width go through the calls below (or
// view()).
class TDataGrid : public QWidget {
    Q_OBJECT
public:
    explicit TDataGrid(QWidget *parent = nullptr);
    ~TDataGrid() override;

    void setModel(TListModel *model); // not owned
    TListModel *model() const;

    void setColumns(std::vector<GridColumn> columns);
    GridColumn &column(int index);
    int columnCount() const;
    int columnOfField(const QString &field) const; // the first column showing it, -1 when none
    void setColumnField(int column, const QString &field);
    void setColumnVisible(int column, bool visible);

    QTableView *view() const;
    int currentRow() const; // -1 when none
    void setCurrentRow(int row);

    // Read-only grids edit nothing; otherwise columns that are not readOnly
    // edit Text cells in place and toggle Check cells.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    // An edit reaches the model only when this returns true (the window writes
    // to the database first). Not set: every edit reaches the model. The value
    // comes in the field's type; text that cannot be converted is refused
    // before the hook is asked. A hook that throws counts as refusing.
    std::function<bool(int row, const QString &field, const db::Value &newValue)> onEdit;

    // Shown on a right click (with the clicked row made current); the grid
    // also signals contextMenuRequested.
    void setContextMenu(QMenu *menu);

    // Alternating row backgrounds.
    void setRowColors(const QColor &even, const QColor &odd);

    // What a cell shows as text (formatted), and what the footer shows.
    QString cellText(int row, int column) const;
    QString footerCellText(int column) const;
    bool hasFooter() const;

Q_SIGNALS:
    void currentRowChanged(int row);
    void activated(int row); // Enter, or a double click (one on an editable cell edits it instead)
    void contextMenuRequested(const QPoint &globalPos);

public:
    struct Private; // the inside, in DataGrid.cpp

private:
    std::unique_ptr<Private> d;
};

} // namespace velmar::widgets
