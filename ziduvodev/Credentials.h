#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmar::ziduvodev {

// The three secrets kept outside the settings store.
struct TCredentials {
    QString cpPass;  // SYSDBA's password
    QString fpLogin; // FTP login
    QString fpPass;  // FTP password
};

// The credential file: ten lines of 101 characters. Character 1 is the line's
// marker (ten consecutive characters from "&" to "/", rotated from a random
// line among the first nine); "(", ")" and "*" carry cpPass, fpLogin and
// fpPass. Character 2 is the value's length plus an offset (a Cyrillic letter),
// then the value scrambled by position, then filler. A scrambler, not a cipher.
inline const QString kCredentialFileName = QStringLiteral("Data.dll");
inline constexpr int kCredentialLines = 10;
inline constexpr int kCredentialLineLength = 101;
inline constexpr int kMaxCredentialLength = 99;

// Why a value cannot be kept (longer than 99, or a character outside the
// printable ASCII range), or nothing when all three can.
std::optional<QString> credentialsProblem(const TCredentials &values);
// The ten lines; the values must pass credentialsProblem().
QStringList encodeCredentials(const TCredentials &values, QRandomGenerator &random);
// Whatever the lines hold: a value that is missing or damaged reads as empty.
TCredentials decodeCredentials(const QStringList &lines);

// The file in the program folder. Loading a missing, short or unreadable file
// leaves the values empty. Saving writes owner-only (0600) and replaces the
// file; it gives the error text, or nothing on success.
TCredentials LoadCredentials(const QString &folder);
std::optional<QString> SaveCredentials(const QString &folder, const TCredentials &values,
                                       QRandomGenerator &random = *QRandomGenerator::global());

} // namespace velmar::ziduvodev
