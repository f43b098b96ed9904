#pragma once

// What a driver preloaded into a real program (LD_PRELOAD) needs besides its
// own steps: a log the test reads, finding a shown window, and a timer that
// takes the steps once the program's event loop runs.

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace velmar::test::driver {

// Appends one line to the file VELMAR_DRIVER_LOG.
inline void log(const QString &line)
{
    QFile f(qEnvironmentVariable("VELMAR_DRIVER_LOG"));
    if (f.open(QIODevice::Append))
        f.write(line.toUtf8() + '\n');
}

// A visible top-level window by its object name or its title.
inline QWidget *shownWindow(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->objectName() == name || w->windowTitle() == name))
            return w;
    return nullptr;
}

// Call from a Q_COREAPP_STARTUP_FUNCTION: the application exists but its event
// loop has not run yet, so the steps start on its first turn.
inline void driveEvery50ms(void (*step)())
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [step] {
            auto *timer = new QTimer(QCoreApplication::instance());
            QObject::connect(timer, &QTimer::timeout, step);
            timer->start(50);
        },
        Qt::QueuedConnection);
}

} // namespace velmar::test::driver
