/*
 * Drives a real TDataGrid over a TListModel with key and mouse events and checks what a user would
 * see, edit and find. Data starts in the list, is mapped to columns by field name, and is read
 * back either through the model that the view shows or through the grid's own text methods. Edits
 * travel the other way, from a cell editor through the onEdit hook into the list. The fixture puts
 * four rows into the list, each of the last three with fields left unset, so null handling is
 * exercised beside normal values. Tests that need other rows clear or reload the list first.
 */
#include "widgets/DataGrid.h"
#include "database/Errors.h"
#include "widgets/ListModel.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::widgets;
using db::Money;
using db::Value;

namespace {

// One flat colour lets a single pixel, read from a screenshot of the view, tell which picture was
// painted.
QIcon solid(const QColor &color)
{
    QPixmap p(16, 16);
    p.fill(color);
    return QIcon(p);
}

// Positions of the grid's columns, not of the list's fields: VID is the first field but the third
// column. The order must match the setColumns call in SetUp, or the tests look into the wrong
// cells.
enum Col { cType, cFixed, cId, cName, cSumm, cPrint, cDate };

// Members are destroyed in reverse order, so the grid goes before the list it points to. Keep
// `grid` declared after `model`.
class DataGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        // VOTHER gets no column in SetUp, which gives the tests a field that the list knows and
        // the grid does not show.
        model.setFields({
            {"VID", FieldType::Integer, {}},
            {"VTYPE", FieldType::Integer, {}},
            {"VNAME", FieldType::Text, {}},
            {"VSUMM", FieldType::Money, {}},
            {"VPRINT", FieldType::Integer, {}},
            {"VDATE", FieldType::Date, {}},
            {"VOTHER", FieldType::Text, {}},
        });
        // Money counts in ten-thousandths: 12345000 units are 1234.50, shown as "1 234,50".
        model.append({{"VID", 1},
                      {"VTYPE", 1},
                      {"VNAME", "Молоко"},
                      {"VSUMM", Money::fromUnits(12345000)},
                      {"VPRINT", 1},
                      {"VDATE", QDate(2024, 3, 1)},
                      {"VOTHER", "1 год"}});
        // Minus 5 units is -0.0005, a sum too small for two decimals, so it must round to zero
        // when formatted. The date is left unset.
        model.append(
            {{"VID", 2}, {"VTYPE", 0}, {"VNAME", "Хлеб"}, {"VSUMM", Money::fromUnits(-5)}, {"VPRINT", 0}});
        // Type 7 has no entry in the picture map, while the next row has no type at all. Both
        // cases must end without a picture.
        model.append({{"VID", 3}, {"VTYPE", 7}});
        model.append({{"VID", 4}});

        GridColumn type{.field = "VTYPE", .title = " ", .width = 24, .kind = GridColumn::Kind::Picture};
        type.pictures = {{0, red}, {1, blue}};
        type.titlePicture = blue;
        type.titleHint = "Тип документа";
        // This column names no field; its picture does not depend on the row's data.
        GridColumn fixed{.title = " ", .width = 24, .kind = GridColumn::Kind::Picture, .fixedPicture = green};
        // Only the name, sum and check columns are opened for editing here, and only the name and
        // sum columns carry a footer. Several tests rely on exactly this split.
        grid.setColumns({
            type,
            fixed,
            {.field = "VID", .title = "КОД", .alignment = Qt::AlignCenter},
            {.field = "VNAME",
             .title = "НАИМЕНОВАНИЕ",
             .width = 200,
             .tooltips = true,
             .readOnly = false,
             .footerText = "Итого:"},
            {.field = "VSUMM",
             .title = "СУММА",
             .alignment = Qt::AlignRight | Qt::AlignVCenter,
             .format = "#,##0.00",
             .readOnly = false,
             .footerFormat = "#,##0.00"},
            {.field = "VPRINT", .title = "ПЕЧ.", .kind = GridColumn::Kind::Check, .readOnly = false},
            {.field = "VDATE", .title = "ДАТА", .visible = false},
        });
        grid.setModel(&model);
        grid.resize(800, 300);
        grid.show();
        // Cell rectangles and screenshots are only meaningful once the window is laid out and on
        // screen, so a failure here ends the test early.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    // The view's model speaks in grid columns and display roles, unlike `model`, which is
    // addressed by row and field name.
    QAbstractItemModel *shown() const { return grid.view()->model(); }
    QModelIndex at(int row, int column) const { return shown()->index(row, column); }
    // The point is in viewport coordinates, so mouse events using it have to be sent to
    // view()->viewport(), not to the view.
    QPoint centre(int row, int column) const { return grid.view()->visualRect(at(row, column)).center(); }

    QIcon red = solid(Qt::red), blue = solid(Qt::blue), green = solid(Qt::green);
    TListModel model;
    TDataGrid grid;
};

// Key presses with text as a keyboard sends them (QTest::keyClicks takes Latin-1 only).
void type(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        // The key code is the code point of the upper-case letter, as Qt numbers its letter keys,
        // while the event's text keeps the case that was typed.
        const int key = c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        // sendEvent delivers at once, so the effect of each letter can be checked right after the
        // call.
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// QIcon has no equality operator, but copies share a cache key. Zero stands for "no icon", so a
// missing picture compares unequal to the test icons instead of failing in the conversion.
qint64 iconKey(const QVariant &v)
{
    return v.isValid() ? v.value<QIcon>().cacheKey() : 0;
}

// Reads cells through Qt's roles and through cellText, which have to agree, and covers mapped,
// unmapped and null values side by side.
TEST_F(DataGrid, ShowsPicturesChecksFormattedTextAndHiddenColumns)
{
    EXPECT_EQ(iconKey(shown()->data(at(0, cType), Qt::DecorationRole)), blue.cacheKey());
    EXPECT_EQ(iconKey(shown()->data(at(1, cType), Qt::DecorationRole)), red.cacheKey());
    EXPECT_FALSE(shown()->data(at(2, cType), Qt::DecorationRole).isValid()); // 7: no picture
    EXPECT_FALSE(shown()->data(at(3, cType), Qt::DecorationRole).isValid()); // null
    // Row 3 has nothing but a code, so this also shows that the fixed picture does not need any
    // data.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(iconKey(shown()->data(at(row, cFixed), Qt::DecorationRole)), green.cacheKey());
    EXPECT_EQ(iconKey(shown()->headerData(cType, Qt::Horizontal, Qt::DecorationRole)), blue.cacheKey());
    EXPECT_EQ(shown()->headerData(cType, Qt::Horizontal, Qt::ToolTipRole).toString(), "Тип документа");
    EXPECT_EQ(shown()->headerData(cSumm, Qt::Horizontal).toString(), "СУММА");

    EXPECT_EQ(shown()->data(at(0, cPrint), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(shown()->data(at(1, cPrint), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // A null check value reads as unchecked, not as a missing state.
    EXPECT_EQ(shown()->data(at(3, cPrint), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(shown()->data(at(0, cType)).isValid()); // pictures and checks have no text

    EXPECT_EQ(grid.cellText(0, cSumm), "1 234,50");
    // The -0.0005 of row 1 rounds to zero and must not keep its minus sign as "-0,00".
    EXPECT_EQ(grid.cellText(1, cSumm), "0,00");
    EXPECT_EQ(grid.cellText(2, cSumm), "");
    // The date column is hidden at this point; cellText formats it all the same.
    EXPECT_EQ(grid.cellText(0, cDate), "01.03.2024");
    EXPECT_EQ(shown()->data(at(0, cSumm)).toString(), "1 234,50");
    EXPECT_EQ(shown()->data(at(0, cSumm), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    // Only a column with `tooltips` set offers its text as a hint, so the code column beside it
    // returns nothing.
    EXPECT_EQ(shown()->data(at(0, cName), Qt::ToolTipRole).toString(), "Молоко");
    EXPECT_FALSE(shown()->data(at(0, cId), Qt::ToolTipRole).isValid());

    EXPECT_TRUE(grid.view()->isColumnHidden(cDate));
    grid.setColumnVisible(cDate, true);
    EXPECT_FALSE(grid.view()->isColumnHidden(cDate));
    EXPECT_TRUE(grid.column(cDate).visible);
    grid.setColumnVisible(cDate, false);
    EXPECT_TRUE(grid.view()->isColumnHidden(cDate));
    EXPECT_EQ(grid.view()->columnWidth(cType), 24);
    // Field names are matched without regard to case. A field of the list that has no column
    // yields -1.
    EXPECT_EQ(grid.columnOfField("vsumm"), cSumm);
    EXPECT_EQ(grid.columnOfField("VOTHER"), -1);

    // A window switches a column to another field (units / warranty terms).
    grid.setColumnField(cName, "VOTHER");
    // The column keeps its place and title; just the field it reads has changed, and both ways of
    // reading must follow.
    EXPECT_EQ(grid.cellText(0, cName), "1 год");
    EXPECT_EQ(shown()->data(at(0, cName)).toString(), "1 год");
}

// Checks real pixels, because the picture's place and the row colours are decided while painting
// and do not show in the model's data.
TEST_F(DataGrid, PaintsPicturesCentredAndRowsInTwoColours)
{
    grid.setRowColors(QColor(0xFE, 0xF8, 0xEB), QColor(0xFE, 0xF4, 0xE0));
    // Row 0 is made current so that the selection colour stays off rows 1 to 3, which are sampled
    // below.
    grid.setCurrentRow(0);
    const QImage image = grid.view()->viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(centre(1, cType)), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(centre(3, cFixed)), QColor(Qt::green));
    const QRect even = grid.view()->visualRect(at(2, cId)), odd = grid.view()->visualRect(at(3, cId));
    // The code is centred in its cell, so a pixel 3 from the left edge is plain background. Rows
    // count from zero: row 2 takes the first colour, row 3 the second.
    EXPECT_EQ(image.pixelColor(even.left() + 3, even.center().y()), QColor(0xFE, 0xF8, 0xEB));
    EXPECT_EQ(image.pixelColor(odd.left() + 3, odd.center().y()), QColor(0xFE, 0xF4, 0xE0));
}

// Follows an edit from the editor through the hook to the list. `asked` collects each call of the
// hook, so its size tells whether an edit got that far, whatever the hook answered.
TEST_F(DataGrid, EditsReachTheListOnlyWhenTheHookAgrees)
{
    std::vector<std::tuple<int, QString, Value>> asked;
    bool agree = false;
    grid.onEdit = [&](int row, const QString &field, const Value &v) {
        asked.emplace_back(row, field, v);
        return agree;
    };
    QTableView *view = grid.view();
    // Opens the editor of a cell, replaces its text and commits with Enter. It returns the text
    // the editor started with, or "<no editor>" if the cell refused to open one.
    auto typeInto = [&](int row, int column, const QString &text) {
        view->setCurrentIndex(at(row, column));
        view->edit(at(row, column));
        auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(at(row, column)));
        if (!editor)
            return QString("<no editor>");
        const QString before = editor->text();
        // With everything selected, the first typed letter replaces the old text instead of being
        // added to it.
        editor->selectAll();
        type(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the delegate commits from the event loop
        return before;
    };

    EXPECT_EQ(typeInto(0, cSumm, "12,5"), "1234,5"); // the editor starts from the plain number
    ASSERT_EQ(asked.size(), 1u);
    // The hook gets a value of the field's own type, not text: "12,5" arrives as 125000 units of
    // money.
    EXPECT_EQ(asked[0], std::make_tuple(0, QString("VSUMM"), Value(Money::fromUnits(125000))));
    EXPECT_EQ(model.value(0, "VSUMM"), Value(Money::fromUnits(12345000))); // refused

    agree = true;
    typeInto(0, cSumm, "12,5");
    EXPECT_EQ(model.value(0, "VSUMM"), Value(Money::fromUnits(125000)));
    typeInto(1, cName, "Хлеб ржаной");
    EXPECT_EQ(model.value(1, "VNAME"), Value("Хлеб ржаной"));
    // Three calls so far: the refused sum, the accepted sum and the name.
    ASSERT_EQ(asked.size(), 3u);

    // Text that is not a sum never reaches the hook.
    typeInto(0, cSumm, "двенадцать");
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(model.value(0, "VSUMM"), Value(Money::fromUnits(125000)));

    // Read-only columns and a read-only grid open no editor.
    EXPECT_EQ(typeInto(0, cId, "5"), "<no editor>");
    grid.setReadOnly(true);
    EXPECT_EQ(typeInto(0, cName, "x"), "<no editor>");
    // A check box has no editor to refuse, so the read-only rule needs its own proof here: neither
    // the hook nor the list notices the click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(0, cPrint));
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(model.value(0, "VPRINT"), Value(1));
    grid.setReadOnly(false);

    // Check boxes toggle by a click or the space bar, through the hook too.
    agree = false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(0, cPrint));
    ASSERT_EQ(asked.size(), 4u);
    // The hook is offered the new state, 0 for a box that was 1, before the list changes. As it
    // refuses, the list still holds 1 below.
    EXPECT_EQ(asked[3], std::make_tuple(0, QString("VPRINT"), Value(0)));
    EXPECT_EQ(model.value(0, "VPRINT"), Value(1));
    agree = true;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(0, cPrint));
    EXPECT_EQ(model.value(0, "VPRINT"), Value(0));
    // The space bar acts on the current cell, so the check cell has to be made current first. Row
    // 1 started unchecked and becomes 1.
    view->setCurrentIndex(at(1, cPrint));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(model.value(1, "VPRINT"), Value(1));

    // No hook: edits go straight to the list; a hook that throws refuses.
    grid.onEdit = nullptr;
    typeInto(2, cName, "Соль");
    EXPECT_EQ(model.value(2, "VNAME"), Value("Соль"));
    // The exception must not escape into Qt's event loop; it counts as a refusal, so the list
    // keeps the name set just before.
    grid.onEdit = [](int, const QString &, const Value &) -> bool { throw db::DbError("lost"); };
    typeInto(2, cName, "Сахар");
    EXPECT_EQ(model.value(2, "VNAME"), Value("Соль"));
}

// Typed letters add up to one prefix, which is matched against the current column from the top of
// the list. The steps below depend on each other, since each continues or resets the prefix.
TEST_F(DataGrid, TypingFindsTheFirstRowStartingWithIt)
{
    model.clear();
    for (const char *name : {"Яблоки", "молоко 3,2%", "Мыло детское", "Масло", "мыло хозяйственное", "Ёлка"})
        model.append({{"VNAME", QString::fromUtf8(name)}});
    // The name column is editable otherwise, and an open editor would take the letters meant for
    // the search.
    grid.setReadOnly(true);
    QTableView *view = grid.view();
    view->setFocus();
    view->setCurrentIndex(at(0, cName));

    type(view, "мы");
    EXPECT_EQ(grid.currentRow(), 2);
    // The prefix is now "мыло х", which rules out row 2, "Мыло детское", and leads to row 4.
    type(view, "ЛО Х"); // any case, spaces included
    EXPECT_EQ(grid.currentRow(), 4);
    type(view, "z"); // nothing starts so: stays, and the key is not taken
    EXPECT_EQ(grid.currentRow(), 4);
    // The prefix becomes "мыло хо", which still fits row 4. Had the rejected "z" been kept,
    // nothing could match any more.
    type(view, "о");
    EXPECT_EQ(grid.currentRow(), 4);

    QTest::keyClick(view, Qt::Key_Up); // navigation starts the search anew
    EXPECT_EQ(grid.currentRow(), 3);
    // Row 1 lies above the current row 3, so the search does not merely run downwards from where
    // the user stands.
    type(view, "мо");
    EXPECT_EQ(grid.currentRow(), 1);

    QTest::qWait(1600); // and so does a pause
    type(view, "ё");
    EXPECT_EQ(grid.currentRow(), 5);
    // The search moves the row only; the current column stays, so further typing searches the same
    // field.
    EXPECT_EQ(view->currentIndex().column(), cName);
}

// Esc first drops what was typed to find a row; only then is it the window's (closing it).
TEST_F(DataGrid, EscDropsTheTypedSearchBeforeTheWindowTakesIt)
{
    model.clear();
    for (const char *name : {"Масло", "Мыло", "Молоко"})
        model.append({{"VNAME", QString::fromUtf8(name)}});
    grid.setReadOnly(true);
    auto *close = new QAction(&grid);
    // Stands in for a window's close action, which is bound to the same key and competes with the
    // grid for it.
    close->setShortcut(Qt::Key_Escape);
    close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grid.addAction(close);
    QSignalSpy closed(close, &QAction::triggered);
    grid.show();
    QTableView *view = grid.view();
    view->setFocus();
    // Qt triggers shortcuts only in the active window; without this wait the action might not fire
    // even when it should.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    view->setCurrentIndex(at(0, cName));

    type(view, "мы");
    EXPECT_EQ(grid.currentRow(), 1);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 0);
    type(view, "мо"); // a new search, not "мымо"
    EXPECT_EQ(grid.currentRow(), 2);
    // The first Esc clears "мо", the second finds nothing to clear and reaches the action. That is
    // why two presses add only one trigger.
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
}

// Changes the list in each way it can change, by append, set, remove and load, and expects the
// total to follow without asking for a refresh.
TEST_F(DataGrid, FooterFollowsTheList)
{
    EXPECT_TRUE(grid.hasFooter());
    // The total is taken before rounding: 1234.50 - 0.0005 = 1234.4995, shown as "1 234,50". Null
    // sums add nothing.
    EXPECT_EQ(grid.footerCellText(cSumm), "1 234,50");
    EXPECT_EQ(grid.footerCellText(cName), "Итого:");
    EXPECT_EQ(grid.footerCellText(cId), "");

    model.append({{"VSUMM", Money::fromWhole(100)}});
    EXPECT_EQ(grid.footerCellText(cSumm), "1 334,50");
    model.setValue(0, "VSUMM", Money::fromUnits(5));
    // The two tiny sums, +5 and -5 units, cancel out and leave the appended 100.
    EXPECT_EQ(grid.footerCellText(cSumm), "100,00");
    // Index 4 is the row appended above, behind the fixture's four.
    model.remove(4);
    EXPECT_EQ(grid.footerCellText(cSumm), "0,00");
    db::ResultSet rs;
    rs.columns = {"VSUMM"};
    rs.rows = {{Value(Money::fromWhole(7))}, {Value(Money::fromWhole(8))}};
    model.load(rs);
    EXPECT_EQ(grid.footerCellText(cSumm), "15,00");
    // column() gives access to the live column, so a changed format applies to the next text that
    // is read.
    grid.column(cSumm).footerFormat = "0";
    EXPECT_EQ(grid.footerCellText(cSumm), "15");

    // The footer row sits under the table, as wide as the grid; a grid
    // without footers has none.
    QWidget *footer = nullptr;
    // The footer has no accessor, so it is found as the direct child of the grid that is not the
    // view.
    for (QWidget *w : grid.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w != grid.view())
            footer = w;
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisible());
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the 1.
    EXPECT_EQ(footer->geometry().top(), grid.view()->geometry().bottom() + 1);
    EXPECT_EQ(footer->width(), grid.width());

    // The sum is drawn under its column, also after a resize and a horizontal scroll.
    grid.column(cName).footerText.clear();
    // "Итого:" was cleared just above, so the sum is the only text left in the footer and the dark
    // pixels found below must belong to it.
    grid.resize(520, 300);
    QApplication::processEvents();
    QHeaderView *header = grid.view()->horizontalHeader();
    // Header positions count from the viewport's edge, while the footer starts at the grid's edge.
    // This offset translates one into the other.
    const int viewportLeft = grid.view()->viewport()->mapTo(&grid, QPoint(0, 0)).x();
    auto ink = [&] { // leftmost and rightmost text pixels of the footer
        const QImage image = footer->grab().toImage();
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y).lightness() < 100) {
                    first = first < 0 ? x : first;
                    last = x;
                }
        return std::make_pair(first, last);
    };
    auto cell = [&] {
        const int x = viewportLeft + header->sectionViewportPosition(cSumm);
        return std::make_pair(x, x + header->sectionSize(cSumm));
    };
    // Step 0 checks the narrowed grid, step 1 a widened name column that pushes the sum to the
    // right, step 2 a horizontal scroll on top of that.
    for (int step = 0; step < 3; ++step) {
        if (step == 1) {
            header->resizeSection(cName, 260);
            QApplication::processEvents();
        }
        if (step == 2)
            grid.view()->horizontalScrollBar()->setValue(40);
        const auto [first, last] = ink();
        const auto [left, right] = cell();
        EXPECT_GT(first, left) << step;
        EXPECT_LT(last, right) << step;
        EXPECT_GT(last, right - 12) << step; // right-aligned like the column
    }
    // Confirms that the view really scrolled by 40 pixels; otherwise step 2 would only have
    // repeated step 1.
    EXPECT_EQ(header->offset(), 40);

    grid.setColumns({{.field = "VSUMM", .title = "СУММА"}});
    // No column asks for a footer any more, so the widget is hidden but still exists, which keeps
    // the pointer usable.
    EXPECT_FALSE(grid.hasFooter());
    EXPECT_FALSE(footer->isVisible());
}

// Covers the signals a window listens to. Each carries a row number, or a screen position for the
// menu.
TEST_F(DataGrid, CurrentRowActivationAndContextMenu)
{
    QSignalSpy current(&grid, &TDataGrid::currentRowChanged);
    QSignalSpy activated(&grid, &TDataGrid::activated);
    QSignalSpy menu(&grid, &TDataGrid::contextMenuRequested);
    QTableView *view = grid.view();

    db::ResultSet rs;
    rs.columns = {"VID"};
    rs.rows = {{Value(10)}, {Value(20)}, {Value(30)}};
    model.load(rs);
    EXPECT_EQ(grid.currentRow(), 0); // a new list starts on its first row
    ASSERT_FALSE(current.isEmpty());
    EXPECT_EQ(current.last()[0].toInt(), 0);
    // Selection works by whole rows and has to move together with the current row.
    EXPECT_TRUE(view->selectionModel()->isRowSelected(0, QModelIndex()));

    grid.setCurrentRow(2);
    EXPECT_EQ(current.last()[0].toInt(), 2);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(2, QModelIndex()));
    EXPECT_FALSE(view->selectionModel()->isRowSelected(0, QModelIndex()));

    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated[0][0].toInt(), 2);
    // As a mouse sends it: a click, then the double click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(1, cId));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre(1, cId));
    ASSERT_EQ(activated.count(), 2);
    EXPECT_EQ(activated[1][0].toInt(), 1);

    // The event needs both positions: the local one picks the row, and the global one is what the
    // signal passes on to place a menu.
    QContextMenuEvent click(QContextMenuEvent::Mouse, centre(0, cId),
                            view->viewport()->mapToGlobal(centre(0, cId)));
    QApplication::sendEvent(view->viewport(), &click);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu[0][0].toPoint(), view->viewport()->mapToGlobal(centre(0, cId)));
    // Row 1 was current after the double click, so the request itself moved the current row to the
    // one under the pointer.
    EXPECT_EQ(grid.currentRow(), 0);

    // Removing row 0 shifts the others up, so three removals at the same index empty the list.
    model.remove(0);
    model.remove(0);
    model.remove(0);
    EXPECT_EQ(grid.currentRow(), -1);
    model.append({{"VID", 5}});
    EXPECT_EQ(grid.currentRow(), 0); // the first row of an empty list becomes current
}

} // namespace

// Numbers are positions, not stored values: they close up after a removal, and their header has to
// widen as the list grows.
TEST_F(DataGrid, RowNumbersCountFromOneAndFollowTheList)
{
    QHeaderView *numbers = grid.view()->verticalHeader();
    EXPECT_FALSE(numbers->isVisible()) << "off unless asked for";
    grid.setRowNumbers(true);
    ASSERT_TRUE(numbers->isVisible());
    EXPECT_EQ(shown()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_EQ(shown()->headerData(3, Qt::Vertical).toString(), QStringLiteral("4"));
    model.remove(0);
    EXPECT_EQ(shown()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_EQ(shown()->headerData(2, Qt::Vertical).toString(), QStringLiteral("3"));
    for (int i = 0; i < 1000; ++i)
        model.append({{"VID", 10 + i}});
    // Gives the event loop a moment, so that the header's width can catch up with the new rows.
    QTest::qWait(10);
    const QString last = shown()->headerData(model.rowCount() - 1, Qt::Vertical).toString();
    // Three rows were left after the removal, and 3 + 1000 = 1003.
    EXPECT_EQ(last, QStringLiteral("1003"));
    EXPECT_GE(numbers->width(), numbers->fontMetrics().horizontalAdvance(last)) << "the widest number fits";
}

// Runs one dialog through its settings in sequence. Every search starts from the row where the
// last one ended, so the expected rows depend on the order of the steps.
TEST_F(DataGrid, TheFindDialogFindsRowsByTextColumnAndMatch)
{
    model.clear();
    // The code is the row number plus one, so row 3 has code 4 and row 5 has code 6.
    for (const char *name :
         {"Молоко 3,2%", "Хлеб ржаной", "молоко топлёное", "Кефир", "Хлеб", "Сыр на молоке"})
        model.append({{"VNAME", QString::fromUtf8(name)}, {"VID", int(model.rowCount()) + 1}});
    grid.setReadOnly(true);
    QTableView *view = grid.view();
    EXPECT_EQ(grid.findDialog(), nullptr);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(grid.findDialog(), nullptr) << "off unless asked for";

    bool loaded = false;
    // This hook runs when a search starts, which gives a window the chance to load rows the search
    // would otherwise miss.
    grid.beforeFind = [&] { loaded = true; };
    grid.setFindDialog(true);
    grid.setCurrentRow(0);
    view->setCurrentIndex(at(0, cName));
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    TGridFindDialog *f = grid.findDialog();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Поиск"));
    EXPECT_EQ(f->cboColumn->currentText(), QStringLiteral("НАИМЕНОВАНИЕ")) << "the current column first";

    // Any part of the field, any case, on from the row after the current one.
    f->edText->setText(QStringLiteral("МОЛОК"));
    f->btnFind->click();
    EXPECT_TRUE(loaded) << "the rest of a list read in steps is read first";
    EXPECT_EQ(grid.currentRow(), 2);
    f->btnFind->click();
    EXPECT_EQ(grid.currentRow(), 5);
    f->btnFind->click();
    EXPECT_EQ(grid.currentRow(), 0) << "on from the top once the end is passed";

    // The names contain "Молок" and "молок" but never all capitals, so with case respected a full
    // round finds nothing and the row stays.
    f->chkCase->setChecked(true);
    f->btnFind->click();
    EXPECT_EQ(grid.currentRow(), 0) << "nothing else matches the case";
    EXPECT_EQ(f->lblResult->text(), QStringLiteral("Не найдено: «МОЛОК»"));
    f->chkCase->setChecked(false);

    // The whole field, and from the start of the field.
    f->edText->setText(QStringLiteral("хлеб"));
    // Entry 2 compares the whole field: "Хлеб ржаной" in row 1 is passed over and "Хлеб" in row 4
    // is found.
    f->cboMatch->setCurrentIndex(2);
    f->btnFind->click();
    EXPECT_EQ(grid.currentRow(), 4);
    EXPECT_TRUE(f->lblResult->text().isEmpty());
    f->cboMatch->setCurrentIndex(1);
    f->btnFind->click();
    // Entry 1 compares the start of the field. From row 4 the search wraps past the end and meets
    // "Хлеб ржаной" first.
    EXPECT_EQ(grid.currentRow(), 1);

    // Backwards, and in another column; every column finds the code too.
    f->cboDirection->setCurrentIndex(1);
    // Going up from row 1, the search passes row 0, wraps to the bottom and stops at "Хлеб" in row
    // 4.
    f->btnFind->click();
    EXPECT_EQ(grid.currentRow(), 4);
    f->cboDirection->setCurrentIndex(0);
    f->cboMatch->setCurrentIndex(2);
    f->edText->setText(QStringLiteral("4"));
    f->cboColumn->setCurrentIndex(f->cboColumn->findText(QStringLiteral("КОД")));
    f->btnFind->click();
    EXPECT_EQ(grid.currentRow(), 3);
    f->cboColumn->setCurrentIndex(0);
    EXPECT_EQ(f->cboColumn->currentText(), QStringLiteral("Во всех колонках"));
    f->edText->setText(QStringLiteral("6"));
    f->btnFind->click();
    EXPECT_EQ(grid.currentRow(), 5);
    EXPECT_EQ(f->cboColumn->findText(QStringLiteral("ДАТА")), -1) << "hidden columns are not offered";

    // F3 in the grid finds the next row with the last text.
    f->edText->setText(QStringLiteral("молоко"));
    f->cboMatch->setCurrentIndex(1);
    f->btnClose->click();
    EXPECT_FALSE(f->isVisible());
    grid.setCurrentRow(0);
    view->setFocus();
    // The dialog is closed, yet its text and match setting still apply: from row 0 the next name
    // starting with "молоко" is row 2.
    QTest::keyClick(view, Qt::Key_F3);
    EXPECT_EQ(grid.currentRow(), 2);
}

// Money columns hold 999 999 999,99 and every column its title, however narrow
// the window asked for them; a price that the database sends as text shows
// grouped like the money of other grids.
TEST_F(DataGrid, ColumnsHoldTheLargestSumTheirTitleAndGroupedPrices)
{
    // The widths asked for are deliberately too small for what the columns must hold, so the grid
    // has to widen them itself.
    GridColumn summ{.field = "VSUMM", .title = "СУММА", .width = 60, .format = "#,##0.00",
                    .footerFormat = "#,##0.00"};
    GridColumn price{.field = "VOTHER", .title = "ЦЕНА", .width = 40, .format = "#,##0.00"};
    GridColumn name{.field = "VNAME", .title = "НАИМЕНОВАНИЕ ОЧЕНЬ ДЛИННОЕ", .width = 30};
    GridColumn date{.field = "VDATE", .title = "Д", .width = 30};
    // Inside this test the name hides the fixture's at(), so cells are read with cellText instead.
    GridColumn at{.field = "VDATE", .title = "Ч", .width = 30, .format = "dd.MM.yyyy HH:mm"};
    grid.setColumns({summ, price, name, date, at});
    model.setValue(0, "VSUMM", Money::parse("999999999.99").value());
    // The tiny negative sum of row 1 is replaced by zero, which makes the footer's total exactly
    // the sum in row 0.
    model.setValue(1, "VSUMM", Money());
    model.setValue(0, "VOTHER", QStringLiteral("3190,00"));
    model.setValue(1, "VOTHER", QStringLiteral("без цены"));
    QApplication::processEvents();

    QHeaderView *header = grid.view()->horizontalHeader();
    const QFontMetrics cells(grid.view()->font());
    const QFontMetrics titles(header->font());
    EXPECT_EQ(grid.footerCellText(0), "999 999 999,99");
    EXPECT_EQ(grid.cellText(0, 0), "999 999 999,99");
    EXPECT_GE(header->sectionSize(0), cells.horizontalAdvance("999 999 999,99") + 7);
    // The longest price present is far shorter than this, so the width has to come from the money
    // format and not from the rows.
    EXPECT_GE(header->sectionSize(1), cells.horizontalAdvance("999 999 999,99") + 7);
    // Titles are measured in the header's own font, which may differ from that of the cells.
    EXPECT_GE(header->sectionSize(2), titles.horizontalAdvance("НАИМЕНОВАНИЕ ОЧЕНЬ ДЛИННОЕ"));
    // A date shows whole, in the column's own format.
    EXPECT_GE(header->sectionSize(3), cells.horizontalAdvance("28.12.2000") + 7);
    // No row holds this date and time; the sample only gives the width that the column's format
    // can need.
    EXPECT_GE(header->sectionSize(4), cells.horizontalAdvance("28.12.2000 23:58") + 7);
    // The field is text, but the money format is applied because "3190,00" reads as a number.
    EXPECT_EQ(grid.cellText(0, 1), "3 190,00");
    EXPECT_EQ(grid.cellText(1, 1), "без цены"); // not a number: shown as it came
    EXPECT_EQ(grid.cellText(2, 1), "");
}
