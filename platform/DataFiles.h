#pragma once

#include <QString>
#include <QStringList>

namespace velmar::platform {

// Where the shipped data files (print-form templates, their catalogue, the SQL)
// and a shop's own copies of them are found.

// The shop's own files: $XDG_DATA_HOME/velmar (~/.local/share/velmar). A
// template placed under its Reports folder takes precedence over the shipped one.
QString userDataFolder();

// The shipped data of an installed program: <prefix>/share/velmar beside the
// folder of the program file (/usr/bin -> /usr/share/velmar), found from the
// program's own place so a tree unpacked elsewhere works as well. Empty when
// there is no such folder, as in a build tree.
QString installedDataFolder(const QString &programFolder);

// The first folder that holds fileName, as a full path; when none does, the
// path in the last folder, for the message that names the missing file.
QString firstExisting(const QStringList &folders, const QString &fileName);

// The folders a program looks in for its templates, the shop's own first: the
// user's Reports, then the installed Reports, or `buildTreeFolder` when the
// program runs from a build tree.
QStringList reportFolders(const QString &programFolder, const QString &buildTreeFolder);

} // namespace velmar::platform
