#pragma once

#include "widgets/Dialogs.h"
#include "ziduvodev/Params.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace velmar::ziduvodev {

// The application title, also the caption of plain message boxes.
inline const QString kProgramTitle = QStringLiteral("Обслуживание БД \"ВЕЛМАР\"");

// What the operations work with: the settings, the program folder and the
// ways they reach the user and the world. The main window fills it with the
// real ones; tests put in their own.
struct TZidContext {
    TZidParams params;
    QString programFolder;
    // A balloon of the tray icon; balloons stay 15000 ms.
    std::function<void(const QString &title, const QString &text, widgets::Icon icon)> balloon;
    std::function<bool()> netConnect;
    std::function<bool(const QString &file)> reveal;
    // Starts the downloaded installer; true when it runs (Ziduvodev then ends).
    std::function<bool(const QString &file)> startInstaller;
    // The Ed25519 public key a downloaded installer's signature must match.
    QByteArray updatePublicKey;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // Called after a backup was verified (the window shows the time).
    std::function<void(const QDateTime &)> verified;
};

} // namespace velmar::ziduvodev
