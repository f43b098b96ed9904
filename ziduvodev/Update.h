#pragma once

#include "ziduvodev/Context.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace velmar::ziduvodev {

// One child of the versions file's document element; a missing element is empty.
struct TUpdateEntry {
    QString Current;
    QString New;
    QString ServerPath;
    QString Comment;
};

struct TVersionsFile {
    std::vector<TUpdateEntry> entries;
    QString error; // empty when the whole file was well-formed
};
TVersionsFile parseVersions(const QByteArray &xml);
// The first entry, in document order, whose Current is exactly the version.
std::optional<TUpdateEntry> findUpdate(const std::vector<TUpdateEntry> &entries, const QString &version);

inline const QString kVersionsPath = QStringLiteral("/update/versions.xml");
inline const QString kInstallerName = QStringLiteral("Update.exe");
// The detached signature of an installer lies beside it: ServerPath + ".sig".
inline const QString kSignatureSuffix = QStringLiteral(".sig");

// What the release key signs: the version offered and the installer's bytes
// together, so that a signature never serves another version.
QByteArray signedUpdateMessage(const QString &version, const QByteArray &installer);
// -1, 0 or 1 as dotted version a is older than, equal to or newer than b;
// nothing when either is not numbers joined by full stops.
std::optional<int> compareVersions(const QString &a, const QString &b);

// The key built into the program (32 bytes).
QByteArray builtInUpdateKey();
// Whether `signature` (64 bytes, Ed25519) signs `data` with the public key.
bool signatureValid(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey);

// Starts the installer, detached, with no arguments; true when it runs.
bool startInstallerProcess(const QString &file);

// The update check. endProgram when the installer was started and Ziduvodev
// must end. Unattended, an offer is only noted: installing waits for a person.
TOutcome CheckUpdateAction(TZidContext &ctx);

} // namespace velmar::ziduvodev
