#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmar::ziduvodev {

// HTTP and FTP through libcurl, blocking the calling thread until done.
struct Download {
    QByteArray body;
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};
// A GET whose answer must be 2xx; the connection is closed either way.
Download httpGet(const QString &url);

// "ftp://host:21/%2Fdir/name": the folder from the server's root, as a CWD to
// "/" + dir; "host:port" keeps its port.
QString ftpUrl(const QString &host, const QString &dir, const QString &name);
// Stores the local file under `name` in "/" + dir, replacing it. The error
// text, or nothing on success.
std::optional<QString> ftpUpload(const QString &host, const QString &dir, const QString &login,
                                 const QString &password, const QString &localFile, const QString &name);

} // namespace velmar::ziduvodev
