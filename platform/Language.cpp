#include "platform/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtDebug>

namespace velmar::platform {

namespace {

// Our own words where Qt's translation differs from what the programs say elsewhere:
// the technical detail of a message box hides behind "Подробнее".
class OwnWords : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QMessageBox") == 0) {
            if (qstrcmp(sourceText, "Show Details...") == 0)
                return QStringLiteral("Подробнее");
            if (qstrcmp(sourceText, "Hide Details...") == 0)
                return QStringLiteral("Скрыть подробности");
        }
        return QString();
    }
};

} // namespace

bool useRussianLanguage()
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);

    auto *qt = new QTranslator(qApp);
    // Qt's own folder on Debian; beside the program where Qt is deployed with it (Windows).
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    bool loaded = false;
    for (const QString &folder : folders) {
        if (qt->load(russian, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
            loaded = true;
            break;
        }
    }
    if (loaded)
        QCoreApplication::installTranslator(qt);
    else {
        delete qt;
        qWarning().noquote() << "Qt's Russian translations (qt_ru.qm) were not found in" << folders.join(u", ");
    }
    // Installed last, so asked first.
    QCoreApplication::installTranslator(new OwnWords(qApp));
    return loaded;
}

} // namespace velmar::platform
