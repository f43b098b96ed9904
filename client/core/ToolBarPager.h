#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QHBoxLayout;

namespace velmar::client {

// A tool bar of the pager: a row of 60 x 36 picture buttons with its caption below.
class TToolBarGroup : public QWidget {
    Q_OBJECT
public:
    TToolBarGroup(const QString &objectName, const QString &caption, QWidget *parent = nullptr);
    QToolButton *addAction(QAction *action);
    const QList<QToolButton *> &buttons() const { return buttons_; }
    QString caption() const;
    // Visible buttons; a button shows exactly when its action is visible.
    int visibleButtonCount() const;

    static constexpr int kButtonWidth = 60;
    static constexpr int kButtonHeight = 36;

private:
    QHBoxLayout *row_;
    QLabel *caption_;
    QList<QToolButton *> buttons_;
};

// The tool bar pager at the top of the main window: a row of page tabs with
// a collapse switch and a help button, and under it the page of tool bars.
// Collapsed, only the tab row shows; a tab click then drops its page down
// until a command is chosen or the mouse clicks elsewhere.
class TToolBarPager : public QFrame {
    Q_OBJECT
public:
    explicit TToolBarPager(QWidget *parent = nullptr);

    // Adds a page and returns its index.
    int addPage(const QString &caption);
    TToolBarGroup *addToolBar(int page, const QString &objectName, const QString &caption);
    QList<TToolBarGroup *> toolBars() const { return groups_; }
    int pageCount() const;
    QString pageCaption(int page) const;
    int currentPage() const;
    void setCurrentPage(int page);

    // Shows exactly the pages with a tool bar in sight (the rights hide the rest) and
    // moves off a page that went.
    void updatePages();
    bool pageVisible(int page) const;

    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // Keys of the frame's commands that must also work while a page is dropped down
    // (the dropped-down page is a window of its own and takes the keyboard).
    void addFrameActions(const QList<QAction *> &actions);
    bool popupShown() const;
    void hidePopup();

    QTabBar *tabBar() const { return tabs_; }
    QToolButton *helpButton() const { return help_; }
    QToolButton *collapseButton() const { return collapse_; }
    QToolButton *windowMenuButton() const { return windowMenu_; }

    static constexpr int kExpandedHeight = 90;

Q_SIGNALS:
    void helpClicked();
    void expandedChanged(bool expanded);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPopup(int page);
    void updateCollapseButton();
    int tabRowHeight() const;

    QTabBar *tabs_;
    QToolButton *windowMenu_;
    QToolButton *collapse_;
    QToolButton *help_;
    QStackedWidget *stack_;
    QFrame *popup_;
    QList<TToolBarGroup *> groups_;
    QList<QHBoxLayout *> pageLayouts_;
    QList<int> groupPages_; // the page of each tool bar
    int chosenPage_ = 0;    // the page last chosen, taken again when it comes back
    bool updating_ = false;
    bool expanded_ = true;
};

} // namespace velmar::client
