#pragma once

#include "database/Value.h"
#include "widgets/ListModel.h"

#include <QDialog>
#include <QIcon>
#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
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

// The find dialog of a grid: modeless, over the rows as the grid shows them.
class TGridFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TGridFindDialog(QWidget *parent);

    QLineEdit *edText;
    QComboBox *cboColumn;    // "Во всех колонках", then the shown text columns by title
    QComboBox *cboMatch;     // any part, start of the field, the whole field
    QCheckBox *chkCase;      // "Учитывать регистр"
    QComboBox *cboDirection; // "Вниз", "Вверх"
    QLabel *lblResult;       // "Не найдено: «…»" after a find that found nothing
    QPushButton *btnFind;    // "Найти далее" (default)
    QPushButton *btnClose;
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

    // Row numbers, 1 for the first row, at the left of the rows.
    void setRowNumbers(bool on);

    // The find dialog, off until switched on: `shortcut` opens it while the grid
    // has the focus (an empty one leaves the key to the window: findAction()
    // then opens it, from a menu), F3 finds the next row with the last text. A
    // find starts at the row after the current one and goes on from the other
    // end once it reaches one.
    void setFindDialog(bool on, const QKeySequence &shortcut = QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction *findAction() const;         // "Найти в списке...", null while the dialog is off
    TGridFindDialog *findDialog() const; // null until first opened
    // Called before every find: a list read in steps reads its rest here.
    std::function<void()> beforeFind;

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
