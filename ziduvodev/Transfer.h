#pragma once

#include "ziduvodev/Context.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmar::ziduvodev {

// HTTP and FTP through libcurl on a thread of their own; the calling thread
// waits in its event loop, so timers (the scheduler) and signals go on.
struct Download {
    QByteArray body;
    QString error; // empty on success
    bool cancelled = false;
    bool ok() const { return error.isEmpty(); }
};
// A GET whose answer must be 2xx, within the deadline and the size limit; the
// connection is closed either way. A cancel request ends it at once.
Download httpGet(const QString &url, const TTransferLimits &limits, const TCancel *cancel = nullptr);

// "ftp://host:21/%2Fdir/name": the folder from the server's root, as a CWD to
// "/" + dir; "host:port" keeps its port.
QString ftpUrl(const QString &host, const QString &dir, const QString &name);
// The name a page is uploaded under before it is renamed to its own.
QString ftpUploadName(const QString &name);

struct FtpTarget {
    QString host, dir, login, password;
    bool tls = false; // explicit TLS required for the login and the data
    int deadlineMs = 300000;
};
// Stores the local file under a temporary name in "/" + dir and renames it to
// `name` on the server, so that a cut connection never leaves half a page under
// its name. The error text, or nothing on success.
std::optional<QString> ftpUpload(const FtpTarget &target, const QString &localFile, const QString &name,
                                 const TCancel *cancel = nullptr);

} // namespace velmar::ziduvodev
