#pragma once

// Looks at every window a step shows (modal dialogs while they wait for the
// user, other new windows when the step returns) and closes each after looking.

#include "tests/gui/textfit/TextFit.h"
#include "widgets/Dialogs.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace velmar::test {

// The largest window a 1366×768 screen holds.
inline void fitToScreen(QWidget *w)
{
    w->resize(w->size().boundedTo(QSize(1366, 768)));
}

inline void closeWindow(QWidget *w, bool accept = false)
{
    if (auto *dialog = qobject_cast<QDialog *>(w))
        accept ? dialog->accept() : dialog->reject();
    else
        w->close();
}

// Runs `step`, checks each window it shows and returns the cut texts, each
// prefixed with `where`. `shown` receives the titles of the windows seen.
// With `accept` each dialog is closed with OK, to reach what it leads to.
inline QStringList watchWindows(const QString &where, const std::function<void()> &step,
                                  QStringList *shown = nullptr, bool accept = false)
{
    QStringList cut;
    QSet<QWidget *> before;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            before.insert(w);
    auto look = [&](QWidget *w) {
        fitToScreen(w);
        QCoreApplication::processEvents();
        for (const QString &line : cutTexts(w))
            cut << where + QStringLiteral(" / ") + w->windowTitle() + QStringLiteral(": ") + line;
        // Every page of its tabs.
        for (QTabWidget *tabs : w->findChildren<QTabWidget *>()) {
            for (int page = 1; page < tabs->count(); ++page) {
                tabs->setCurrentIndex(page);
                QCoreApplication::processEvents();
                for (const QString &line : cutTexts(tabs->currentWidget()))
                    cut << where + QStringLiteral(" / ") + tabs->tabText(page) + QStringLiteral(": ") + line;
            }
        }
        if (shown)
            *shown << w->windowTitle();
    };
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || before.contains(modal))
            return;
        before.insert(modal);
        look(modal);
        closeWindow(modal, accept);
    });
    timer.start();
    step();
    timer.stop();
    // Looking lets deferred deletes run: a window closed meanwhile is gone.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows << w;
    for (QWidget *w : windows) {
        if (!w || !w->isVisible() || before.contains(w) || w->windowType() == Qt::Popup ||
            w->windowType() == Qt::ToolTip)
            continue;
        look(w);
        closeWindow(w);
    }
    return cut;
}

// Shows each message and input box a walk asked through the scripted layer
// as the programs show them, and returns their cut texts.
inline QStringList askedBoxesCut(const widgets::ScriptedDialogs &asked)
{
    widgets::QtDialogs qt;
    QStringList cut;
    for (const widgets::ScriptedDialogs::Call &call : asked.calls()) {
        if (call.kind == widgets::ScriptedDialogs::Kind::Message)
            cut << watchWindows(call.caption, [&] {
                qt.messageBox(call.caption, call.text, call.icon, call.buttons, call.defaultButton);
            });
        else if (call.kind == widgets::ScriptedDialogs::Kind::Input)
            cut << watchWindows(call.caption, [&] { qt.inputBox(call.caption, call.text, QString()); });
    }
    return cut;
}

} // namespace velmar::test
