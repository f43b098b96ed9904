/*
 * Composes the folders and paths where data files are looked up, so that a file in an earlier
 * folder hides one of the same name in a later folder.
 */
#include "platform/DataFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmar::platform {

namespace {
const QString kReports = QStringLiteral("Reports");
}

QString userDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("velmar"));
}

QString installedDataFolder(const QString &programFolder)
{
    // cleanPath resolves ".." in the text alone, without following symbolic links, so the folder
    // need not exist yet for this step.
    const QString folder = QDir::cleanPath(programFolder + QStringLiteral("/../share/velmar"));
    return QFileInfo(folder).isDir() ? folder : QString();
}

QString firstExisting(const QStringList &folders, const QString &fileName)
{
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (QFileInfo(path).isFile())
            return path;
    }
    // Without any folders the bare name comes back, which then counts from the working directory.
    return folders.isEmpty() ? fileName : QDir(folders.last()).filePath(fileName);
}

QStringList reportFolders(const QString &programFolder, const QString &buildTreeFolder)
{
    const QString installed = installedDataFolder(programFolder);
    return {QDir(userDataFolder()).filePath(kReports),
            installed.isEmpty() ? buildTreeFolder : QDir(installed).filePath(kReports)};
}

} // namespace velmar::platform
