// The price list's upload and the update check against servers on loopback:
// pyftpdlib for FTP, Python's http.server for the update server.
#include "LocalServer.h"
#include "TestKeys.h"
#include "platform/Version.h"
#include "ziduvodev/PriceList.h"
#include "ziduvodev/Transfer.h"
#include "ziduvodev/Update.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::ziduvodev;
using velmar::test::LocalServer;
using velmar::test::kFtpServer;
using velmar::test::kHttpServer;
using widgets::Button;
using widgets::ScriptedDialogs;

namespace {

// Creates the parent folders and replaces earlier content. Success means the full length was
// accepted; the file closes on return, so a server can read the page right after.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The "<missing>" text keeps an absent file apart from an empty one when contents are compared.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct Balloon {
    QString title, text;
    widgets::Icon icon;
};

// Gives each test its own temporary folder and a context whose balloons go to a list and whose
// dialogs answer from a script. The network check says yes until a test replaces it. Tests change
// ctx freely, since googletest builds a new fixture for each of them.
class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        QDir().mkpath(programFolder());
        ctx.programFolder = programFolder();
        ctx.params = defaultParams([] { return 0; });
        ctx.balloon = [this](const QString &t, const QString &x, widgets::Icon i) { balloons.push_back({t, x, i}); };
        ctx.netConnect = [] { return true; };
        // The real starter, not a stub: an installer that passes the checks truly runs, which
        // UpdateCheck detects by the file it leaves.
        ctx.startInstaller = startInstallerProcess;
    }
    void TearDown() override
    {
        // The version override is not part of the fixture, so without this reset it would carry
        // over into later tests of the same process.
        platform::resetProgramVersionOverride();
        EXPECT_TRUE(dialogs->failures().isEmpty()) << dialogs->failures().join(u'\n').toStdString();
    }

    QString programFolder() const { return work.filePath(QStringLiteral("program")); }
    QString inProgram(const QString &name) const { return QDir(programFolder()).filePath(name); }

    // Declared first and so destroyed last: the folder outlives the context and the dialogs.
    // Servers are locals of the test body and are killed before it is removed.
    QTemporaryDir work;
    TZidContext ctx;
    std::vector<Balloon> balloons;
    // A plain pointer for scripting and reading the calls; scoped below takes ownership of the
    // object. The order of these two members matters, because the initializer of scoped uses this
    // pointer.
    ScriptedDialogs *dialogs = new ScriptedDialogs([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
    widgets::ScopedDialogs scoped{std::unique_ptr<widgets::Dialogs>(dialogs)};
};

} // namespace

TEST_F(NetworkTest, PriceListReachesTheFtpServerFolder)
{
    const QString root = work.filePath("ftproot");
    QDir().mkpath(root + "/www");
    LocalServer ftp(kFtpServer, {root, "shop", "p@ss word"});
    // A port of 0 means Python did not start or printed nothing within the wait, so the test stops
    // here instead of blaming the upload.
    ASSERT_GT(ftp.port(), 0);
    // The password holds "@" and a space, which have a meaning of their own in a URL, so a login
    // pasted into one unescaped would fail here.
    ctx.params.FTPParam = {QStringLiteral("127.0.0.1:%1").arg(ftp.port()), "www", "shop", "p@ss word"};
    const QString page = inProgram("price.htm");

    struct Case {
        const char *name;
        QString dir;
        QByteArray content;
        QString lands;
    } const cases[] = {
        {"into www", "www", "<html>first</html>", root + "/www/price.htm"},
        {"replacing it", "www", "<html>second</html>", root + "/www/price.htm"},
        {"into the root", "", "<html>root</html>", root + "/price.htm"},
    };
    for (const Case &c : cases) {
        // Cleared for each row, so the count of one below means one balloon per upload.
        balloons.clear();
        ctx.params.FTPParam.fpDir = c.dir;
        ASSERT_TRUE(writeFile(page, c.content));
        EXPECT_TRUE(UploadPriceList(ctx, page).ok()) << c.name;
        EXPECT_FALSE(QFile::exists(c.lands + ".part")) << c.name;
        EXPECT_EQ(readFile(c.lands), c.content) << c.name;
        ASSERT_EQ(balloons.size(), 1u) << c.name;
        EXPECT_EQ(balloons[0].text, "Успешное выполнение!") << c.name;
    }

    for (const char *wrong : {"login", "folder"}) {
        balloons.clear();
        // A copy with one field spoiled is swapped in for a single upload and swapped out again,
        // so the second round starts from good settings. "login" spoils the password; "folder"
        // names a directory the server does not have.
        TFTPParam bad = ctx.params.FTPParam;
        (QByteArray(wrong) == "login" ? bad.fpPass : bad.fpDir) = "nope";
        std::swap(bad, ctx.params.FTPParam);
        EXPECT_FALSE(UploadPriceList(ctx, page).ok()) << wrong;
        std::swap(bad, ctx.params.FTPParam);
        ASSERT_EQ(balloons.size(), 1u);
        EXPECT_EQ(balloons[0].icon, widgets::Icon::Error);
        EXPECT_EQ(balloons[0].text, "Ошибка при отправке файла на сервер!");
    }
}

TEST_F(NetworkTest, PriceListThatWasNotPreparedIsNotUploaded)
{
    const QString root = work.filePath("ftproot");
    QDir().mkpath(root);
    LocalServer ftp(kFtpServer, {root, "shop", "pw"});
    ASSERT_GT(ftp.port(), 0);
    ctx.params.FTPParam = {QStringLiteral("127.0.0.1:%1").arg(ftp.port()), "", "shop", "pw"};

    // No internet, no template: stopped with their balloons.
    ctx.netConnect = [] { return false; };
    // The empty preparation is never called: this run stops at the missing network and the next
    // one at the missing template.
    PriceListAction(ctx, {});
    ctx.netConnect = [] { return true; };
    PriceListAction(ctx, {});
    ASSERT_EQ(balloons.size(), 2u);
    EXPECT_EQ(balloons[0].text, "Отсутствует подключение к сети интернет");
    EXPECT_EQ(balloons[1].text, "Файл отчёта не найден!");

    // A failed preparation with last week's page still in the folder.
    ASSERT_TRUE(writeFile(inProgram(kPriceListTemplate), "template"));
    ASSERT_TRUE(writeFile(inProgram(kPriceListFile), "<html>stale</html>"));
    dialogs->answerMessage(Button::Ok);
    // A preparation returns the error text, or nullopt when it succeeded. This one fails without
    // touching the page, so the stale page is still there when the action has to decide.
    PriceListAction(ctx, [](TZidContext &, const QString &) { return std::optional<QString>("нет данных"); });
    EXPECT_EQ(dialogs->calls().back().caption, "Ошибка получения данных");
    EXPECT_EQ(dialogs->calls().back().text, "нет данных");
    EXPECT_FALSE(QFile::exists(root + "/price.htm"));
    // The stale page is deleted locally too, so no later upload can pick it up. The failure was
    // told in a dialog, which is why the balloon count stays at two.
    EXPECT_FALSE(QFile::exists(inProgram(kPriceListFile)));
    EXPECT_EQ(balloons.size(), 2u);

    // A preparation that writes the page: it goes up.
    PriceListAction(ctx, [](TZidContext &, const QString &html) {
        return writeFile(html, "<html>fresh</html>") ? std::nullopt : std::optional<QString>("write");
    });
    EXPECT_EQ(readFile(root + "/price.htm"), "<html>fresh</html>");
    EXPECT_EQ(balloons.back().text, "Успешное выполнение!");
}

TEST_F(NetworkTest, UpdateCheck)
{
    // Pins the installed version, so the comparisons below do not depend on the version this build
    // carries.
    platform::setProgramVersionOverride(platform::ProgramVersion{2, 0, 7, "2.0.7"});
    const QString site = work.filePath("site");
    // The folder does not exist yet. The server looks files up at each request, so those written
    // later are served without a restart.
    LocalServer http(kHttpServer, {site});
    ASSERT_GT(http.port(), 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(http.port());
    ctx.params.UpdateServer = base;
    // The context gets the public half of key alone; stranger makes signatures that are well
    // formed but must not pass.
    TestSigningKey key, stranger;
    ctx.updatePublicKey = key.publicKey();
    // Points to a program that does not exist, so a backup that is asked for fails at once.
    ctx.params.BackupParam.GBakPath = work.filePath("no-gbak");

    const QString marker = work.filePath("installer-ran");
    // The "installer" is a shell script that writes a marker file, so whether it was started can
    // be read from the disk.
    const QByteArray installer = "#!/bin/sh\necho ran > '" + marker.toUtf8() + "'\n";
    ASSERT_TRUE(writeFile(site + "/files/Update.exe", installer));
    // The versions lambda reads this by reference: assign it first, then write the file again, or
    // the server keeps offering the old number.
    QString offered = "2.1.0";
    // The signature covers the version together with the bytes, so a genuine installer cannot be
    // presented under another version number.
    const auto signedFor = [&](const QString &version, const QByteArray &data, const TestSigningKey &by) {
        return by.sign(signedUpdateMessage(version, data));
    };
    // Writes the server's list with two entries. The first is for 1.0.0 and must be passed over by
    // an installed 2.0.7; the second applies when current equals the installed version.
    const auto versions = [&](const QString &current, const QString &file, const QString &comment) {
        return writeFile(site + "/update/versions.xml",
                         QStringLiteral("<Versions><Old><Current>1.0.0</Current><New>2.0.7</New></Old>"
                                        "<Entry><Current>%1</Current><New>%5</New>"
                                        "<ServerPath>%2/files/%3</ServerPath>%4</Entry></Versions>")
                             .arg(current, base, file, comment, offered)
                             .toUtf8());
    };

    // No file on the server, then a broken one.
    EXPECT_FALSE(CheckUpdateAction(ctx).endProgram);
    ASSERT_TRUE(writeFile(site + "/update/versions.xml", "<Versions><Entry>"));
    EXPECT_FALSE(CheckUpdateAction(ctx).endProgram);
    // One balloon from each of the two failed checks: the file that was not there and the XML cut
    // off in the middle.
    ASSERT_EQ(balloons.size(), 2u);
    EXPECT_EQ(balloons[1].title, "Чтение файла");
    EXPECT_EQ(balloons[1].text, "Не удалось произвести чтение файла обновлний!");

    // Entries for other versions only: current, and an old installer is removed.
    ASSERT_TRUE(versions("2.0.6", "Update.exe", ""));
    ASSERT_TRUE(writeFile(inProgram(kInstallerName), "old"));
    const TOutcome current = CheckUpdateAction(ctx);
    EXPECT_FALSE(current.endProgram);
    EXPECT_EQ(current.text, "Нет новой версии: установлена версия 2.0.7") << "the check says what it found";
    EXPECT_EQ(balloons.back().text, "Вы используете актуальную версию программы");
    EXPECT_FALSE(QFile::exists(inProgram(kInstallerName)));

    // The update offered, but the backup asked for fails: nothing downloaded.
    ASSERT_TRUE(versions("2.0.7", "Update.exe", ""));
    // Yes to the update, Yes to a backup first, then Ok to the message about the failed backup.
    dialogs->answerMessage(Button::Yes).answerMessage(Button::Yes).answerMessage(Button::Ok);
    EXPECT_FALSE(CheckUpdateAction(ctx).endProgram);
    EXPECT_EQ(dialogs->calls()[0].text, "Доступна новая версия(2.1.0). Установить сейчас?\r");
    EXPECT_EQ(balloons.back().text, "Не удалось создать резервную копию. Обновление прервано!");
    EXPECT_FALSE(QFile::exists(inProgram(kInstallerName)));

    // Unsigned, tampered and signed by another key: told, not kept, not started.
    const QByteArray tampered = installer + "rm -rf /tmp/nothing\n";
    // A signature of nullopt means that no .sig file is put on the server. The tampered row serves
    // changed bytes with the signature of the unchanged ones.
    struct Bad {
        const char *name;
        QByteArray served;
        std::optional<QByteArray> signature;
    } const bad[] = {
        {"unsigned", installer, std::nullopt},
        {"tampered", tampered, signedFor("2.1.0", installer, key)},
        {"another key", installer, signedFor("2.1.0", installer, stranger)},
        // An installer signed for one version does not pass for another.
        {"signed for 2.0.9", installer, signedFor("2.0.9", installer, key)},
        {"bytes alone signed", installer, key.sign(installer)},
    };
    for (const Bad &b : bad) {
        dialogs->clear();
        ASSERT_TRUE(writeFile(site + "/files/Update.exe", b.served));
        // Removes what the previous row left, so a row without a signature is really served
        // without one.
        QFile::remove(site + "/files/Update.exe.sig");
        if (b.signature) {
            ASSERT_TRUE(writeFile(site + "/files/Update.exe.sig", *b.signature));
        }
        // Yes to the update, No to the backup, Ok to the refusal. The refusal is therefore the
        // third call, and the count is asserted before index 2 is read.
        dialogs->answerMessage(Button::Yes).answerMessage(Button::No).answerMessage(Button::Ok);
        EXPECT_FALSE(CheckUpdateAction(ctx).endProgram) << b.name;
        ASSERT_EQ(dialogs->calls().size(), 3u) << b.name;
        EXPECT_EQ(dialogs->calls()[2].caption, "Обновление отменено") << b.name;
        EXPECT_FALSE(QFile::exists(inProgram(kInstallerName))) << b.name;
    }
    // An installer runs as a separate process, so one started by mistake gets a moment to write
    // its marker before its absence is taken as proof.
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(marker));

    // A download that fails is shown as it is.
    ASSERT_TRUE(versions("2.0.7", "Missing.exe", "<Comment>Исправления</Comment>"));
    dialogs->clear();
    dialogs->answerMessage(Button::Yes).answerMessage(Button::No).answerMessage(Button::Ok);
    EXPECT_FALSE(CheckUpdateAction(ctx).endProgram);
    EXPECT_EQ(dialogs->calls()[0].text, "Доступна новая версия(2.1.0). Установить сейчас?\rИсправления");
    EXPECT_TRUE(dialogs->calls()[2].text.contains("404")) << dialogs->calls()[2].text.toStdString();

    // Signed with our key: kept and started, without a backup when declined.
    ASSERT_TRUE(versions("2.0.7", "Update.exe", ""));
    ASSERT_TRUE(writeFile(site + "/files/Update.exe", installer));
    ASSERT_TRUE(writeFile(site + "/files/Update.exe.sig", signedFor("2.1.0", installer, key)));

    // A scheduled check notes the offer and installs nothing: no one is there to agree.
    dialogs->clear();
    // The list, file and signature are all valid here, so the missing dialog and the missing
    // download are due to this flag alone. The offer is reported in the outcome's text.
    ctx.unattended = true;
    const TOutcome noted = CheckUpdateAction(ctx);
    ctx.unattended = false;
    EXPECT_TRUE(noted.ok());
    EXPECT_FALSE(noted.endProgram);
    EXPECT_TRUE(noted.text.contains("2.1.0")) << noted.text.toStdString();
    EXPECT_TRUE(dialogs->calls().empty());
    EXPECT_FALSE(QFile::exists(inProgram(kInstallerName)));

    // An older or the same version, validly signed for itself, is never offered.
    for (const QString version : {"2.0.5", "2.0.7"}) {
        offered = version;
        ASSERT_TRUE(versions("2.0.7", "Update.exe", ""));
        ASSERT_TRUE(writeFile(site + "/files/Update.exe.sig", signedFor(version, installer, key)));
        balloons.clear();
        const TOutcome refused = CheckUpdateAction(ctx);
        EXPECT_FALSE(refused.ok()) << version.toStdString();
        EXPECT_TRUE(dialogs->calls().empty()) << version.toStdString();
        ASSERT_EQ(balloons.size(), 1u);
        EXPECT_EQ(balloons[0].icon, widgets::Icon::Error);
    }
    // The loop overwrote both the list and the signature, so both are written again for 2.1.0.
    offered = "2.1.0";
    ASSERT_TRUE(versions("2.0.7", "Update.exe", ""));
    ASSERT_TRUE(writeFile(site + "/files/Update.exe.sig", signedFor("2.1.0", installer, key)));

    dialogs->clear();
    // Two answers are enough: a download that passes its check shows no third dialog.
    dialogs->answerMessage(Button::Yes).answerMessage(Button::No);
    EXPECT_TRUE(CheckUpdateAction(ctx).endProgram);
    EXPECT_EQ(readFile(inProgram(kInstallerName)), installer);
    // Waits up to 100 times 50 ms, five seconds, for the separate process. If the marker never
    // comes, the check below reports "<missing>".
    for (int i = 0; i < 100 && !QFile::exists(marker); ++i)
        QThread::msleep(50);
    EXPECT_EQ(readFile(marker), "ran\n");

    // No internet: nothing at all.
    dialogs->clear();
    balloons.clear();
    ctx.netConnect = [] { return false; };
    EXPECT_FALSE(CheckUpdateAction(ctx).endProgram);
    EXPECT_TRUE(balloons.empty());
    EXPECT_TRUE(dialogs->calls().empty());
}

namespace {

// An HTTP server that sends its answer two bytes a second, or a big one fast.
const char *const kSlowServer = R"(import sys, time, socket
mode = sys.argv[1]
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(5)
print(s.getsockname()[1], flush=True)
while True:
    c, _ = s.accept()
    c.recv(4096)
    try:
        if mode == "slow":
            c.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n")
            for i in range(500):
                c.sendall(b"ab"); time.sleep(1)
        else:
            c.sendall(b"HTTP/1.0 200 OK\r\n\r\n")
            for i in range(64):
                c.sendall(b"x" * 65536)
    except OSError:
        pass
    c.close()
)";

} // namespace

TEST_F(NetworkTest, DownloadsHaveADeadlineAndASizeLimitAndNeverStopTheScheduler)
{
    // One server for each mode, since a server handles one connection at a time and a slow answer
    // would hold up the big one.
    LocalServer slow(kSlowServer, {"slow"});
    LocalServer big(kSlowServer, {"big"});
    ASSERT_GT(slow.port(), 0);
    ASSERT_GT(big.port(), 0);

    // The timers of the program go on while it waits.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(100);
    QElapsedTimer clock;
    clock.start();
    // The limits are milliseconds, then bytes. The full answer would need 500 seconds for its 1000
    // bytes, so the two-second deadline ends it, and the part already received is not handed out.
    const Download trickle = httpGet(QStringLiteral("http://127.0.0.1:%1/update/versions.xml").arg(slow.port()), {2000, 1 << 20});
    const qint64 took = clock.elapsed();
    EXPECT_FALSE(trickle.ok());
    EXPECT_TRUE(trickle.body.isEmpty());
    EXPECT_LT(took, 6000);
    // Two seconds allow about 20 ticks of 100 ms. Asking for 10 leaves room for a busy machine,
    // yet fails if the wait blocks the event loop.
    EXPECT_GE(ticks, 10);

    // The answer is 64 times 65536 bytes, about 4 MB, without a Content-Length. The size is not
    // announced, so the limit has to be applied while the data arrives.
    const Download huge = httpGet(QStringLiteral("http://127.0.0.1:%1/Update.exe").arg(big.port()), {20000, 100000});
    EXPECT_FALSE(huge.ok());
    EXPECT_TRUE(huge.error.contains("100000")) << huge.error.toStdString();

    // The update check through a slow server ends with its balloon, in time.
    ctx.params.UpdateServer = QStringLiteral("http://127.0.0.1:%1").arg(slow.port());
    // The same two limits, now taken from the context by the update check. The server may still be
    // busy noticing that the first client left; the deadline covers that wait as well.
    ctx.limits.versions = {2000, 1 << 20};
    clock.restart();
    EXPECT_FALSE(CheckUpdateAction(ctx).ok());
    EXPECT_LT(clock.elapsed(), 6000);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].title, "Чтение файла");

    // A cancel ends a wait at once.
    QTimer::singleShot(300, ctx.cancel.get(), [&] { ctx.cancel->request("стоп"); });
    clock.restart();
    const Download stopped = httpGet(QStringLiteral("http://127.0.0.1:%1/x").arg(slow.port()), {60000, 1 << 20}, ctx.cancel.get());
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST_F(NetworkTest, CutUploadNeverLeavesHalfAPage)
{
    // An FTP server that takes uploads at 2000 bytes a second.
    const char *const throttled = R"(import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
root, user, password = sys.argv[1:4]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
ThrottledDTPHandler.read_limit = 2000
FTPHandler.authorizer = authorizer
FTPHandler.dtp_handler = ThrottledDTPHandler
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";
    const QString root = work.filePath("ftproot");
    QDir().mkpath(root);
    ASSERT_TRUE(writeFile(root + "/price.htm", "<html>yesterday</html>"));
    LocalServer ftp(throttled, {root, "shop", "pw"});
    ASSERT_GT(ftp.port(), 0);
    ctx.params.FTPParam = {QStringLiteral("127.0.0.1:%1").arg(ftp.port()), "", "shop", "pw"};
    // 20000 bytes at 2000 a second need about ten seconds, so this deadline cuts the transfer in
    // the middle. Yesterday's page must still be complete afterwards.
    ctx.limits.uploadDeadlineMs = 1500;
    const QString page = inProgram("price.htm");
    ASSERT_TRUE(writeFile(page, QByteArray(20000, 'p')));
    EXPECT_FALSE(UploadPriceList(ctx, page).ok());
    EXPECT_EQ(readFile(root + "/price.htm"), "<html>yesterday</html>");

    // A termination signal abandons the upload at once, the same way.
    ctx.limits.uploadDeadlineMs = 60000;
    // Half a second is well inside the ten-second transfer, and the deadline is now far off. The
    // outcome must be Cancelled, which tells a requested stop from a failed upload.
    QTimer::singleShot(500, ctx.cancel.get(), [&] { ctx.cancel->request("сигнал"); });
    QElapsedTimer clock;
    clock.start();
    const TOutcome abandoned = UploadPriceList(ctx, page);
    EXPECT_EQ(abandoned.kind, TOutcome::Cancelled);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(readFile(root + "/price.htm"), "<html>yesterday</html>");
    // The old object has already been asked to stop, so the next upload gets a new one.
    ctx.cancel = std::make_shared<TCancel>();

    // FTPS asked for, a server without it: nothing goes, the login is not sent in clear.
    ctx.limits.uploadDeadlineMs = 20000;
    ctx.params.FTPParam.fpTls = true;
    ASSERT_TRUE(writeFile(page, "<html>today</html>"));
    // Drops the balloons of the earlier uploads, so the one counted below belongs to the refused
    // FTPS attempt.
    balloons.clear();
    const TOutcome plain = UploadPriceList(ctx, page);
    EXPECT_FALSE(plain.ok());
    EXPECT_EQ(readFile(root + "/price.htm"), "<html>yesterday</html>");
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].text, "Ошибка при отправке файла на сервер!");
}
