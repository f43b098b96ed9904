/*
 * Builds a row of tabs over a stack of tool bar pages and moves that one stack into a popup while
 * the pager is collapsed. A page has the same index in the tab bar, the stack and the list of
 * layouts, so pages are only ever appended, and a page must exist before a tool bar is added to
 * it. Tool bar buttons follow their actions by themselves, whereas the tabs follow the tool bars
 * only when updatePages() is called. Hiding the popup, for whatever reason, brings the stack back
 * through the event filter.
 */
#include "client/core/ToolBarPager.h"

#include "client/core/Pictures.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velmar::client {

TToolBarGroup::TToolBarGroup(const QString &objectName, const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(2, 2, 2, 0);
    column->setSpacing(1);
    row_ = new QHBoxLayout;
    row_->setSpacing(1);
    column->addLayout(row_);
    caption_ = new QLabel(caption, this);
    caption_->setAlignment(Qt::AlignCenter);
    // A dynamic property, by which a style sheet can pick out the captions.
    caption_->setProperty("toolBarCaption", true);
    column->addWidget(caption_);
    outer->addLayout(column);
    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setProperty("toolBarSeparator", true);
    outer->addWidget(separator);
}

QToolButton *TToolBarGroup::addAction(QAction *action)
{
    auto *button = new QToolButton(this);
    // Swaps the two-letter prefix of the action's name: "acSettings" gives "btnSettings". An
    // action name without such a prefix would lose its first two letters.
    button->setObjectName(QStringLiteral("btn") + action->objectName().mid(2));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    button->setIconSize(QSize(28, 28));
    button->setAutoRaise(true);
    // A click leaves the keyboard focus in the window the command is meant for.
    button->setFocusPolicy(Qt::NoFocus);
    button->setVisible(action->isVisible());
    // A default action brings its picture, hint and enabled state, but not its visibility.
    connect(action, &QAction::changed, button, [button, action] { button->setVisible(action->isVisible()); });
    row_->addWidget(button);
    buttons_.append(button);
    return button;
}

QString TToolBarGroup::caption() const
{
    return caption_->text();
}

int TToolBarGroup::visibleButtonCount() const
{
    int n = 0;
    for (const QToolButton *b : buttons_) {
        // isHidden() asks whether the button itself was hidden. isVisible() would also be false
        // for each button on a page that is not in front.
        if (!b->isHidden())
            ++n;
    }
    return n;
}

TToolBarPager::TToolBarPager(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("tbAllItem"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(2, 2, 2, 0);
    top->setSpacing(2);
    windowMenu_ = new QToolButton(this);
    windowMenu_->setObjectName(QStringLiteral("btnWindowMenu"));
    windowMenu_->setIcon(icon(QStringLiteral("velmar")));
    windowMenu_->setIconSize(QSize(18, 18));
    windowMenu_->setAutoRaise(true);
    windowMenu_->setFocusPolicy(Qt::NoFocus);
    windowMenu_->setPopupMode(QToolButton::InstantPopup);
    top->addWidget(windowMenu_);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("tbAllItemTabs"));
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setFocusPolicy(Qt::NoFocus);
    top->addWidget(tabs_);
    top->addStretch();
    collapse_ = new QToolButton(this);
    collapse_->setObjectName(QStringLiteral("btnCollapse"));
    collapse_->setAutoRaise(true);
    collapse_->setFocusPolicy(Qt::NoFocus);
    top->addWidget(collapse_);
    help_ = new QToolButton(this);
    help_->setObjectName(QStringLiteral("btnHelp"));
    help_->setIcon(icon(QStringLiteral("help")));
    help_->setIconSize(QSize(16, 16));
    help_->setAutoRaise(true);
    help_->setFocusPolicy(Qt::NoFocus);
    help_->setToolTip(QStringLiteral("Помощь"));
    top->addWidget(help_);
    layout->addLayout(top);

    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("tbAllItemPages"));
    stack_->setAttribute(Qt::WA_StyledBackground);
    layout->addWidget(stack_);

    // A child for ownership but a window of its own on screen. It is empty until showPopup() moves
    // the stack in.
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName(QStringLiteral("tbAllItemPopup"));
    auto *popupLayout = new QVBoxLayout(popup_);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popup_->installEventFilter(this);

    setFixedHeight(kExpandedHeight);

    connect(tabs_, &QTabBar::currentChanged, stack_, &QStackedWidget::setCurrentIndex);
    // Any change outside updatePages() counts as a choice, including one made through
    // setCurrentPage().
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (!updating_ && index >= 0)
            chosenPage_ = index;
    });
    // Uses the click and not currentChanged, which stays silent when the tab clicked is already
    // the current one.
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (!expanded_ && index >= 0)
            showPopup(index);
    });
    // Serves the expanded pager. When collapsed, the first click has already opened the popup,
    // which then receives the double click; eventFilter() deals with it there.
    connect(tabs_, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        if (index >= 0)
            setExpanded(!expanded_);
    });
    connect(collapse_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
    connect(help_, &QToolButton::clicked, this, &TToolBarPager::helpClicked);
    updateCollapseButton();
}

int TToolBarPager::addPage(const QString &caption)
{
    auto *page = new QWidget;
    // A page with every tool bar hidden must still paint: unpainted areas show black on some displays.
    page->setObjectName(QStringLiteral("tbAllItemPage"));
    page->setAttribute(Qt::WA_StyledBackground);
    page->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    row->addStretch();
    // The page goes into the stack before its tab is added: the first tab becomes current at once
    // and sends currentChanged, which selects the page in the stack.
    stack_->addWidget(page);
    pageLayouts_.append(row);
    return tabs_->addTab(caption);
}

// The page must be an index returned by addPage(). The group is created without a parent and gets
// the page as its parent from the layout.
TToolBarGroup *TToolBarPager::addToolBar(int page, const QString &objectName, const QString &caption)
{
    auto *group = new TToolBarGroup(objectName, caption);
    QHBoxLayout *row = pageLayouts_.at(page);
    // Inserts before the stretch that ends the row and keeps the groups to the left. An empty row
    // counts 1, so the first group goes to 0 and the second to 1.
    row->insertWidget(row->count() - 1, group);
    // Both lists grow together: entry i of groupPages_ belongs to entry i of groups_.
    groups_.append(group);
    groupPages_.append(page);
    return group;
}

void TToolBarPager::updatePages()
{
    // Hiding the current tab moves the tab bar to some other one: that is not a choice of the user's.
    updating_ = true;
    for (int page = 0; page < pageCount(); ++page) {
        bool any = false;
        // Tests isHidden() because a tool bar on a page in the background is not visible even
        // though nobody hid it.
        for (qsizetype i = 0; i < groups_.size(); ++i)
            any = any || (groupPages_.at(i) == page && !groups_.at(i)->isHidden());
        tabs_->setTabVisible(page, any);
    }
    // Prefers the chosen page, then the first visible one. If page 2 was chosen and is hidden,
    // page 0 may show instead, but chosenPage_ stays 2 and a later call returns to it. With no
    // page visible the tab is left alone.
    int target = pageVisible(chosenPage_) ? chosenPage_ : -1;
    for (int page = 0; target < 0 && page < pageCount(); ++page) {
        if (pageVisible(page))
            target = page;
    }
    if (target >= 0)
        tabs_->setCurrentIndex(target);
    updating_ = false;
    // Tabs coming back need their room in the row again: the row keeps the width it had otherwise.
    tabs_->updateGeometry();
    layout()->invalidate();
}

bool TToolBarPager::pageVisible(int page) const
{
    return tabs_->isTabVisible(page);
}

int TToolBarPager::pageCount() const
{
    return tabs_->count();
}

QString TToolBarPager::pageCaption(int page) const
{
    return tabs_->tabText(page);
}

int TToolBarPager::currentPage() const
{
    return tabs_->currentIndex();
}

void TToolBarPager::setCurrentPage(int page)
{
    tabs_->setCurrentIndex(page);
}

void TToolBarPager::setExpanded(bool expanded)
{
    // Comes first, even when the state does not change: hiding the popup puts the stack back into
    // the pager's layout, where the lines below show or hide it.
    hidePopup();
    if (expanded_ == expanded)
        return;
    expanded_ = expanded;
    stack_->setVisible(expanded);
    setFixedHeight(expanded ? kExpandedHeight : tabRowHeight());
    updateCollapseButton();
    Q_EMIT expandedChanged(expanded);
}

void TToolBarPager::updateCollapseButton()
{
    collapse_->setArrowType(expanded_ ? Qt::UpArrow : Qt::DownArrow);
    collapse_->setToolTip(expanded_ ? QStringLiteral("Свернуть панель")
                                    : QStringLiteral("Развернуть панель"));
}

// The height left when collapsed. With tabs 24 high and buttons 22 it is 27, which leaves 90 - 27
// = 63 for the popup.
int TToolBarPager::tabRowHeight() const
{
    const int buttons = std::max(collapse_->sizeHint().height(), help_->sizeHint().height());
    return std::max(tabs_->sizeHint().height(), buttons) + 3;
}

void TToolBarPager::addFrameActions(const QList<QAction *> &actions)
{
    popup_->addActions(actions);
}

bool TToolBarPager::popupShown() const
{
    return popup_->isVisible();
}

void TToolBarPager::hidePopup()
{
    if (popup_->isVisible())
        popup_->hide();
}

void TToolBarPager::showPopup(int page)
{
    tabs_->setCurrentIndex(page);
    // Adding the stack here takes it out of the pager's own layout; there is only one stack, never
    // a copy.
    popup_->layout()->addWidget(stack_);
    stack_->show();
    popup_->resize(width(), kExpandedHeight - tabRowHeight());
    // The popup is a window, so its place is given in screen coordinates, right below the tab row.
    popup_->move(mapToGlobal(QPoint(0, tabRowHeight())));
    popup_->show();
    // A command chosen from the dropped-down page closes it.
    for (TToolBarGroup *g : groups_) {
        // Runs at each opening, so that buttons added since are covered too; the unique connection
        // keeps the earlier ones from piling up.
        for (QToolButton *b : g->buttons())
            connect(b, &QToolButton::clicked, popup_, &QWidget::hide, Qt::UniqueConnection);
    }
}

bool TToolBarPager::eventFilter(QObject *watched, QEvent *event)
{
    // While a page is dropped down the popup takes every click: one on another
    // tab switches the page, a double click on a tab expands the pager.
    if (watched == popup_ &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        // The event's own position is relative to the popup, so the way to the tab bar leads
        // through screen coordinates.
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        const int index = tabs_->tabAt(tabs_->mapFromGlobal(global));
        if (index >= 0) {
            tabs_->setCurrentIndex(index);
            // Expanding hides the popup, which enters this filter again with the hide event and
            // returns the stack before it is shown.
            if (event->type() == QEvent::MouseButtonDblClick)
                setExpanded(true);
            // Used up here, so the popup stays open on a single click. A click beside the tabs
            // gives index -1 and goes on to the popup's normal handling.
            return true;
        }
    }
    // The parent check makes sure that the stack is moved back only if it is really in the popup.
    if (watched == popup_ && event->type() == QEvent::Hide && stack_->parent() == popup_) {
        // The page goes back under the tabs, hidden while the pager is collapsed.
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, stack_);
        // While setExpanded(true) is running expanded_ is still false here; it shows the stack
        // itself afterwards.
        stack_->setVisible(expanded_);
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace velmar::client
