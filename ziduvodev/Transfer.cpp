/*
 * Fetches an HTTP answer into memory under a size limit and puts a local file on an FTP server.
 * httpGet() and ftpUpload() pass their work to runAside(), which runs it on a second thread while
 * the caller sits in an event loop. Handles come from newHandle(), which ties them to a deadline
 * and to the Abort flag that a cancel request sets. The work writes its results into the caller's
 * local variables, and these are read only after the thread has been joined, so only the flag has
 * to be atomic.
 */
#include "ziduvodev/Transfer.h"

#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace velmar::ziduvodev {

namespace {

constexpr long kConnectTimeoutSeconds = 20;

struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct SlistDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// Builds the list libcurl expects; curl_slist_append() copies the text, so the temporary UTF-8
// buffer may go at once. An empty input gives a null Slist, which ftpUpload() takes as "no
// commands".
Slist makeList(const QStringList &lines)
{
    curl_slist *list = nullptr;
    for (const QString &line : lines)
        list = curl_slist_append(list, line.toUtf8().constData());
    return Slist(list);
}

// Whether the waiting thread asked the transfer to stop.
struct Abort {
    std::atomic<bool> requested{false};
};

// libcurl calls this repeatedly during a transfer, and a non-zero result makes it abort. This is
// how a request made on the waiting thread reaches the blocking curl_easy_perform() call.
int progress(void *abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Abort *>(abort)->requested ? 1 : 0;
}

CurlHandle newHandle(Abort &abort, long deadlineMs)
{
    static std::once_flag once;
    // Global initialisation has to come before the first handle, and call_once keeps two worker
    // threads from running it together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlHandle c(curl_easy_init());
    if (c) {
        // Keeps libcurl from using signals for its timeouts, which would be unsuitable here
        // because transfers run outside the main thread.
        curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        // The whole transfer, however slowly the other side sends.
        curl_easy_setopt(c.get(), CURLOPT_TIMEOUT_MS, deadlineMs);
        // The progress callback is off by default; without this line the Abort flag would not be
        // looked at.
        curl_easy_setopt(c.get(), CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c.get(), CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(c.get(), CURLOPT_XFERINFODATA, &abort);
    }
    return c;
}

struct Body {
    QByteArray data;
    qint64 limit = 0;
    bool tooBig = false;
};

// Collects the answer and checks the limit before appending, so the stored data does not exceed
// it. With a limit of 100 and 90 bytes held, a block of 20 sets tooBig and is dropped whole.
// Returning 0 for a non-empty block shows up as a plain write error, which is why httpGet() looks
// at tooBig before the code.
size_t appendBody(char *data, size_t size, size_t count, void *target)
{
    auto *body = static_cast<Body *>(target);
    const qint64 n = qint64(size * count);
    if (body->data.size() + n > body->limit) {
        body->tooBig = true;
        return 0; // ends the transfer
    }
    body->data.append(data, qsizetype(n));
    return size * count;
}

size_t readFile(char *buffer, size_t size, size_t count, void *source)
{
    const qint64 n = static_cast<QFile *>(source)->read(buffer, qint64(size * count));
    // A read error must abort the upload: returning 0 would mean end of file.
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

QString curlMessage(CURLcode code, const char *detail)
{
    // The error buffer holds the more specific text, but libcurl may leave it empty; the general
    // text for the code then stands in.
    const QString text = QString::fromUtf8(detail);
    return text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : text;
}

// Runs the work on a thread of its own and waits in the event loop; a cancel
// request tells the work to stop through `abort`. True when cancelled.
bool runAside(const std::function<void()> &work, Abort &abort, const TCancel *cancel)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    if (cancel)
        QObject::connect(cancel, &TCancel::cancelRequested, &loop, [&] {
            abort.requested = true;
        });
    thread->start();
    // If the thread ends between this check and exec(), its finished signal is already queued for
    // the loop and ends it as soon as it runs. A thread already finished needs no loop.
    if (!thread->isFinished())
        loop.exec();
    // The work refers to variables on the caller's stack, so it must have ended before this
    // function returns.
    thread->wait();
    // The request decides, not the transfer's result: work that completed just as the cancel came
    // still counts as cancelled.
    return cancel && cancel->requested();
}

} // namespace

Download httpGet(const QString &url, const TTransferLimits &limits, const TCancel *cancel)
{
    Download result;
    if (cancel && cancel->requested()) {
        result.cancelled = true;
        result.error = cancel->reason();
        return result;
    }
    Abort abort;
    Body body;
    body.limit = limits.maxBytes;
    CURLcode code = CURLE_OK;
    long status = 0;
    char detail[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    const bool cancelled = runAside(
        [&] {
            CurlHandle c = newHandle(abort, limits.deadlineMs);
            if (!c) {
                code = CURLE_FAILED_INIT;
                return;
            }
            curl_easy_setopt(c.get(), CURLOPT_URL, address.constData());
            curl_easy_setopt(c.get(), CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(c.get(), CURLOPT_MAXREDIRS, 5L);
            // Lets libcurl refuse an answer whose announced size is too large; appendBody() covers
            // an answer that announces none.
            curl_easy_setopt(c.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
            curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, appendBody);
            curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &body);
            curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, detail);
            code = curl_easy_perform(c.get());
            curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &status);
        },
        abort, cancel);
    // The order matters: a cancel also leaves an abort code, and an oversized body a write error,
    // so both are told apart before the general message. The status comes last because libcurl
    // reports success for a 404 page too.
    if (cancelled) {
        result.cancelled = true;
        result.error = cancel->reason();
    } else if (body.tooBig || code == CURLE_FILESIZE_EXCEEDED)
        result.error = QStringLiteral("Ответ сервера больше %1 байт: %2").arg(limits.maxBytes).arg(url);
    else if (code == CURLE_OPERATION_TIMEDOUT)
        result.error = QStringLiteral("Сервер не ответил за %1 с: %2").arg(limits.deadlineMs / 1000.0).arg(url);
    else if (code != CURLE_OK)
        result.error = curlMessage(code, detail);
    else if (status < 200 || status >= 300)
        result.error = QStringLiteral("HTTP %1: %2").arg(status).arg(url);
    if (result.ok())
        result.body = std::move(body.data);
    return result;
}

QString ftpUrl(const QString &host, const QString &dir, const QString &name)
{
    QString authority = host.trimmed();
    if (authority.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        authority = authority.mid(6);
    // Closing slashes must go before the port is added, or "h/" would become "h/:21".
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

QString ftpUploadName(const QString &name)
{
    return name + QStringLiteral(".part");
}

std::optional<QString> ftpUpload(const FtpTarget &target, const QString &localFile, const QString &name,
                                 const TCancel *cancel)
{
    if (cancel && cancel->requested())
        return cancel->reason();
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // The folder and the names go into commands of the control connection.
    if (target.dir.contains(u'\r') || target.dir.contains(u'\n') || name.contains(u'\r') || name.contains(u'\n'))
        return QStringLiteral("Недопустимый символ в имени каталога");
    const QString partName = ftpUploadName(name);
    // Commands before the transfer run before the change of folder: full paths.
    QString folder = target.dir.trimmed();
    while (folder.startsWith(u'/'))
        folder.remove(0, 1);
    while (folder.endsWith(u'/'))
        folder.chop(1);
    // Full folder path for the rename and delete commands, with exactly one slash at either end:
    // "web/" and "/web" both give "/web/", an empty folder gives "/".
    const QString remote = folder.isEmpty() ? QStringLiteral("/") : u'/' + folder + u'/';
    const QByteArray user = target.login.toUtf8();
    const QByteArray pass = target.password.toUtf8();
    Abort abort;
    std::optional<QString> error;

    // One session: the commands (before or after the transfer), with or without a body.
    const auto session = [&](const QByteArray &address, const QStringList &before, const QStringList &after,
                             bool upload) -> CURLcode {
        CurlHandle c = newHandle(abort, target.deadlineMs);
        if (!c)
            return CURLE_FAILED_INIT;
        char detail[CURL_ERROR_SIZE] = {};
        // libcurl keeps only the pointers to these lists, so they have to live until the transfer
        // has ended.
        const Slist quote = makeList(before), postQuote = makeList(after);
        curl_easy_setopt(c.get(), CURLOPT_URL, address.constData());
        curl_easy_setopt(c.get(), CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c.get(), CURLOPT_PASSWORD, pass.constData());
        if (target.tls)
            curl_easy_setopt(c.get(), CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        // Changes to the target folder with one CWD for the whole path instead of one per level.
        curl_easy_setopt(c.get(), CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        if (quote)
            curl_easy_setopt(c.get(), CURLOPT_QUOTE, quote.get());
        if (postQuote)
            curl_easy_setopt(c.get(), CURLOPT_POSTQUOTE, postQuote.get());
        if (upload) {
            curl_easy_setopt(c.get(), CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(c.get(), CURLOPT_READFUNCTION, readFile);
            curl_easy_setopt(c.get(), CURLOPT_READDATA, &file);
            curl_easy_setopt(c.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
        } else {
            // Without a body there is no folder listing; the session only logs in and runs its
            // commands.
            curl_easy_setopt(c.get(), CURLOPT_NOBODY, 1L);
        }
        curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, detail);
        const CURLcode code = curl_easy_perform(c.get());
        if (code != CURLE_OK)
            error = curlMessage(code, detail);
        return code;
    };

    const QByteArray partAddress = ftpUrl(target.host, target.dir, partName).toUtf8();
    const QByteArray folderAddress = ftpUrl(target.host, target.dir, QString()).toUtf8();
    const QStringList rename{QStringLiteral("RNFR ") + remote + partName, QStringLiteral("RNTO ") + remote + name};
    const bool cancelled = runAside(
        [&] {
            if (session(partAddress, {}, rename, true) != CURLE_QUOTE_ERROR)
                return;
            // A server that will not rename over an existing file: the old page
            // goes first, then the new one takes its name.
            error.reset();
            // Only a refused command leads here, and in the first session the commands follow the
            // transfer, so the ".part" file is already on the server and is not sent again. For
            // "price.htm" in "web" this sends DELE /web/price.htm, RNFR /web/price.htm.part and
            // RNTO /web/price.htm. A refusal here sets the error again, and that one is returned.
            session(folderAddress, QStringList{QStringLiteral("DELE ") + remote + name} + rename, {}, false);
        },
        abort, cancel);
    if (cancelled)
        return cancel->reason();
    return error;
}

} // namespace velmar::ziduvodev
