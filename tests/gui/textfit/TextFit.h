/*
 * Walks the visible widgets under a given top widget and compares the pixels each text needs with
 * the pixels it has. cutTexts() does the walk and picks a measuring rule by widget type;
 * shownText() and widestLine() turn a text into a width, clippedByParent() looks for a parent edge
 * that cuts the widget, and describe() with clipNote() words the report line. Nothing is kept
 * between calls. The widgets must already be shown and laid out, since invisible ones are skipped
 * and sizes are read as they stand.
 */
#pragma once

// Finds the texts a window shows cut: a label, button, check box, group title,
// tab, column title or window title narrower than its text in its own font,
// or pushed out of sight by its parent.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>

namespace velmar::test {

// What a window manager's title bar takes besides the title: the program's
// icon and three buttons.
constexpr int kTitleChrome = 110;

// Returns the text as drawn, with mnemonic marks gone and doubled ampersands turned into one.
// "Save && &Close" becomes "Save & Close". Line breaks stay in, for widestLine() to split on.
inline QString shownText(QString text)
{
    // A mnemonic's ampersand takes no room.
    text.replace(QLatin1String("&&"), QString(QChar(1)));
    // The doubled ampersands are parked as character 1 by now, so this removes just the mnemonic
    // marks. Run first, it would also take the ampersands meant to be seen.
    text.remove(u'&');
    text.replace(QChar(1), u'&');
    return text;
}

// Gives the advance of the longest line, not of the whole string: lines of 40, 75 and 60 px give
// 75. An empty text gives 0.
inline int widestLine(const QFontMetrics &fm, const QString &text)
{
    int w = 0;
    for (const QString &line : text.split(u'\n'))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// The parent whose edge cuts `w` (up to its window), or null.
inline const QWidget *clippedByParent(const QWidget *w)
{
    // This rectangle starts in the widget's own coordinates and is moved into each parent's in
    // turn. A label 100 px wide at x = 150 covers 150 to 249; in a parent 200 px wide, which ends
    // at 199, it sticks out and that parent is returned.
    QRect r = w->rect();
    // The climb ends at the window, because a window's pos() is a place on the screen, or in no
    // parent's coordinates that matter here.
    for (const QWidget *p = w; !p->isWindow() && p->parentWidget(); p = p->parentWidget()) {
        r.translate(p->pos());
        const QWidget *parent = p->parentWidget();
        // Inside scroll areas and item views the parent scrolls: what is out of sight can be brought in.
        if (parent->inherits("QAbstractScrollArea") || parent->objectName() == QLatin1String("qt_scrollarea_viewport"))
            return nullptr;
        if (!parent->rect().contains(r))
            return parent;
        // A child window may stand partly out of the main window's frame: the user moves or maximises it.
        if (qobject_cast<const QMdiSubWindow *>(parent))
            return nullptr;
        r = r.intersected(parent->rect());
    }
    return nullptr;
}

// Adds the name and width of the cutting parent to a report line. It is empty when no parent cuts
// the widget, so callers append it without a test of their own.
inline QString clipNote(const QWidget *w)
{
    const QWidget *by = clippedByParent(w);
    return by ? QStringLiteral(" (cut by %1 %2, %3 px wide)")
                    .arg(QString::fromLatin1(by->metaObject()->className()), by->objectName())
                    .arg(by->width())
              : QString();
}

// Words one finding and compares nothing itself: the caller has already judged `need` against
// `have`. Both are in pixels.
inline QString describe(const QWidget *w, const QString &what, const QString &text, int need, int have)
{
    QString path;
    // The search begins at the widget itself and takes the nearest usable object name, passing
    // over unnamed widgets and those Qt names with "qt_". If none is found the place stays empty
    // in the report.
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) {
            path = p->objectName();
            break;
        }
    }
    return QStringLiteral("%1 \"%2\" (%3 in %4): needs %5 px, has %6")
        .arg(what, text, QString::fromLatin1(w->metaObject()->className()), path)
        .arg(need)
        .arg(have);
}

// Tells whether a tool button shows just its icon, so that its text need not fit. A button that
// follows the style counts as such only if it has an icon.
inline bool hidesText(const QToolButton *b)
{
    return b->toolButtonStyle() == Qt::ToolButtonIconOnly ||
           (b->toolButtonStyle() == Qt::ToolButtonFollowStyle && !b->icon().isNull());
}

// Every cut text of the window `top` and the windows it holds, as lines to report.
inline QStringList cutTexts(QWidget *top)
{
    QStringList cut;
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    // findChildren() returns descendants only, so the top widget is put in by hand; otherwise its
    // own title would go unmeasured.
    widgets.prepend(top);
    for (QWidget *w : widgets) {
        // Widgets on a tab page that is not current are invisible and fall out here, so a caller
        // who wants the other pages must switch to each and call again.
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0)
            continue;
        // Popups, tooltips and frameless windows carry no title bar to cut a title. A widget that
        // passes this test still goes on to the checks by type below.
        if (w->isWindow() && !w->windowTitle().isEmpty() && !qobject_cast<QMdiSubWindow *>(w) &&
            !(w->windowFlags() & Qt::FramelessWindowHint) && w->windowType() != Qt::Popup &&
            w->windowType() != Qt::ToolTip) {
            // The title is measured in bold, which is usually wider than the window's normal font.
            // With a bold title of 200 px the need is 200 + 110 = 310, so a window 300 px wide is
            // reported.
            QFont bold = w->font();
            bold.setBold(true);
            const int need = QFontMetrics(bold).horizontalAdvance(w->windowTitle()) + kTitleChrome;
            if (w->width() < need)
                cut << describe(w, QStringLiteral("window title"), w->windowTitle(), need, w->width());
        }
        const QFontMetrics fm(w->font());
        if (auto *label = qobject_cast<QLabel *>(w)) {
            QString text = label->text();
            // A label that wraps moves its words to the next line, so its width alone says nothing
            // about a cut.
            if (text.isEmpty() || label->wordWrap())
                continue;
            // Tags would be measured as if they were drawn, so rich text is reduced to its plain
            // words first. Its paragraphs come back as separate lines, which widestLine() handles.
            if (Qt::mightBeRichText(text) && label->textFormat() != Qt::PlainText) {
                QTextDocument doc;
                doc.setHtml(text);
                text = doc.toPlainText();
            }
            text = shownText(text);
            // An ellipsis in the label's text is taken as a sign that it was already shortened, so
            // it is reported with a need of 0 whatever the width. The measuring below still runs
            // and may add a second line.
            if (text.contains(QChar(0x2026)))
                cut << describe(w, QStringLiteral("label"), text, 0, w->width()) + QStringLiteral(" (elided)");
            // An indent of -1, Qt's default, counts as 0. A text of 90 px with margin 2, no indent
            // and no contents margins needs 94.
            const int need = widestLine(fm, text) + 2 * label->margin() + std::max(0, label->indent()) +
                             label->contentsMargins().left() + label->contentsMargins().right();
            // The contents margins are added on both sides of the comparison, so they cancel out:
            // what decides is whether text, margin and indent fit the contents rectangle.
            const int have = label->contentsRect().width() + label->contentsMargins().left() +
                             label->contentsMargins().right();
            if (have < need || clippedByParent(w))
                cut << describe(w, QStringLiteral("label"), text, need, have) + clipNote(w);
        } else if (auto *box = qobject_cast<QCheckBox *>(w); box || qobject_cast<QRadioButton *>(w)) {
            // Radio buttons share this branch, and are reported as "check box" too. `box` may be
            // null here, so the work goes through the common base class.
            auto *b = static_cast<QAbstractButton *>(w);
            if (b->text().isEmpty())
                continue;
            // The size hint already counts the indicator and its spacing along with the text.
            const int need = b->sizeHint().width();
            if (b->width() < need || clippedByParent(w))
                cut << describe(w, QStringLiteral("check box"), shownText(b->text()), need, b->width()) + clipNote(w);
        } else if (auto *push = qobject_cast<QPushButton *>(w)) {
            if (push->text().isEmpty())
                continue;
            QStyleOptionButton opt;
            opt.initFrom(push);
            // The button margin is added once because Qt's common style treats it as the total for
            // both sides, while the frame width is per side and is doubled. Text 60, margin 6 and
            // frame 2 need 70; a 16 px icon adds 20, making 90.
            const int margin = push->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, push);
            const int frame = push->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, push);
            int need = widestLine(fm, shownText(push->text())) + margin + 2 * frame;
            if (!push->icon().isNull())
                need += push->iconSize().width() + 4;
            if (push->width() < need || clippedByParent(w))
                cut << describe(w, QStringLiteral("button"), shownText(push->text()), need, push->width()) +
                       clipNote(w);
        } else if (auto *tool = qobject_cast<QToolButton *>(w)) {
            if (tool->text().isEmpty() || hidesText(tool))
                continue;
            // Tool buttons are held against their own width only; a parent's edge is not looked at
            // here.
            const int need = tool->sizeHint().width();
            if (tool->width() < need)
                cut << describe(w, QStringLiteral("button"), shownText(tool->text()), need, tool->width());
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            if (group->title().isEmpty())
                continue;
            // A title of 100 px needs 116, or 136 when the group can be checked.
            const int need = fm.horizontalAdvance(shownText(group->title())) + 16 +
                             (group->isCheckable() ? 20 : 0);
            if (group->width() < need)
                cut << describe(w, QStringLiteral("group title"), group->title(), need, group->width());
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i) || tabs->tabText(i).isEmpty())
                    continue;
                // The option is filled by hand because QTabBar's own initStyleOption() is
                // protected. The icon and shape matter: the style takes their room off the text's
                // rectangle.
                QStyleOptionTab opt;
                opt.initFrom(tabs);
                opt.rect = tabs->tabRect(i);
                opt.text = tabs->tabText(i);
                opt.icon = tabs->tabIcon(i);
                opt.iconSize = tabs->iconSize();
                opt.shape = tabs->shape();
                // The width compared is that of the text area the style leaves, not of the whole
                // tab, and the report's "has" figure is this smaller one.
                const QRect text = tabs->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, tabs);
                const int need = fm.horizontalAdvance(shownText(tabs->tabText(i)));
                if (text.width() < need)
                    cut << describe(w, QStringLiteral("tab"), tabs->tabText(i), need, text.width());
            }
        } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
            // Headers of tables and trees arrive here as widgets of their own, which is why the
            // branches for those views below do not measure titles.
            if (header->orientation() != Qt::Horizontal || !header->model())
                continue;
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int s = 0; s < header->count(); ++s) {
                // `s` is a logical index in all the calls of this loop, so titles and widths stay
                // paired even if columns were moved. Hidden sections have size 0 and would be
                // reported without this skip.
                if (header->isSectionHidden(s))
                    continue;
                const QString title = header->model()->headerData(s, Qt::Horizontal).toString().trimmed();
                if (title.isEmpty())
                    continue;
                const QFontMetrics hfm(header->font());
                const int need = hfm.horizontalAdvance(title) + 2 * margin;
                if (header->sectionSize(s) < need)
                    cut << describe(w, QStringLiteral("column title"), title, need, header->sectionSize(s));
            }
        } else if (auto *table = qobject_cast<QTableWidget *>(w)) {
            // A form laid out as a table: its captions (cells that cannot be edited) show whole.
            for (int row = 0; row < table->rowCount(); ++row) {
                for (int col = 0; col < table->columnCount(); ++col) {
                    const QTableWidgetItem *item = table->item(row, col);
                    // A cell that was never filled has no item. Editable cells hold data, which
                    // may be longer than its column.
                    if (!item || item->text().isEmpty() || (item->flags() & Qt::ItemIsEditable) ||
                        table->isColumnHidden(col) || table->isRowHidden(row))
                        continue;
                    // The item's text margins and the grid line.
                    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
                    // With a focus margin of 2, `margin` is 3, so a caption of 80 px needs 80 + 6
                    // + 1 = 87.
                    const int need = QFontMetrics(item->font()).horizontalAdvance(item->text()) + 2 * margin + 1;
                    if (table->columnWidth(col) < need)
                        cut << describe(w, QStringLiteral("caption cell"), item->text(), need,
                                        table->columnWidth(col));
                }
            }
        } else if (auto *tree = qobject_cast<QTreeWidget *>(w)) {
            // An item of a one-column tree is cut where its column is narrower than its text.
            if (tree->columnCount() != 1 || tree->isColumnHidden(0))
                continue;
            // The column's left edge in the viewport, negative once the tree is scrolled sideways.
            // Subtracting it below leaves the item's indentation, whatever the scroll position:
            // left 10 and column -30 give 40.
            const int column = tree->header()->sectionViewportPosition(0);
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                const QRect r = tree->visualItemRect(*it);
                // Items under a collapsed parent have no valid rectangle and are passed over, so
                // only expanded branches are measured.
                if (!r.isValid() || (*it)->text(0).isEmpty())
                    continue;
                const int icon = (*it)->icon(0).isNull() ? 0 : tree->iconSize().width() + 4;
                // Indented by 40 px, without an icon and with a text of 100 px, an item needs 40 +
                // 0 + 8 + 100 = 148.
                const int need = r.left() - column + icon + 8 +
                                 QFontMetrics((*it)->font(0)).horizontalAdvance((*it)->text(0));
                if (tree->columnWidth(0) < need)
                    cut << describe(w, QStringLiteral("tree item"), (*it)->text(0), need, tree->columnWidth(0));
            }
        }
    }
    return cut;
}

} // namespace velmar::test
