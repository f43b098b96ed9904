/*
 * Keeps three short secrets in one text file and reads them back. Saving goes through the check,
 * the encoder and an atomic file replacement; loading splits the text into lines and hands them to
 * the decoder, which looks values up by marker and not by line position. Both directions share the
 * per-position shift, so changing its constants makes existing files decode to wrong text. Nothing
 * is kept between calls.
 */
#include "ziduvodev/Credentials.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace velmar::ziduvodev {

namespace {

constexpr char16_t kFirstMarker = u'&';
constexpr char16_t kLengthOffset = 0x0410; // Cyrillic А: lengths 0-99 stay letters
constexpr int kFirst = 32;                 // printable ASCII, space to "~"
constexpr int kRange = 95;
constexpr int kStep = 17;
constexpr int kShift = 29;

// The shift depends only on the position in the value: 46 for position 0, 63 for position 1.
int scrambleShift(int position)
{
    return (kShift + kStep * (position + 1)) % kRange;
}

// Rotates within the 95 printable characters, so the result is printable too: "A" (65) at position
// 0 gives 32 + (33 + 46) % 95 = 111, "o".
QChar scramble(QChar c, int position)
{
    return QChar(char16_t(kFirst + (c.unicode() - kFirst + scrambleShift(position)) % kRange));
}

QChar unscramble(QChar c, int position)
{
    // Adding kRange first keeps the left operand of % from going negative: "o" at position 0 gives
    // (79 + 95 - 46) % 95 = 33, which is "A" again.
    return QChar(char16_t(kFirst + (c.unicode() - kFirst + kRange - scrambleShift(position)) % kRange));
}

QChar randomPrintable(QRandomGenerator &random)
{
    return QChar(char16_t(kFirst + random.bounded(kRange)));
}

int markerIndex(QChar marker)
{
    const int i = marker.unicode() - kFirstMarker;
    return (i >= 0 && i < kCredentialLines) ? i : -1;
}

const QString &valueFor(const TCredentials &values, QChar marker)
{
    // Static, because a reference to it is returned.
    static const QString none;
    switch (marker.unicode()) {
    case u'(':
        return values.cpPass;
    case u')':
        return values.fpLogin;
    case u'*':
        return values.fpPass;
    default:
        return none;
    }
}

} // namespace

std::optional<QString> credentialsProblem(const TCredentials &values)
{
    for (const QString *v : {&values.cpPass, &values.fpLogin, &values.fpPass}) {
        if (v->size() > kMaxCredentialLength)
            return QStringLiteral("Значение длиннее %1 символов не может быть сохранено").arg(kMaxCredentialLength);
        for (QChar c : *v) {
            // A character outside 32 to 126 would not survive the rotation: code 233 would come
            // back as 43, "+".
            if (c.unicode() < kFirst || c.unicode() >= kFirst + kRange)
                return QStringLiteral("Пароли и логин могут содержать только латинские буквы, цифры и знаки");
        }
    }
    return std::nullopt;
}

QStringList encodeCredentials(const TCredentials &values, QRandomGenerator &random)
{
    QStringList lines;
    const int start = random.bounded(kCredentialLines - 1);
    for (int i = 0; i < kCredentialLines; ++i) {
        QString line;
        line.reserve(kCredentialLineLength);
        const int k = (i - start + kCredentialLines) % kCredentialLines;
        line += QChar(char16_t(kFirstMarker + k));
        line += QChar(char16_t(kLengthOffset + random.bounded(kMaxCredentialLength + 1)));
        for (int j = 2; j < kCredentialLineLength; ++j)
            line += randomPrintable(random);
        const QString &value = valueFor(values, line[0]);
        if (line[0] == u'(' || line[0] == u')' || line[0] == u'*') {
            // Replaces the random length; the other seven lines keep theirs. The longest value, 99
            // characters, fills the line exactly.
            line[1] = QChar(char16_t(kLengthOffset + value.size()));
            for (int j = 0; j < value.size(); ++j)
                line[2 + j] = scramble(value[j], j);
        }
        lines << line;
    }
    return lines;
}

TCredentials decodeCredentials(const QStringList &lines)
{
    TCredentials result;
    if (lines.size() < kCredentialLines)
        return result;
    // Lines past the tenth are ignored, including the empty one that split() yields after the
    // final newline.
    for (int i = 0; i < kCredentialLines; ++i) {
        const QString &line = lines[i];
        if (line.size() < 2 || markerIndex(line[0]) < 0)
            continue;
        QString *target = nullptr;
        switch (line[0].unicode()) {
        case u'(':
            target = &result.cpPass;
            break;
        case u')':
            target = &result.fpLogin;
            break;
        case u'*':
            target = &result.fpPass;
            break;
        default:
            continue;
        }
        const int length = line[1].unicode() - kLengthOffset;
        // Length 0 is how an empty value is stored, so skipping it leaves the field empty. The
        // size check keeps the loop below inside the line.
        if (length < 1 || length > kMaxCredentialLength || line.size() < 2 + length)
            continue;
        QString value;
        bool damaged = false;
        for (int j = 0; j < length && !damaged; ++j) {
            const QChar c = line[2 + j];
            damaged = c.unicode() < kFirst || c.unicode() >= kFirst + kRange;
            value += unscramble(c, j);
        }
        // One bad character discards the whole value, not just that character. If a marker occurs
        // twice, the later intact line wins.
        if (!damaged)
            *target = value;
    }
    return result;
}

TCredentials LoadCredentials(const QString &folder)
{
    QFile file(QDir(folder).filePath(kCredentialFileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return decodeCredentials(lines);
}

std::optional<QString> SaveCredentials(const QString &folder, const TCredentials &values, QRandomGenerator &random)
{
    if (auto problem = credentialsProblem(values))
        return problem;
    QSaveFile file(QDir(folder).filePath(kCredentialFileName));
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Before the first byte, so the secrets are never readable by others.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(encodeCredentials(values, random).join(u'\n').toUtf8());
    file.write("\n");
    // The old file stays in place until this succeeds. QSaveFile remembers earlier write errors
    // and reports them here, so the writes above need no checks.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace velmar::ziduvodev
