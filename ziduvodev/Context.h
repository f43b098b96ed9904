#pragma once

#include "widgets/Dialogs.h"
#include "ziduvodev/Params.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace velmar::ziduvodev {

// The application title, also the caption of plain message boxes.
inline const QString kProgramTitle = QStringLiteral("Обслуживание БД \"ВЕЛМАР\"");

// A request to stop what is running (a termination signal, "Выход"). Every
// wait of an operation (a tool, a download, an upload) ends when it comes.
class TCancel : public QObject {
    Q_OBJECT
public:
    void request(const QString &reason);
    bool requested() const { return requested_; }
    QString reason() const { return reason_; }

Q_SIGNALS:
    void cancelRequested();

private:
    bool requested_ = false;
    QString reason_;
};

// How an operation ended, with the text for the log and the result line.
struct TOutcome {
    enum Kind { Done, Failed, Cancelled };
    Kind kind = Done;
    QString text;
    bool endProgram = false; // the installer was started: Ziduvodev must end

    static TOutcome done(const QString &text) { return {Done, text}; }
    static TOutcome failed(const QString &text) { return {Failed, text}; }
    static TOutcome cancelled(const QString &reason) { return {Cancelled, reason}; }
    bool ok() const { return kind == Done; }
};

// How long a download may take and how big it may be.
struct TTransferLimits {
    int deadlineMs = 30000;
    qint64 maxBytes = 1 << 20;
};

struct TLimits {
    TTransferLimits versions{30000, 1 << 20};
    TTransferLimits signature{30000, 4096};
    TTransferLimits installer{600000, qint64(512) << 20};
    int uploadDeadlineMs = 300000;
};

// What the operations work with: the settings, the program folder and the
// ways they reach the user and the world. The main window fills it with the
// real ones; the headless modes and tests put in their own.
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
    // What a long operation is doing now (a stage, the backup tool's last line); may be empty.
    std::function<void(const QString &stage)> progress;

    // No one is there to answer (a scheduled run, the headless modes):
    // questions take their safe answer and messages go to the log.
    bool unattended = false;
    // What an unattended run answered or was told; it goes into the log.
    QStringList notes;
    std::shared_ptr<TCancel> cancel = std::make_shared<TCancel>();
    TLimits limits;
    // Restored databases this run of the program made; only these may be replaced.
    QSet<QString> restoredThisRun;
};

// A question: asked when someone is there, else answered with `safeAnswer`
// and noted. A cancelled operation gets the safe answer too.
bool ask(TZidContext &ctx, const QString &caption, const QString &text, bool safeAnswer);
// Tells the window what is being done, when it listens.
void progress(TZidContext &ctx, const QString &stage);
// A message box with an error, warning or information icon; noted instead
// when no one is there.
void tell(TZidContext &ctx, const QString &caption, const QString &text, widgets::Icon icon);

} // namespace velmar::ziduvodev
