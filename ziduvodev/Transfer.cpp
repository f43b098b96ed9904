#include "ziduvodev/Transfer.h"

#include <QFile>
#include <QUrl>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace velmar::ziduvodev {

namespace {

constexpr long kConnectTimeoutSeconds = 20;
// A transfer slower than 1 byte/s for a minute is given up.
constexpr long kLowSpeedTimeSeconds = 60;

struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

CurlHandle newHandle()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlHandle c(curl_easy_init());
    if (c) {
        curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_TIME, kLowSpeedTimeSeconds);
    }
    return c;
}

size_t appendBody(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

size_t readFile(char *buffer, size_t size, size_t count, void *source)
{
    const qint64 n = static_cast<QFile *>(source)->read(buffer, qint64(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

QString curlMessage(CURLcode code, const char *detail)
{
    const QString text = QString::fromUtf8(detail);
    return text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : text;
}

} // namespace

Download httpGet(const QString &url)
{
    Download result;
    CurlHandle c = newHandle();
    if (!c) {
        result.error = QStringLiteral("curl_easy_init failed");
        return result;
    }
    char detail[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(c.get(), CURLOPT_URL, address.constData());
    curl_easy_setopt(c.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(c.get());
    long status = 0;
    curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK)
        result.error = curlMessage(code, detail);
    else if (status < 200 || status >= 300)
        result.error = QStringLiteral("HTTP %1: %2").arg(status).arg(url);
    if (!result.ok())
        result.body.clear();
    return result;
}

QString ftpUrl(const QString &host, const QString &dir, const QString &name)
{
    QString authority = host.trimmed();
    if (authority.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        authority = authority.mid(6);
    while (authority.endsWith(u'/'))
        authority.chop(1);
    if (!authority.contains(u':'))
        authority += QStringLiteral(":21");
    // %2F makes the path start at the server's root rather than the login folder.
    QString path = QStringLiteral("%2F");
    const QString folder = dir.trimmed();
    if (!folder.isEmpty())
        path += QString::fromUtf8(QUrl::toPercentEncoding(folder, "/"));
    return QStringLiteral("ftp://") + authority + u'/' + path + u'/' +
           QString::fromUtf8(QUrl::toPercentEncoding(name));
}

std::optional<QString> ftpUpload(const QString &host, const QString &dir, const QString &login,
                                 const QString &password, const QString &localFile, const QString &name)
{
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    CurlHandle c = newHandle();
    if (!c)
        return QStringLiteral("curl_easy_init failed");
    char detail[CURL_ERROR_SIZE] = {};
    const QByteArray address = ftpUrl(host, dir, name).toUtf8();
    const QByteArray user = login.toUtf8();
    const QByteArray pass = password.toUtf8();
    curl_easy_setopt(c.get(), CURLOPT_URL, address.constData());
    curl_easy_setopt(c.get(), CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c.get(), CURLOPT_PASSWORD, pass.constData());
    curl_easy_setopt(c.get(), CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(c.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c.get(), CURLOPT_READFUNCTION, readFile);
    curl_easy_setopt(c.get(), CURLOPT_READDATA, &file);
    curl_easy_setopt(c.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(c.get());
    if (code != CURLE_OK)
        return curlMessage(code, detail);
    return std::nullopt;
}

} // namespace velmar::ziduvodev
