/*
 * Looks up the installed version in a list from the update server and, if the user agrees,
 * downloads, verifies and starts the installer offered for it. CheckUpdateAction() drives the
 * steps in a fixed order: parseVersions() and findUpdate() select the offer, compareVersions()
 * refuses one that is not newer, the user is asked, and a backup may be made. The installer stays
 * in memory until signatureValid() accepts it together with the offered version; only then is it
 * written to the program folder and started. A step that fails ends the action with an outcome
 * carrying its text.
 */
#include "ziduvodev/Update.h"

#include "platform/Version.h"
#include "ziduvodev/Backup.h"
#include "ziduvodev/Transfer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <openssl/evp.h>

#ifndef VELMAR_UPDATE_PUBLIC_KEY
#define VELMAR_UPDATE_PUBLIC_KEY ""
#endif

namespace velmar::ziduvodev {

namespace {

QString readText(QXmlStreamReader &xml)
{
    // Markup inside a field is flattened to its text, so "a<b>c</b>" reads as "ac"; the reader's
    // default would treat the inner element as an error and so reject the list.
    return xml.readElementText(QXmlStreamReader::IncludeChildElements);
}

} // namespace

TVersionsFile parseVersions(const QByteArray &xml)
{
    TVersionsFile file;
    QXmlStreamReader reader(xml);
    if (reader.readNextStartElement()) {
        // The three nested loops walk the document element, its children and their fields. The
        // names of the outer two levels are not checked, and unknown fields are skipped along with
        // their content.
        while (reader.readNextStartElement()) {
            TUpdateEntry entry;
            while (reader.readNextStartElement()) {
                const auto name = reader.name();
                if (name == QLatin1String("Current"))
                    entry.Current = readText(reader);
                else if (name == QLatin1String("New"))
                    entry.New = readText(reader);
                else if (name == QLatin1String("ServerPath"))
                    entry.ServerPath = readText(reader).trimmed();
                else if (name == QLatin1String("Comment"))
                    entry.Comment = readText(reader);
                else
                    reader.skipCurrentElement();
            }
            file.entries.push_back(entry);
        }
    }
    // The whole document must be well-formed, not only the part read.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        file.error = reader.errorString();
    else if (file.entries.empty() && xml.trimmed().isEmpty())
        file.error = QStringLiteral("empty file");
    // Entries read before the error are dropped too, so a truncated list offers nothing.
    if (!file.error.isEmpty())
        file.entries.clear();
    return file;
}

std::optional<TUpdateEntry> findUpdate(const std::vector<TUpdateEntry> &entries, const QString &version)
{
    for (const TUpdateEntry &e : entries) {
        // Compares text, not numbers: "2.0" does not match "2" here, although compareVersions()
        // holds them equal.
        if (e.Current == version)
            return e;
    }
    return std::nullopt;
}

// For version 2.1 the message is "VELMAR-UPDATE", a line feed, "2.1", a line feed, then the
// installer's bytes. The signing side must build exactly the same bytes, so a change to this
// layout makes existing signatures fail.
QByteArray signedUpdateMessage(const QString &version, const QByteArray &installer)
{
    return QByteArrayLiteral("VELMAR-UPDATE\n") + version.trimmed().toUtf8() + '\n' + installer;
}

// Compares part by part as numbers, so "1.10" is newer than "1.9", and a missing part counts as 0,
// so "2" equals "2.0". The limit of nine digits a part keeps the conversion within range.
std::optional<int> compareVersions(const QString &a, const QString &b)
{
    static const QRegularExpression dotted(QStringLiteral("^\\d{1,9}(\\.\\d{1,9})*$"));
    const QString x = a.trimmed(), y = b.trimmed();
    if (!dotted.match(x).hasMatch() || !dotted.match(y).hasMatch())
        return std::nullopt;
    const QStringList xs = x.split(u'.'), ys = y.split(u'.');
    for (qsizetype i = 0; i < std::max(xs.size(), ys.size()); ++i) {
        const long long p = i < xs.size() ? xs[i].toLongLong() : 0, q = i < ys.size() ? ys[i].toLongLong() : 0;
        if (p != q)
            return p < q ? -1 : 1;
    }
    return 0;
}

QByteArray builtInUpdateKey()
{
    return QByteArray::fromHex(QByteArrayLiteral(VELMAR_UPDATE_PUBLIC_KEY));
}

bool signatureValid(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey)
{
    // Raw Ed25519 keys and signatures have fixed lengths; any other size is refused before OpenSSL
    // is called.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    EVP_PKEY *key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                                size_t(publicKey.size()));
    if (!key)
        return false;
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    bool valid = false;
    // The digest argument stays null because Ed25519 does its own hashing and takes the message in
    // one call.
    if (md && EVP_DigestVerifyInit(md, nullptr, nullptr, nullptr, key) == 1) {
        // EVP_DigestVerify() may also return a negative value on an error, so only exactly 1
        // counts as valid.
        valid = EVP_DigestVerify(md, reinterpret_cast<const unsigned char *>(signature.constData()),
                                 size_t(signature.size()), reinterpret_cast<const unsigned char *>(data.constData()),
                                 size_t(data.size())) == 1;
    }
    EVP_MD_CTX_free(md);
    EVP_PKEY_free(key);
    return valid;
}

bool startInstallerProcess(const QString &file)
{
    return QProcess::startDetached(file, {});
}

TOutcome CheckUpdateAction(TZidContext &ctx)
{
    const QString kTitle = QStringLiteral("Проверка наличия обновлений");
    if (!ctx.netConnect())
        return TOutcome::done(QStringLiteral("Нет подключения к сети интернет: проверка не выполнялась"));
    progress(ctx, QStringLiteral("чтение списка версий с сервера обновлений"));
    const Download versions = httpGet(ctx.params.UpdateServer + kVersionsPath, ctx.limits.versions, ctx.cancel.get());
    if (versions.cancelled)
        return TOutcome::cancelled(versions.error);
    // When the download failed, the empty TVersionsFile carries no error of its own; the condition
    // below therefore tests both, and the message takes its text from whichever failed.
    const TVersionsFile file = versions.ok() ? parseVersions(versions.body) : TVersionsFile{};
    if (!versions.ok() || !file.error.isEmpty()) {
        ctx.balloon(QStringLiteral("Чтение файла"), QStringLiteral("Не удалось произвести чтение файла обновлний!"),
                    widgets::Icon::Error);
        return TOutcome::failed(QStringLiteral("Не удалось прочитать файл обновлений: ") +
                                (versions.ok() ? file.error : versions.error));
    }
    platform::ProgramVersion version;
    platform::readProgramVersion(version);
    const std::optional<TUpdateEntry> update = findUpdate(file.entries, version.full);

    const QString installer = QDir(ctx.programFolder).filePath(kInstallerName);
    // Done before the offer is even looked at, so that an early return further down does not leave
    // the installer of a previous run in the folder.
    QFile::remove(installer);
    if (!update) {
        ctx.balloon(kTitle, QStringLiteral("Вы используете актуальную версию программы"), widgets::Icon::Information);
        return TOutcome::done(QStringLiteral("Нет новой версии: установлена версия ") + version.full);
    }
    // An installer signed long ago must not come back as a "new" version.
    if (compareVersions(update->New, version.full).value_or(0) <= 0) {
        // Versions that cannot be compared count as 0 and end here as well, so an offer such as
        // "3.0-beta" is refused. An offer equal to the installed version is refused too.
        const QString text = QStringLiteral("Сервер обновлений предлагает версию %1, не новее установленной %2. Предложение отклонено.")
                                 .arg(update->New, version.full);
        ctx.balloon(kTitle, text, widgets::Icon::Error);
        return TOutcome::failed(text);
    }
    if (!ask(ctx, QStringLiteral("Доступна новая версия"),
             QStringLiteral("Доступна новая версия(") + update->New + QStringLiteral("). Установить сейчас?") + u'\r' +
                 update->Comment,
             false))
        return TOutcome::done(QStringLiteral("Доступна новая версия %1; не установлена").arg(update->New));
    if (ask(ctx, QStringLiteral("Резервирование"),
            QStringLiteral("Рекомендуется выполнить резервное копирование.\rВыполнить операцию сейчас?"), true)) {
        // Refusing the backup does not stop the update, but a backup that was started must
        // succeed: a cancel is passed on unchanged, and a failure ends the action before the
        // installer is downloaded.
        const TOutcome backup = MakeBackup(ctx);
        if (backup.kind == TOutcome::Cancelled)
            return backup;
        if (!backup.ok()) {
            ctx.balloon(QStringLiteral("Резервное копирование"),
                        QStringLiteral("Не удалось создать резервную копию. Обновление прервано!"), widgets::Icon::Error);
            return TOutcome::failed(QStringLiteral("Обновление прервано: ") + backup.text);
        }
    }

    progress(ctx, QStringLiteral("загрузка установщика версии ") + update->New);
    const Download body = httpGet(update->ServerPath, ctx.limits.installer, ctx.cancel.get());
    if (body.cancelled)
        return TOutcome::cancelled(body.error);
    if (!body.ok()) {
        tell(ctx, kProgramTitle, body.error, widgets::Icon::None);
        return TOutcome::failed(body.error);
    }
    // Nothing downloaded runs, or even lands on disk, unless our key signed it
    // for exactly this version.
    const Download signature = httpGet(update->ServerPath + kSignatureSuffix, ctx.limits.signature, ctx.cancel.get());
    if (signature.cancelled)
        return TOutcome::cancelled(signature.error);
    // The message is rebuilt from update->New, the same text that passed the version comparison. A
    // signature that could not be downloaded is handled like a wrong one.
    if (!signature.ok() ||
        !signatureValid(signedUpdateMessage(update->New, body.body), signature.body, ctx.updatePublicKey)) {
        const QString text = QStringLiteral("Файл обновления не подписан или повреждён: подпись не прошла проверку.\r"
                                            "Файл удалён, обновление не установлено.");
        tell(ctx, QStringLiteral("Обновление отменено"), text, widgets::Icon::Error);
        return TOutcome::failed(text);
    }
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves no partial installer under the final name.
    QSaveFile out(installer);
    if (!out.open(QIODevice::WriteOnly) || out.write(body.body) != body.body.size() || !out.commit()) {
        tell(ctx, kProgramTitle, out.errorString(), widgets::Icon::None);
        return TOutcome::failed(out.errorString());
    }
    // On Unix systems a newly written file is not executable, and starting it would fail without
    // the owner's execute right.
    QFile::setPermissions(installer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!QFile::exists(installer) || !ctx.startInstaller(installer))
        return TOutcome::failed(QStringLiteral("Не удалось запустить установщик ") + installer);
    TOutcome started = TOutcome::done(QStringLiteral("Запущена установка версии ") + update->New);
    // Only this path asks for the program to end; the other outcomes leave it running.
    started.endProgram = true;
    return started;
}

} // namespace velmar::ziduvodev
