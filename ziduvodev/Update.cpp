#include "ziduvodev/Update.h"

#include "platform/Version.h"
#include "ziduvodev/Backup.h"
#include "ziduvodev/Transfer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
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
    return xml.readElementText(QXmlStreamReader::IncludeChildElements);
}

} // namespace

TVersionsFile parseVersions(const QByteArray &xml)
{
    TVersionsFile file;
    QXmlStreamReader reader(xml);
    if (reader.readNextStartElement()) {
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
    if (!file.error.isEmpty())
        file.entries.clear();
    return file;
}

std::optional<TUpdateEntry> findUpdate(const std::vector<TUpdateEntry> &entries, const QString &version)
{
    for (const TUpdateEntry &e : entries) {
        if (e.Current == version)
            return e;
    }
    return std::nullopt;
}

QByteArray builtInUpdateKey()
{
    return QByteArray::fromHex(QByteArrayLiteral(VELMAR_UPDATE_PUBLIC_KEY));
}

bool signatureValid(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    EVP_PKEY *key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                                size_t(publicKey.size()));
    if (!key)
        return false;
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    bool valid = false;
    if (md && EVP_DigestVerifyInit(md, nullptr, nullptr, nullptr, key) == 1) {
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

bool CheckUpdateAction(TZidContext &ctx)
{
    if (!ctx.netConnect())
        return false;
    const Download versions = httpGet(ctx.params.UpdateServer + kVersionsPath);
    const TVersionsFile file = versions.ok() ? parseVersions(versions.body) : TVersionsFile{};
    if (!versions.ok() || !file.error.isEmpty()) {
        ctx.balloon(QStringLiteral("Чтение файла"), QStringLiteral("Не удалось произвести чтение файла обновлний!"),
                    widgets::Icon::Error);
        return false;
    }
    platform::ProgramVersion version;
    platform::readProgramVersion(version);
    const std::optional<TUpdateEntry> update = findUpdate(file.entries, version.full);

    const QString installer = QDir(ctx.programFolder).filePath(kInstallerName);
    QFile::remove(installer);
    if (!update) {
        ctx.balloon(QStringLiteral("Проверка наличия обновлений"),
                    QStringLiteral("Вы используете актуальную версию программы"), widgets::Icon::Information);
        return false;
    }
    if (!widgets::dialogs().question(QStringLiteral("Доступна новая версия"),
                                     QStringLiteral("Доступна новая версия(") + update->New +
                                         QStringLiteral("). Установить сейчас?") + u'\r' + update->Comment))
        return false;
    if (widgets::dialogs().question(QStringLiteral("Резервирование"),
                                    QStringLiteral("Рекомендуется выполнить резервное копирование.\rВыполнить операцию сейчас?"))) {
        if (!BackupDB(ctx)) {
            ctx.balloon(QStringLiteral("Резервное копирование"),
                        QStringLiteral("Не удалось создать резервную копию. Обновление прервано!"), widgets::Icon::Error);
            return false;
        }
    }

    const Download body = httpGet(update->ServerPath);
    if (!body.ok()) {
        widgets::dialogs().messageBox(kProgramTitle, body.error, widgets::Icon::None, {widgets::Button::Ok});
        return false;
    }
    // Nothing downloaded runs, or even lands on disk, unless it is signed with our key.
    const Download signature = httpGet(update->ServerPath + kSignatureSuffix);
    if (!signature.ok() || !signatureValid(body.body, signature.body, ctx.updatePublicKey)) {
        widgets::dialogs().error(QStringLiteral("Обновление отменено"),
                                 QStringLiteral("Файл обновления не подписан или повреждён: подпись не прошла проверку.\r"
                                                "Файл удалён, обновление не установлено."));
        return false;
    }
    QSaveFile out(installer);
    if (!out.open(QIODevice::WriteOnly) || out.write(body.body) != body.body.size() || !out.commit()) {
        widgets::dialogs().messageBox(kProgramTitle, out.errorString(), widgets::Icon::None, {widgets::Button::Ok});
        return false;
    }
    QFile::setPermissions(installer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!QFile::exists(installer))
        return false;
    return ctx.startInstaller(installer);
}

} // namespace velmar::ziduvodev
