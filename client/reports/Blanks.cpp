/*
 * Holds the program's single list of print forms and turns template file names into full paths. A
 * start-up hook runs LoadBlanks, which locates the catalogue through templatePath, parses it with
 * parseBlanks and stores the result only if parsing succeeded. Blanks() returns a reference to
 * that stored list, so a later load or setBlanks changes what its holders see.
 */
#include "client/reports/Blanks.h"

#include "client/core/ChildRegistry.h"
#include "platform/DataFiles.h"
#include "widgets/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

namespace velmar::client {

namespace {

// A static inside a function is built on first use, so the list is ready whatever the order in
// which other globals are initialised.
QVector<TBlank> &blankList()
{
    static QVector<TBlank> list;
    return list;
}

// An empty folder means there is no override and templatePath searches the usual places.
QString &folderOverride()
{
    static QString folder;
    return folder;
}

// A missing child gives a null element whose text is empty, so callers need no check.
QString childText(const QDomElement &entry, const QString &name)
{
    return entry.firstChildElement(name).text();
}

} // namespace

// A new kind needs a row in this table as well as a value in the enum, otherwise its entries load
// as btNone. Case matters: "Sale" gives btSale, "sale" gives btNone.
TBlankTypes BlankTypeByName(const QString &name)
{
    static const struct {
        const char *name;
        TBlankTypes type;
    } kNames[] = {
        {"Supply", btSupply},         {"Sale", btSale},
        {"Check", btCheck},           {"Label", btLabel},
        {"Sticker", btSticker},       {"NonCash", btNonCash},
        {"YearContract", btYearContract}, {"DocumContract", btDocumContract},
        {"Journal", btJournal},       {"JournalSale", btJournalSale},
    };
    for (const auto &entry : kNames) {
        if (name == QLatin1String(entry.name))
            return entry.type;
    }
    return btNone;
}

const QVector<TBlank> &Blanks()
{
    return blankList();
}

void setBlanks(QVector<TBlank> blanks)
{
    blankList() = std::move(blanks);
}

std::optional<QVector<TBlank>> parseBlanks(const QByteArray &xml, QString *error)
{
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(xml, &message, &line, &column)) {
        if (error)
            *error = QStringLiteral("%1 (строка %2, позиция %3)").arg(message).arg(line).arg(column);
        return std::nullopt;
    }
    QVector<TBlank> blanks;
    const QDomNodeList children = doc.documentElement().childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode node = children.at(i);
        if (node.isText() && node.nodeValue().trimmed().isEmpty())
            continue; // layout between the entries, not a node of the catalogue
        TBlank blank;
        // Any other node that gets this far keeps the default entry, which holds its position. A
        // form, a comment and a second form give three entries, with the second form at index 2.
        if (node.isElement()) {
            const QDomElement entry = node.toElement();
            blank.BlankName = childText(entry, QStringLiteral("Name"));
            blank.BlankFile = childText(entry, QStringLiteral("File"));
            blank.BlankType = BlankTypeByName(childText(entry, QStringLiteral("Type")));
        }
        blanks.append(blank);
    }
    // A root without children gives an empty list, which is still a success and differs from the
    // nullopt of unreadable XML.
    return blanks;
}

void setReportsFolder(const QString &folder)
{
    folderOverride() = folder;
}

QString templatePath(const QString &fileName)
{
    // The override skips the search and does not test for the file, so the returned path may not
    // exist.
    if (!folderOverride().isEmpty())
        return QDir(folderOverride()).filePath(fileName);
    const QString programFolder = QCoreApplication::applicationDirPath();
    return platform::firstExisting(platform::reportFolders(programFolder, programFolder + QStringLiteral("/Reports")),
                                   fileName);
}

void LoadBlanks()
{
    // Cleared before anything can fail, so both early returns below leave no forms from an earlier
    // load.
    blankList().clear();
    const QString path = templatePath(QStringLiteral("blanks.xml"));
    QFile file(path);
    if (!QFileInfo::exists(path)) {
        widgets::dialogs().messageBox(QStringLiteral("Файл не найден"),
                                      QStringLiteral("Не удалось найти файл ассоциаций печатных форм.\r") +
                                          QDir::toNativeSeparators(path),
                                      widgets::Icon::Error, {widgets::Button::Ok});
        return;
    }
    QString error;
    // Stays empty when the file cannot be opened as well as when it cannot be parsed. Both cases
    // share one message box, with the reason in error.
    std::optional<QVector<TBlank>> blanks;
    if (file.open(QIODevice::ReadOnly))
        blanks = parseBlanks(file.readAll(), &error);
    else
        error = file.errorString();
    if (!blanks) {
        // No form is offered then; printing asks for one as with no catalogue.
        widgets::dialogs().messageBox(QStringLiteral("Файл не прочитан"),
                                      QStringLiteral("Не удалось прочитать файл ассоциаций печатных форм.\r") +
                                          QDir::toNativeSeparators(path) + QLatin1Char('\r') + error,
                                      widgets::Icon::Error, {widgets::Button::Ok});
        return;
    }
    blankList() = std::move(*blanks);
}

void registerPrintForms()
{
    // Only registers the hook; the file is not read until the hook runs.
    ChildRegistry::instance().registerHook(StartupHook::LoadPrintForms, [](QWidget *) { LoadBlanks(); });
}

} // namespace velmar::client
