#include "client/core/ChildTopBar.h"

#include "client/core/Pictures.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace velmar::client {

namespace {

QMdiSubWindow *frameOf(QWidget *window)
{
    for (QWidget *w = window; w; w = w->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub;
    }
    return nullptr;
}

} // namespace

TChildTopBar::TChildTopBar(QWidget *window) : QWidget(window), window_(window)
{
    setObjectName(QStringLiteral("pnTop"));
    setAutoFillBackground(true);
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("tbTop"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar_->setIconSize(QSize(20, 20));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(toolBar_, 1);

    auto button = [this, layout](const char *name, QStyle::StandardPixmap pixmap, const QString &tip,
                                 auto onClick) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(pixmap));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, onClick);
        layout->addWidget(b);
    };
    button("btnMinimize", QStyle::SP_TitleBarMinButton, QStringLiteral("Свернуть"), [this] {
        if (QMdiSubWindow *sub = frameOf(window_))
            sub->showMinimized();
    });
    button("btnMaximize", QStyle::SP_TitleBarMaxButton, QStringLiteral("Развернуть / восстановить"), [this] {
        if (QMdiSubWindow *sub = frameOf(window_))
            sub->isMaximized() ? sub->showNormal() : sub->showMaximized();
    });
    button("btnClose", QStyle::SP_TitleBarCloseButton, QStringLiteral("Закрыть"), [this] { closeWindow(); });
}

void TChildTopBar::closeWindow()
{
    if (QMdiSubWindow *sub = frameOf(window_))
        sub->close();
    else
        window_->close();
}

QAction *TChildTopBar::addCloseKey(const QKeySequence &key)
{
    auto *a = new QAction(QStringLiteral("Закрыть"), window_);
    a->setObjectName(QStringLiteral("acCloseWindow"));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window_->addAction(a);
    connect(a, &QAction::triggered, this, &TChildTopBar::closeWindow);
    return a;
}

QAction *TChildTopBar::addCommand(const char *name, const QString &text, const QString &hint,
                                  const char *picture, const QKeySequence &shortcut)
{
    auto *a = new QAction(icon(QString::fromLatin1(picture)), text, window_);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window_->addAction(a);
    toolBar_->addAction(a);
    return a;
}

void TChildTopBar::addFixed(QWidget *widget)
{
    // after the bar and the fixed widgets before it, before the window buttons
    static_cast<QHBoxLayout *>(layout())->insertWidget(1 + fixed_++, widget);
}

} // namespace velmar::client
