/*
 * Shows a list model as a table with formatted texts, pictures, check boxes, a row of sums and two
 * ways of finding a row. The private structure holds the state shared by the adapter, which turns
 * list fields into table cells, the view, which handles keys, and the footer, which paints the
 * sums. Changes of the list come in through the connections made in setModel and refresh the
 * adapter, the widths and the sums. Edits go the other way, from the delegate through the adapter
 * to commit. Fields must be resolved again whenever the columns or the list change.
 */
#include "widgets/DataGrid.h"

#include "database/Errors.h"
#include "widgets/NumberFormat.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace velmar::widgets {

namespace {

// A longer pause between two keys starts a new word in the search by typing.
constexpr int kSearchPauseMs = 1500;
constexpr int kDefaultWidth = 80;
// Room beside a cell's text: the footer's inset and the item's margins.
constexpr int kCellPadding = 12;

using db::Value;

// Formats a value for show, using the column's mask or, when that is empty, the default for the
// field's type. Null shows as an empty text. A Bool in a text column is shown as its integer
// value, not as a word.
QString displayText(const Value &v, FieldType type, const QString &format)
{
    if (v.isNull())
        return QString();
    switch (type) {
    case FieldType::Integer:
    case FieldType::Int64:
    case FieldType::Bool:
        return format.isEmpty() ? QString::number(v.toInt64()) : formatNumber(double(v.toInt64()), format);
    case FieldType::Double:
        return formatNumber(v.toDouble(), format);
    case FieldType::Money:
        return formatMoney(v.toMoney(), format);
    case FieldType::Text:
        // A number the database sends as text (a price) takes the column's mask
        // like the money of other grids; other text shows as it came.
        if (!format.isEmpty()) {
            // Text that does not parse as money falls through and is shown unchanged, so a mask on
            // a text column does no harm to words.
            if (const auto money = db::Money::parse(v.toString()); money)
                return formatMoney(*money, format);
        }
        return v.toString();
    case FieldType::Date:
        return v.toDate().toString(format.isEmpty() ? QStringLiteral("dd.MM.yyyy") : format);
    case FieldType::DateTime:
        return v.toDateTime().toString(format.isEmpty() ? QStringLiteral("dd.MM.yyyy H:mm:ss") : format);
    case FieldType::Time:
        return v.toTime().toString(format.isEmpty() ? QStringLiteral("H:mm:ss") : format);
    }
    return QString();
}

// The text an editor starts with: what the field reads back from (no grouping).
QString editText(const Value &v, FieldType type)
{
    if (v.isNull())
        return QString();
    switch (type) {
    case FieldType::Double:
        return formatNumber(v.toDouble(), QString());
    case FieldType::Money:
        return formatMoney(v.toMoney(), QString());
    // Hours get two digits here, unlike in the cell: 9:05:00 is shown in the grid but the editor
    // starts with 09:05:00.
    case FieldType::DateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case FieldType::Time:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    // The column's mask is left out on purpose, so a price stored as text is edited as the
    // database sent it.
    default:
        return displayText(v, type, QString());
    }
}

// Keys that end a search by typing. Tab and Escape are among them because they too take the user
// away from the word being typed.
bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

class Adapter;
class View;
class Footer;

} // namespace

// State shared by the grid and its helper classes. fields and sums run parallel to columns, one
// entry for each column, so a change of columns has to be followed by resolveFields and
// invalidateSums. The list, the menu and the find dialog are held by QPointer and turn null when
// they are destroyed elsewhere.
struct TDataGrid::Private {
    TDataGrid *q = nullptr;
    QPointer<TListModel> model;
    std::vector<QMetaObject::Connection> links;
    std::vector<GridColumn> columns;
    std::vector<int> fields; // the model field of each column, -1 for none
    bool readOnly = false;
    QPointer<QMenu> menu;
    Adapter *adapter = nullptr;
    View *view = nullptr;
    Footer *footer = nullptr;

    // The part of the word that has found a row so far; a key that finds nothing is not added.
    QString typed;
    QElapsedTimer sinceKey;

    bool rowNumbers = false;
    bool findOn = false;
    QKeySequence findKey;
    QAction *findAction = nullptr;
    QPointer<TGridFindDialog> findDialog;

    // Footer sums, computed when first shown after a change.
    struct Sum {
        bool known = false;
        bool money = false;
        db::Money exact;
        double approx = 0;
    };
    std::vector<Sum> sums;

    void resolveFields();
    void invalidateSums();
    // Gives null for an index outside the columns, so callers can pass the -1 of "no current
    // cell".
    const GridColumn *col(int c) const
    {
        return c >= 0 && c < int(columns.size()) ? &columns[std::size_t(c)] : nullptr;
    }
    // Gives -1 when there is no list, no such column or no field behind it. A result of 0 or more
    // therefore means that the list exists and that the column index is valid, and callers use
    // both without testing again.
    int fieldOf(int c) const
    {
        return model && c >= 0 && c < int(fields.size()) ? fields[std::size_t(c)] : -1;
    }
    Value cellValue(int row, int c) const;
    bool editable(int c) const;
    bool commit(int row, int c, const Value &raw);
    void search(const QString &text);
    void applyColumnLayout();
    int widthOfContents(const GridColumn &column) const; // the least width that shows it whole
    void fitDateColumns();
    void rowsReset();
    void fitRowNumbers();
    void openFind();
    bool findNext(bool quiet);
};

namespace {

// The list as the grid shows it: one column per grid column, texts formatted,
// pictures and check states by column kind. Follows the list's changes.
class Adapter : public QAbstractTableModel {
public:
    explicit Adapter(TDataGrid::Private *d, QObject *parent) : QAbstractTableModel(parent), d_(d) {}

    // Counts the list's rows directly and keeps no copy. The begin calls below must therefore come
    // while the list still has its old rows, and the end calls once it has the new ones.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() || !d_->model ? 0 : d_->model->rowCount();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(d_->columns.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const GridColumn *c = d_->col(index.column());
        if (!c || !d_->model || index.row() >= d_->model->rowCount())
            return QVariant();
        try {
            switch (role) {
            case Qt::DisplayRole:
                return c->kind == GridColumn::Kind::Text ? d_->q->cellText(index.row(), index.column())
                                                         : QVariant();
            case Qt::ToolTipRole: {
                if (!c->tooltips)
                    return QVariant();
                const QString text = d_->q->cellText(index.row(), index.column());
                return text.isEmpty() ? QVariant() : QVariant(text);
            }
            // Hands the editor a text without the column's mask. The edited text comes back
            // through setData and is converted to the field's type in commit.
            case Qt::EditRole: {
                const int f = d_->fieldOf(index.column());
                if (c->kind != GridColumn::Kind::Text || f < 0)
                    return QVariant();
                return editText(d_->model->value(index.row(), f), d_->model->field(f).type);
            }
            case Qt::DecorationRole:
                return picture(*c, index);
            case Qt::CheckStateRole:
                if (c->kind != GridColumn::Kind::Check)
                    return QVariant();
                return d_->cellValue(index.row(), index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
            case Qt::TextAlignmentRole:
                return int(c->alignment);
            default:
                return QVariant();
            }
        } catch (const db::DbError &) {
            return QVariant(); // a value that cannot be shown shows nothing
        }
    }

    // Passes typed text and check states to commit and returns whether the value was stored. It
    // emits no change signal itself: the cells are refreshed when the list's own dataChanged
    // arrives through rowsChanged.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || !d_->editable(index.column()))
            return false;
        if (role == Qt::EditRole)
            return d_->commit(index.row(), index.column(), Value(value.toString()));
        if (role == Qt::CheckStateRole)
            return d_->commit(index.row(), index.column(), Value(value.toInt() == Qt::Checked));
        return false;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        // A check column is made checkable but not editable, so no text editor opens over its box.
        // The double-click handler of the grid reads these same flags.
        if (d_->editable(index.column()))
            f |= d_->columns[std::size_t(index.column())].kind == GridColumn::Kind::Check
                     ? Qt::ItemIsUserCheckable
                     : Qt::ItemIsEditable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Row numbers count from 1: section 0 shows "1".
        if (orientation == Qt::Vertical) {
            if (!d_->rowNumbers)
                return QVariant();
            if (role == Qt::DisplayRole)
                return QString::number(section + 1);
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant();
        }
        const GridColumn *c = d_->col(section);
        if (!c)
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
            return c->title;
        case Qt::DecorationRole:
            return c->titlePicture.isNull() ? QVariant() : QVariant(c->titlePicture);
        case Qt::ToolTipRole:
            return c->titleHint.isEmpty() ? QVariant() : QVariant(c->titleHint);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        default:
            return QVariant();
        }
    }

    // Qt's begin and end functions are protected, so these wrappers open them to the grid. Each
    // begin needs its matching end, with the change of the list between the two.
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void beginInsert(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
    void endInsert() { endInsertRows(); }
    void beginRemove(int first, int last) { beginRemoveRows(QModelIndex(), first, last); }
    void endRemove() { endRemoveRows(); }
    void rowsChanged(int first, int last)
    {
        // Without columns there is no valid index to name in the signal.
        if (!d_->columns.empty())
            Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
    }
    void columnChanged(int c)
    {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, c), index(rowCount() - 1, c));
        // The header is announced as well, also for an empty list, so that the title is drawn
        // again together with the cells.
        Q_EMIT headerDataChanged(Qt::Horizontal, c, c);
    }

private:
    // A picture column without a field shows its fixed picture in all rows. With a field, the
    // value is the key into the column's pictures; null or a key that is not there shows nothing.
    QVariant picture(const GridColumn &c, const QModelIndex &index) const
    {
        if (c.kind != GridColumn::Kind::Picture)
            return QVariant();
        if (c.field.isEmpty())
            return c.fixedPicture.isNull() ? QVariant() : QVariant(c.fixedPicture);
        const Value v = d_->cellValue(index.row(), index.column());
        if (v.isNull())
            return QVariant();
        const auto it = c.pictures.find(v.toInt64());
        return it == c.pictures.end() ? QVariant() : QVariant(it->second);
    }

    TDataGrid::Private *d_;
};

// Pictures and check boxes centred in their cells; check boxes toggle on a
// click or the space bar when their column is editable.
class Delegate : public QStyledItemDelegate {
public:
    Delegate(TDataGrid::Private *d, QObject *parent) : QStyledItemDelegate(parent), d_(d) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const GridColumn *c = d_->col(index.column());
        if (!c || c->kind == GridColumn::Kind::Text) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Works on a copy of the option. The icon and the check state are saved first, because the
        // lines below strip them from the copy.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QIcon icon = opt.icon;
        const bool checked = opt.checkState == Qt::Checked;
        opt.text.clear();
        opt.icon = QIcon();
        // With text, icon and check box taken out, the style draws just the background and the
        // selection. The picture or box is then painted in the middle, where the style's own
        // layout would put it at the side.
        opt.features &= ~(QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator |
                          QStyleOptionViewItem::HasDisplay);
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget); // background, selection
        if (c->kind == GridColumn::Kind::Picture) {
            if (!icon.isNull()) {
                // At most 16 pixels, less in a low row: a cell 15 high leaves 13, so a pixel stays
                // free above and below.
                const int side = std::min(16, opt.rect.height() - 2);
                QRect r(0, 0, side, side);
                r.moveCenter(opt.rect.center());
                icon.paint(painter, r, Qt::AlignCenter,
                           opt.state & QStyle::State_Selected ? QIcon::Selected : QIcon::Normal);
            }
            return;
        }
        QStyleOptionViewItem box = opt;
        box.rect = checkRect(opt);
        // The old on and off states are cleared before one is set, and the focus flag goes so that
        // the small box gets no focus frame of its own.
        box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_HasFocus);
        box.state |= checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, opt.widget);
    }

    // Replaces Qt's handling for check columns, since Qt would look for the box at its usual place
    // and not in the middle. In a column that cannot be edited the event is left unused.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const GridColumn *c = d_->col(index.column());
        if (!c || c->kind != GridColumn::Kind::Check)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        if (!d_->editable(index.column()))
            return false;
        bool toggle = false;
        // The release counts, not the press, and it must fall inside the drawn box. A click
        // elsewhere in the cell just selects the row.
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *me = static_cast<QMouseEvent *>(event);
            toggle = me->button() == Qt::LeftButton && checkRect(option).contains(me->position().toPoint());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        }
        if (!toggle)
            return false;
        const bool checked = model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return true;
    }

private:
    // Used for painting and for testing clicks, so the area that reacts is the box that is seen.
    static QRect checkRect(const QStyleOptionViewItem &opt)
    {
        const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, opt.widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, opt.widget);
        QRect r(0, 0, w, h);
        r.moveCenter(opt.rect.center());
        return r;
    }

    TDataGrid::Private *d_;
};

// Keys of the grid: Enter activates, printable keys search, navigation keys
// end a search.
class View : public QTableView {
public:
    View(TDataGrid::Private *d, QWidget *parent) : QTableView(parent), d_(d) {}

    // Closes an open editor without committing it: closeEditor by itself writes nothing, so the
    // typed text is dropped. Does nothing when no cell is being edited.
    void dropEditor()
    {
        if (QWidget *editor = indexWidget(currentIndex()); editor && state() == EditingState)
            closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

protected:
    bool event(QEvent *event) override
    {
        // The find keys are the grid's while it has the focus.
        if (event->type() == QEvent::ShortcutOverride && state() != EditingState &&
            (isFindKey(static_cast<QKeyEvent *>(event)) || isDropTypedKey(static_cast<QKeyEvent *>(event)))) {
            event->accept();
            return true;
        }
        return QTableView::event(event);
    }

    // The order matters: the find keys come first, then the Escape that drops typed text, then
    // Enter, and what is left goes to the table. While a cell is being edited all of these steps
    // are skipped.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (state() != EditingState && isFindKey(event)) {
            event->accept();
            // Plain F3 goes on with the last search, even if it is also the configured find key;
            // other find keys open the dialog.
            if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier)
                d_->findNext(false);
            else
                d_->openFind();
            return;
        }
        if (state() != EditingState && isDropTypedKey(event)) {
            d_->typed.clear();
            event->accept();
            return;
        }
        if (state() != EditingState) {
            const int key = event->key();
            // Ctrl+Enter and the like belong to the window's commands, not to the row.
            const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            // Returning here keeps Enter from the base class, so the grid's own activated signal
            // is the one result of the key.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain) {
                d_->typed.clear();
                event->accept();
                if (currentIndex().isValid())
                    Q_EMIT d_->q->activated(currentIndex().row());
                return;
            }
            if (isNavigationKey(key))
                d_->typed.clear();
            // A space belongs to the search once something has been typed, as in a name of two
            // words. With nothing typed it goes to the table, where it can toggle a check box.
            if (key == Qt::Key_Space && !d_->typed.isEmpty() && !event->modifiers()) {
                keyboardSearch(event->text());
                event->accept();
                return;
            }
        }
        QTableView::keyPressEvent(event);
    }

    // Qt calls this for a printable key that opens no editor. The override replaces Qt's search
    // with the one over the shown texts.
    void keyboardSearch(const QString &text) override { d_->search(text); }

    // Esc drops what was typed to find a row before it may close the window.
    bool isDropTypedKey(const QKeyEvent *event) const
    {
        return event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !d_->typed.isEmpty();
    }

    bool isFindKey(const QKeyEvent *event) const
    {
        if (!d_->findOn)
            return false;
        if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier)
            return true;
        return !d_->findKey.isEmpty() && QKeySequence(event->keyCombination()) == d_->findKey;
    }

    // A click moves to another cell, so the word typed so far no longer belongs to the position.
    void mousePressEvent(QMouseEvent *event) override
    {
        d_->typed.clear();
        QTableView::mousePressEvent(event);
    }

private:
    TDataGrid::Private *d_;
};

// The row of sums under the table, cell for cell under the columns.
class Footer : public QWidget {
public:
    Footer(TDataGrid::Private *d, QWidget *parent) : QWidget(parent), d_(d)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // One table row high, with 2 pixels more for the line on top.
        return QSize(100, d_->view->verticalHeader()->defaultSectionSize() + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const QHeaderView *header = d_->view->horizontalHeader();
        const QWidget *viewport = d_->view->viewport();
        // The table and the footer share a parent, so this gives the left edge of the cells in the
        // footer's own coordinates, past the row numbers when they are shown.
        const int left = viewport->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
        p.setClipRect(QRect(left, 0, viewport->width(), height()));
        p.setPen(palette().color(QPalette::Mid));
        for (int c = 0; c < int(d_->columns.size()); ++c) {
            if (header->isSectionHidden(c))
                continue;
            // The section position already takes scrolling into account. With the cells starting
            // at 40 and the table scrolled by 30, the first column begins at 40 - 30 = 10, and the
            // clip set above hides its part left of 40.
            const QRect cell(left + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
            p.drawLine(cell.topRight(), cell.bottomRight());
            const QString text = d_->q->footerCellText(c);
            if (text.isEmpty())
                continue;
            p.setPen(palette().color(QPalette::WindowText));
            // The inset is part of what kCellPadding allows for when the column widths are
            // computed.
            const QRect inner = cell.adjusted(3, 0, -4, 0);
            p.drawText(inner, int(d_->columns[std::size_t(c)].alignment),
                       fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
            p.setPen(palette().color(QPalette::Mid));
        }
        p.setClipping(false);
        p.drawLine(rect().topLeft(), rect().topRight());
    }

private:
    TDataGrid::Private *d_;
};

} // namespace

// ---- Private ---------------------------------------------------------------

void TDataGrid::Private::resolveFields()
{
    // Starts from -1 for all columns, so a column without a field name, or a grid without a list,
    // ends up with no field.
    fields.assign(columns.size(), -1);
    if (!model)
        return;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (!columns[c].field.isEmpty())
            fields[c] = model->fieldIndex(columns[c].field);
}

void TDataGrid::Private::invalidateSums()
{
    // Forgets the sums without computing new ones; the next paint of the footer asks for them. A
    // burst of changes thus costs one summing and not one for each change. The assignment also
    // brings the array to the number of columns, which footerCellText relies on when it indexes
    // it.
    sums.assign(columns.size(), Sum());
    if (footer)
        footer->update();
}

Value TDataGrid::Private::cellValue(int row, int c) const
{
    const int f = fieldOf(c);
    return f < 0 ? Value() : model->value(row, f);
}

bool TDataGrid::Private::editable(int c) const
{
    const GridColumn *column = col(c);
    const int f = fieldOf(c);
    // The field index is tested before the list is touched, because an index of 0 or more is what
    // proves that the list exists. Calculated fields and pictures have nothing of their own to
    // write back.
    return column && !readOnly && !column->readOnly && f >= 0 && !model->field(f).calc &&
           column->kind != GridColumn::Kind::Picture;
}

// The one way from an edited cell into the list. The raw input is first converted to the field's
// type, then shown to the onEdit hook, which may refuse it, and then stored. A false result means
// the list was not changed by this edit.
bool TDataGrid::Private::commit(int row, int c, const Value &raw)
{
    const int f = fieldOf(c);
    if (f < 0 || row < 0 || row >= model->rowCount())
        return false;
    Value v;
    // Input that does not fit the field, such as letters in a number, ends the edit and the old
    // value stays.
    try {
        v = model->convert(f, raw);
    } catch (const db::ConversionError &) {
        return false;
    }
    if (q->onEdit) {
        // Exceptions from the hook are stopped here, since Qt's event handling, from which this is
        // called, does not support exceptions passing through it. A hook that throws counts as a
        // refusal.
        try {
            if (!q->onEdit(row, model->field(f).name, v))
                return false;
        } catch (const std::exception &e) {
            qWarning("grid edit hook failed: %s", e.what());
            return false;
        }
        // The hook may have changed the list.
        if (!model || row >= model->rowCount() || model->fieldIndex(columns[std::size_t(c)].field) != f)
            return false;
    }
    model->setValue(row, f, v);
    return true;
}

// Looks for the first row whose shown text begins with all that was typed, ignoring case, and
// makes it current. The scan starts at row 0 for each key, so a longer word may find a row further
// down but does not skip one above.
void TDataGrid::Private::search(const QString &text)
{
    if (!model || text.isEmpty())
        return;
    // The timer is not valid before the first key, so that key goes straight to the search.
    if (sinceKey.isValid() && sinceKey.elapsed() > kSearchPauseMs)
        typed.clear();
    sinceKey.start();
    int c = view->currentIndex().isValid() ? view->currentIndex().column() : -1;
    // The current column is searched if it holds text; otherwise the first visible text column is.
    // Without such a column the key has no effect.
    if (!col(c) || columns[std::size_t(c)].kind != GridColumn::Kind::Text) {
        c = -1;
        for (std::size_t i = 0; i < columns.size() && c < 0; ++i)
            if (columns[i].kind == GridColumn::Kind::Text && !view->isColumnHidden(int(i)))
                c = int(i);
        if (c < 0)
            return;
    }
    // With rows "Abc" and "Bcd", typing "b" finds the second row. An "x" after it finds nothing
    // and is dropped, and a "c" then searches for "bc" and stays on that row.
    const QString wanted = typed + text;
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        QString shown;
        try {
            shown = q->cellText(row, c);
        } catch (const db::DbError &) {
            // A cell whose value cannot be shown is passed over, so it does not end the search of
            // the other rows.
            continue;
        }
        if (shown.startsWith(wanted, Qt::CaseInsensitive)) {
            typed = wanted;
            view->setCurrentIndex(adapter->index(row, c));
            view->scrollTo(adapter->index(row, c));
            return;
        }
    }
    // Nothing starts so: the key is not taken.
}

void TDataGrid::Private::applyColumnLayout()
{
    QHeaderView *header = view->horizontalHeader();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // The given width, or 80 when there is none, is a minimum: a longer title or a money mask
        // makes the column wider. As setColumns calls this, widths dragged by the user are lost
        // when columns are set anew.
        header->resizeSection(int(c), std::max(columns[c].width > 0 ? columns[c].width : kDefaultWidth,
                                               widthOfContents(columns[c])));
        view->setColumnHidden(int(c), !columns[c].visible);
    }
    footer->setVisible(q->hasFooter());
}

int TDataGrid::Private::widthOfContents(const GridColumn &column) const
{
    if (column.kind != GridColumn::Kind::Text)
        return 0;
    // The title whole, with the header's margins.
    const QHeaderView *header = view->horizontalHeader();
    // The header style adds this margin on both sides of the title, hence twice in the sum below.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int width = header->fontMetrics().horizontalAdvance(column.title) + 2 * margin + 2;
    // A money column holds the largest sum a shop counts, in its cells and its footer.
    for (const QString &mask : {column.format, column.footerFormat}) {
        // A mask with two decimals is taken as a sign of money; other masks do not widen the
        // column.
        if (!mask.contains(QLatin1String("0.00")))
            continue;
        const QString largest = formatMoney(db::Money::parse(QStringLiteral("999999999.99")).value(), mask);
        // Cells and footer may use different fonts, so the sample is measured in both and the
        // wider result counts.
        width = std::max(width, std::max(view->fontMetrics().horizontalAdvance(largest),
                                         footer->fontMetrics().horizontalAdvance(largest)) +
                                    kCellPadding);
    }
    return width;
}

// A date or time shows whole: its type is known once the list's fields are, so a column narrower
// than its widest value (a two-digit day and hour) grows; a wider one keeps its width.
void TDataGrid::Private::fitDateColumns()
{
    if (!model)
        return;
    // The sample has two digits in each of day, month, hour, minute and second, so a default
    // format shows at its full length: 28.12.2000 23:58:58.
    const QDateTime widest(QDate(2000, 12, 28), QTime(23, 58, 58));
    QHeaderView *header = view->horizontalHeader();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const int f = fields[c];
        if (f < 0 || columns[c].kind != GridColumn::Kind::Text)
            continue;
        const FieldType type = model->field(f).type;
        Value sample;
        if (type == FieldType::Date)
            sample = Value(widest.date());
        else if (type == FieldType::DateTime)
            sample = Value(widest);
        else if (type == FieldType::Time)
            sample = Value(widest.time());
        else
            continue;
        const int need = view->fontMetrics().horizontalAdvance(displayText(sample, type, columns[c].format)) +
                         kCellPadding;
        // Columns are just widened here. A width the user has dragged larger stays when the list
        // is loaded again.
        if (header->sectionSize(int(c)) < need)
            header->resizeSection(int(c), need);
    }
}

void TDataGrid::Private::fitRowNumbers()
{
    if (!rowNumbers)
        return;
    // Wide enough for the last row's number, so numbers never show cut.
    const int rows = adapter->rowCount();
    // As many nines as the last number has digits: 250 rows are measured as "999", and an empty
    // list as "9".
    const QString widest(QString::number(std::max(rows, 1)).size(), u'9');
    view->verticalHeader()->setFixedWidth(view->verticalHeader()->fontMetrics().horizontalAdvance(widest) +
                                          12);
}

// Brings the grid back to a fresh state after the rows or columns were replaced. It runs after the
// adapter's reset has ended, since both the number width and the current row depend on the new row
// count.
void TDataGrid::Private::rowsReset()
{
    typed.clear();
    fitRowNumbers();
    invalidateSums();
    // A reset clears Qt's current index without a signal. Selecting row 0 sends the signal by
    // itself, while for an empty list the -1 has to be sent by hand so that listeners do not keep
    // the old row.
    if (model && model->rowCount() > 0)
        q->setCurrentRow(0);
    else
        Q_EMIT q->currentRowChanged(-1);
}

// ---- finding -------------------------------------------------------------------

TGridFindDialog::TGridFindDialog(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("frmGridFind"));
    setWindowTitle(QStringLiteral("Поиск"));
    edText = new QLineEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    cboColumn = new QComboBox(this);
    cboColumn->setObjectName(QStringLiteral("cboColumn"));
    cboMatch = new QComboBox(this);
    cboMatch->setObjectName(QStringLiteral("cboMatch"));
    // findNext goes by the position of these entries: 0 is any part, 1 the beginning, 2 the whole
    // field. A new order here needs the same change there.
    cboMatch->addItems({QStringLiteral("С любой части поля"), QStringLiteral("С начала поля"),
                        QStringLiteral("Поле целиком")});
    chkCase = new QCheckBox(QStringLiteral("Учитывать регистр"), this);
    chkCase->setObjectName(QStringLiteral("chkCase"));
    cboDirection = new QComboBox(this);
    cboDirection->setObjectName(QStringLiteral("cboDirection"));
    // The second entry, index 1, is what findNext reads as searching upwards.
    cboDirection->addItems({QStringLiteral("Вниз"), QStringLiteral("Вверх")});
    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    btnFind = new QPushButton(QStringLiteral("Найти далее"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    // As the default button it also answers Enter in the text box, so repeated Enter walks from
    // match to match.
    btnFind->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Текст:"), edText);
    form->addRow(QStringLiteral("Где искать:"), cboColumn);
    form->addRow(QStringLiteral("Совпадение:"), cboMatch);
    form->addRow(QStringLiteral("Направление:"), cboDirection);
    form->addRow(QString(), chkCase);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblResult, 1);
    buttons->addWidget(btnFind);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    edText->setMinimumWidth(260);
}

void TDataGrid::Private::openFind()
{
    if (!findOn)
        return;
    // Created at the first use and kept, so the text and the options stay from one opening to the
    // next. Its parent is the window and not the grid, which is why the grid's destructor deletes
    // it.
    if (!findDialog) {
        findDialog = new TGridFindDialog(q->window());
        QObject::connect(findDialog->btnFind, &QPushButton::clicked, q, [this] { findNext(false); });
        // A "not found" message is about the old text, so the first change by the user removes it.
        QObject::connect(findDialog->edText, &QLineEdit::textEdited, findDialog->lblResult, &QLabel::clear);
    }
    // The columns as they show now; the current one first chosen.
    QComboBox *columnsBox = findDialog->cboColumn;
    columnsBox->clear();
    // The item data holds the grid column's index, with -1 for all columns. It has to be the index
    // and not the position in the box, because hidden and non-text columns are left out of the
    // box.
    columnsBox->addItem(QStringLiteral("Во всех колонках"), -1);
    const int current = view->currentIndex().isValid() ? view->currentIndex().column() : -1;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].kind != GridColumn::Kind::Text || view->isColumnHidden(int(c)) || fields[c] < 0)
            continue;
        // A column with a blank title is listed by its field name, so the entry can be told from
        // the others.
        columnsBox->addItem(columns[c].title.trimmed().isEmpty() ? columns[c].field : columns[c].title,
                            int(c));
        if (int(c) == current)
            columnsBox->setCurrentIndex(columnsBox->count() - 1);
    }
    findDialog->lblResult->clear();
    findDialog->show();
    findDialog->raise();
    findDialog->activateWindow();
    findDialog->edText->setFocus();
    findDialog->edText->selectAll();
}

// Searches from the current row in the chosen direction, wraps around at the end and makes the
// first match current. It does nothing until the dialog has been opened once, because the text and
// the options are read from its boxes. With quiet set, an empty text does not open the dialog and
// a failed search does not beep.
bool TDataGrid::Private::findNext(bool quiet)
{
    if (!findOn || !findDialog || !model)
        return false;
    const QString text = findDialog->edText->text();
    if (text.isEmpty()) {
        if (!quiet)
            openFind();
        return false;
    }
    if (q->beforeFind)
        q->beforeFind();
    const int rows = model->rowCount();
    std::vector<int> where;
    // The chosen index is checked against the columns as they are now, since they may have been
    // replaced after the box was filled. One that is out of range leads to a search in all visible
    // text columns.
    if (const int chosen = findDialog->cboColumn->currentData().toInt(); chosen >= 0 && col(chosen)) {
        where.push_back(chosen);
    } else {
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c].kind == GridColumn::Kind::Text && !view->isColumnHidden(int(c)) && fields[c] >= 0)
                where.push_back(int(c));
    }
    const Qt::CaseSensitivity cs = findDialog->chkCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int match = findDialog->cboMatch->currentIndex();
    auto matches = [&](const QString &cell) {
        switch (match) {
        case 1:
            return cell.startsWith(text, cs);
        case 2:
            return cell.compare(text, cs) == 0;
        default:
            return cell.contains(text, cs);
        }
    };
    const int step = findDialog->cboDirection->currentIndex() == 1 ? -1 : 1;
    const int from = q->currentRow();
    // Every row once, the current one last.
    for (int i = 1; i <= rows; ++i) {
        // With 5 rows and row 3 current, going down visits 4, 0, 1, 2, 3 and going up visits 2, 1,
        // 0, 4, 3. Without a current row, down starts at row 0 and up at the last row. Adding rows
        // before the last remainder keeps the result from being negative, and with no rows the
        // loop body is not entered, so nothing is divided by zero.
        const int row = ((from < 0 ? (step > 0 ? -1 : 0) : from) + step * i % rows + rows) % rows;
        for (const int c : where) {
            QString cell;
            try {
                cell = q->cellText(row, c);
            } catch (const db::DbError &) {
                continue;
            }
            if (matches(cell)) {
                findDialog->lblResult->clear();
                const QModelIndex index = adapter->index(row, c);
                view->setCurrentIndex(index);
                view->scrollTo(index);
                return true;
            }
        }
    }
    findDialog->lblResult->setText(QStringLiteral("Не найдено: «") + text + QStringLiteral("»"));
    if (!quiet)
        QApplication::beep();
    return false;
}

// ---- TDataGrid -------------------------------------------------------------

TDataGrid::TDataGrid(QWidget *parent) : QWidget(parent), d(std::make_unique<Private>())
{
    // The helper classes reach the grid through this pointer, so it is set before they are
    // created.
    d->q = this;
    setAutoFillBackground(true); // also behind the scroll bars' corner and the footer's ends
    d->adapter = new Adapter(d.get(), this);
    d->view = new View(d.get(), this);
    d->footer = new Footer(d.get(), this);

    QTableView *v = d->view;
    v->setModel(d->adapter);
    v->setItemDelegate(new Delegate(d.get(), v));
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setAlternatingRowColors(true);
    v->setWordWrap(false);
    // In an editable cell a printable key opens the editor. In other cells Qt passes the key to
    // keyboardSearch, which looks for a row.
    v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    v->viewport()->setAutoFillBackground(true);
    v->verticalHeader()->hide();
    const int rowHeight = v->fontMetrics().height() + 6;
    v->verticalHeader()->setMinimumSectionSize(rowHeight);
    v->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Row heights are fixed, which also keeps the footer's height, taken from the default section
    // size, equal to a row's.
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    v->horizontalHeader()->setMinimumSectionSize(8); // picture columns are 24 wide
    v->horizontalHeader()->setHighlightSections(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(v);
    layout->addWidget(d->footer);
    // Hidden until applyColumnLayout finds a column that has something to show in it.
    d->footer->hide();

    // The footer has no scrolling or sections of its own and paints from the header's geometry, so
    // it must be repainted whenever that geometry or the scroll position changes.
    auto repaintFooter = [this] { d->footer->update(); };
    connect(v->horizontalHeader(), &QHeaderView::sectionResized, this, repaintFooter);
    connect(v->horizontalHeader(), &QHeaderView::sectionMoved, this, repaintFooter);
    connect(v->horizontalHeader(), &QHeaderView::geometriesChanged, this, repaintFooter);
    connect(v->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintFooter);
    // The selection model is created when the view is given its model, so this connection has to
    // come after setModel above.
    connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                Q_EMIT currentRowChanged(current.isValid() ? current.row() : -1);
            });
    // On a cell that can be edited or checked a double click belongs to the cell, so the row is
    // not activated as well.
    connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!(d->adapter->flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
            Q_EMIT activated(index.row());
    });
    connect(v, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = d->view->indexAt(pos);
        // The row under the pointer becomes current before the signal and the menu, so that
        // commands act on the row that was clicked. The signal goes out before the menu opens,
        // which lets its receivers prepare the menu's items.
        if (index.isValid())
            setCurrentRow(index.row());
        const QPoint global = d->view->viewport()->mapToGlobal(pos);
        Q_EMIT contextMenuRequested(global);
        if (d->menu)
            d->menu->popup(global);
    });
}

TDataGrid::~TDataGrid()
{
    // The links go first, so a change of the list during the teardown no longer reaches the
    // adapter. The private structure is destroyed before the base class would delete the child
    // widgets, hence the explicit deletes below.
    for (const auto &link : d->links)
        disconnect(link);
    // The find dialog belongs to the window, which may outlive the grid.
    delete d->findDialog;
    // The children ask `d` while they go (sizes, last paints): they go first.
    delete d->view;
    delete d->footer;
    delete d->adapter;
}

// Replaces the list; null leaves an empty grid. The old connections are cut first, or the former
// list would go on driving the adapter. The swap itself lies between the adapter's begin and end
// of a reset, because the row count changes with it.
void TDataGrid::setModel(TListModel *model)
{
    for (const auto &link : d->links)
        disconnect(link);
    d->links.clear();
    d->adapter->beginReset();
    d->model = model;
    d->resolveFields();
    d->adapter->endReset();
    d->fitDateColumns();
    if (model) {
        Adapter *a = d->adapter;
        auto &l = d->links;
        // The list's signals come in pairs, one before and one after a change, and they are handed
        // on as the adapter's begin and end.
        l.push_back(connect(model, &QAbstractItemModel::modelAboutToBeReset, a, [a] { a->beginReset(); }));
        // Fields are resolved before the reset ends, because the view may ask for cells as soon as
        // it does. Widths and the current row follow afterwards, when the new rows are in place.
        l.push_back(connect(model, &QAbstractItemModel::modelReset, this, [this] {
            d->resolveFields(); // the fields may have changed
            d->adapter->endReset();
            d->fitDateColumns();
            d->rowsReset();
        }));
        l.push_back(connect(model, &QAbstractItemModel::rowsAboutToBeInserted, a,
                            [a](const QModelIndex &, int first, int last) { a->beginInsert(first, last); }));
        l.push_back(
            connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first) {
                // The insertion is closed before anything else, so that the row count and the
                // selection below work on the new rows. An existing current row is kept; the first
                // new row is chosen just when there was none.
                d->adapter->endInsert();
                d->fitRowNumbers();
                d->invalidateSums();
                if (!d->view->currentIndex().isValid())
                    setCurrentRow(first);
            }));
        l.push_back(connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, a,
                            [a](const QModelIndex &, int first, int last) { a->beginRemove(first, last); }));
        l.push_back(connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
            d->adapter->endRemove();
            d->fitRowNumbers();
            d->invalidateSums();
        }));
        l.push_back(connect(model, &QAbstractItemModel::dataChanged, this,
                            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                                // Whole rows are refreshed and the changed field is not used,
                                // because the list's field numbers are not the grid's column
                                // numbers.
                                d->adapter->rowsChanged(topLeft.row(), bottomRight.row());
                                d->invalidateSums();
                            }));
        // A list destroyed by its owner is treated like setModel(nullptr): the grid turns empty
        // and reports that no row is current.
        l.push_back(connect(model, &QObject::destroyed, this, [this] { setModel(nullptr); }));
    }
    d->rowsReset();
}

TListModel *TDataGrid::model() const
{
    return d->model;
}

// The layout is applied after the reset ends, because the header has sections for the new columns
// from then on. Date widths come after the general widths, since they can just enlarge them.
void TDataGrid::setColumns(std::vector<GridColumn> columns)
{
    d->adapter->beginReset();
    d->columns = std::move(columns);
    d->resolveFields();
    d->adapter->endReset();
    d->applyColumnLayout();
    d->fitDateColumns();
    d->rowsReset();
}

// Throws for an index outside the columns. The reference points into the column vector, so it must
// not be kept across setColumns. A change made through it is not announced to the view, unlike one
// made by setColumnField or setColumnVisible.
GridColumn &TDataGrid::column(int index)
{
    if (!d->col(index))
        throw db::UsageError(QStringLiteral("no grid column %1").arg(index));
    return d->columns[std::size_t(index)];
}

int TDataGrid::columnCount() const
{
    return int(d->columns.size());
}

// Compares names without regard to case and returns the first match, or -1. An empty name finds
// the first column that has no field.
int TDataGrid::columnOfField(const QString &field) const
{
    for (std::size_t c = 0; c < d->columns.size(); ++c)
        if (d->columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

// An index out of range throws in column() before anything is changed. The sums are forgotten too,
// since the footer may now add up another field.
void TDataGrid::setColumnField(int c, const QString &field)
{
    column(c).field = field;
    d->resolveFields();
    d->invalidateSums();
    d->adapter->columnChanged(c);
}

void TDataGrid::setColumnVisible(int c, bool visible)
{
    column(c).visible = visible;
    d->view->setColumnHidden(c, !visible);
    d->footer->update();
}

QTableView *TDataGrid::view() const
{
    return d->view;
}

int TDataGrid::currentRow() const
{
    const QModelIndex current = d->view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Makes a row current and scrolls to it. A row outside the list, or a grid without columns, clears
// the selection, which reports -1 to listeners if a row was current before.
void TDataGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= d->adapter->rowCount() || d->columns.empty()) {
        d->view->selectionModel()->clear();
        return;
    }
    // The current column is kept, so moving between rows does not jump sideways. Without one the
    // first visible column is taken, or column 0 when all are hidden.
    int c = d->view->currentIndex().isValid() ? d->view->currentIndex().column() : -1;
    for (int i = 0; c < 0 && i < columnCount(); ++i)
        if (!d->view->isColumnHidden(i))
            c = i;
    const QModelIndex index = d->adapter->index(row, std::max(c, 0));
    d->view->setCurrentIndex(index);
    d->view->scrollTo(index);
}

void TDataGrid::setReadOnly(bool readOnly)
{
    d->readOnly = readOnly;
    // An editor that is already open would otherwise stay on screen in a grid that no longer takes
    // edits; its text is dropped.
    if (readOnly)
        d->view->dropEditor();
    d->view->viewport()->update();
}

bool TDataGrid::isReadOnly() const
{
    return d->readOnly;
}

void TDataGrid::setRowNumbers(bool on)
{
    d->rowNumbers = on;
    d->view->verticalHeader()->setVisible(on);
    d->fitRowNumbers();
    // The header view keeps showing what it has drawn until told otherwise. For an empty list the
    // range is still the valid 0 to 0.
    Q_EMIT d->adapter->headerDataChanged(Qt::Vertical, 0, std::max(0, d->adapter->rowCount() - 1));
}

// Turns finding on or off. The action is created once and afterwards just shown or hidden, so a
// menu that holds it stays valid. The shortcut is not set on the action: the view tests for it, so
// it works while the grid has the focus.
void TDataGrid::setFindDialog(bool on, const QKeySequence &shortcut)
{
    d->findOn = on;
    d->findKey = shortcut;
    if (on && !d->findAction) {
        d->findAction = new QAction(QStringLiteral("Найти в списке..."), this);
        d->findAction->setObjectName(QStringLiteral("acGridFind"));
        connect(d->findAction, &QAction::triggered, this, [this] { d->openFind(); });
    }
    if (d->findAction)
        d->findAction->setVisible(on);
    // Switching finding off also closes a dialog left open, whose button would no longer find
    // anything.
    if (!on && d->findDialog)
        d->findDialog->close();
}

QAction *TDataGrid::findAction() const
{
    return d->findOn ? d->findAction : nullptr;
}

TGridFindDialog *TDataGrid::findDialog() const
{
    return d->findDialog;
}

void TDataGrid::setContextMenu(QMenu *menu)
{
    // The menu stays the caller's. The QPointer turns null if it is destroyed, and a right click
    // then just sends the signal.
    d->menu = menu;
}

void TDataGrid::setRowColors(const QColor &even, const QColor &odd)
{
    QPalette p = d->view->palette();
    // Works together with the alternating row colours set in the constructor: even rows take Base
    // and odd rows AlternateBase.
    p.setColor(QPalette::Base, even);
    p.setColor(QPalette::AlternateBase, odd);
    d->view->setPalette(p);
}

// The text of a cell as shown, also used by both searches, so the user finds what is on the screen
// and not the raw value. Database errors are not caught here; the callers skip or blank such a
// cell.
QString TDataGrid::cellText(int row, int c) const
{
    const int f = d->fieldOf(c);
    if (f < 0)
        return QString();
    return displayText(d->model->value(row, f), d->model->field(f).type, d->columns[std::size_t(c)].format);
}

QString TDataGrid::footerCellText(int c) const
{
    const GridColumn *column = d->col(c);
    if (!column)
        return QString();
    const int f = d->fieldOf(c);
    // The fixed text stands in when the column has no mask for a sum or no field to add up.
    if (column->footerFormat.isEmpty() || f < 0)
        return column->footerText;
    Private::Sum &sum = d->sums[std::size_t(c)];
    try {
        // Computed at the first request after a change and then kept. known is set last, so a sum
        // that throws is tried again at the next paint.
        if (!sum.known) {
            const QString &name = d->model->field(f).name;
            // Money is added up exactly as money; other fields are summed as doubles. The flag
            // also decides which formatter is used below.
            sum.money = d->model->field(f).type == FieldType::Money;
            if (sum.money)
                sum.exact = d->model->sum(name);
            else
                sum.approx = d->model->sumDouble(name);
            sum.known = true;
        }
    } catch (const db::DbError &) {
        return column->footerText; // a field that has no sum
    }
    return sum.money ? formatMoney(sum.exact, column->footerFormat)
                     : formatNumber(sum.approx, column->footerFormat);
}

// Hidden columns count too, so hiding the one column with a sum does not take the footer away.
bool TDataGrid::hasFooter() const
{
    for (const GridColumn &c : d->columns)
        if (!c.footerFormat.isEmpty() || !c.footerText.isEmpty())
            return true;
    return false;
}

} // namespace velmar::widgets
