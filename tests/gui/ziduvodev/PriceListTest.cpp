// The price list of a demo shop, against the private server: prepared through the shop's template
// and uploaded to a local FTP server.
#include "store/tool/Seeds.h"
#include "tests/support/StoreDatabase.h"
#include "tests/support/TestServer.h"
#include "tests/unit/ziduvodev/LocalServer.h"
#include "ziduvodev/PriceList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::ziduvodev;
using widgets::Button;
using widgets::ScriptedDialogs;

namespace {

// An unreadable file yields a marker instead of an error, so two missing files compare equal; a
// caller comparing files needs a second check on the content.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// One seeded database serves the whole suite, while every test gets its own temporary folder,
// context and balloon list. Tests must therefore leave the database as they found it and may
// change ctx freely.
class PriceListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dbPath = new QString(test::freshStoreDatabase());
        auto db = test::connectTo(*dbPath, test::sysdbaParams(QStringLiteral("UTF8")));
        storedb::seedDemo(*db, QDate::currentDate());
    }
    static void TearDownTestSuite() { delete dbPath; }

    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        const QString program = work.filePath(QStringLiteral("program"));
        QDir().mkpath(program);
        // QFile::copy creates no folders, so the program folder is made first. The template comes
        // from the source tree named by VELMAR_SOURCE_DIR.
        ASSERT_TRUE(QFile::copy(QDir(qEnvironmentVariable("VELMAR_SOURCE_DIR")).filePath(QStringLiteral("Reports/") + kPriceListTemplate),
                                QDir(program).filePath(kPriceListTemplate)));
        ctx.programFolder = program;
        ctx.params = defaultParams([] { return 0; });
        ctx.params.ConnectParam = {*dbPath, test::server().password, QString::number(test::server().port)};
        ctx.balloon = [this](const QString &t, const QString &x, widgets::Icon i) { balloons.push_back({t, x, i}); };
        ctx.netConnect = [] { return true; };
    }
    void TearDown() override
    {
        // A failure noted by the scripted dialogs fails the test here, with the messages joined
        // one per line.
        EXPECT_TRUE(dialogs->failures().isEmpty()) << dialogs->failures().join(u'\n').toStdString();
    }

    QString page() const { return QDir(ctx.programFolder).filePath(kPriceListFile); }

    // The goods the shop publishes, as the database lists them.
    static QStringList goodsNames()
    {
        auto db = test::connectTo(*dbPath, test::sysdbaParams(QStringLiteral("UTF8")));
        const db::ResultSet rows =
            test::run(*db, QStringLiteral("SELECT VGOODSNAME FROM PREPORT_PRICELIST(0, 0)"));
        QStringList names;
        for (const auto &r : rows.rows)
            names << r[0].toString();
        return names;
    }

    struct Balloon {
        QString title, text;
        widgets::Icon icon;
    };
    static QString *dbPath;
    QTemporaryDir work;
    TZidContext ctx;
    std::vector<Balloon> balloons;
    // The raw pointer is kept for scripting answers and reading calls, while scoped takes
    // ownership. It must stay declared before scoped, because members are initialized in
    // declaration order and scoped is built from it.
    ScriptedDialogs *dialogs = new ScriptedDialogs([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
    widgets::ScopedDialogs scoped{std::unique_ptr<widgets::Dialogs>(dialogs)};
};

QString *PriceListTest::dbPath = nullptr;

} // namespace

TEST_F(PriceListTest, PageHoldsEveryGoodsOfTheShop)
{
    const QStringList names = goodsNames();
    // Without this minimum, an empty list would let the loop below pass without checking anything.
    ASSERT_GE(names.size(), 100);
    ASSERT_EQ(PreparePriceListPage(ctx, page()), std::nullopt);
    const QString html = readText(page());
    // The names are searched in escaped form, as the page holds HTML: an ampersand in a name is
    // looked up as its entity.
    for (const QString &name : names)
        EXPECT_TRUE(html.contains(name.toHtmlEscaped())) << name.toStdString();
}

TEST_F(PriceListTest, ActionUploadsThePreparedPage)
{
    const QString root = work.filePath(QStringLiteral("ftproot"));
    // The www folder has to match the folder given in FTPParam below, since the uploaded file is
    // read back from there.
    QDir().mkpath(root + QStringLiteral("/www"));
    test::LocalServer ftp(test::kFtpServer, {root, QStringLiteral("shop"), QStringLiteral("pw")});
    ASSERT_GT(ftp.port(), 0);
    ctx.params.FTPParam = {QStringLiteral("127.0.0.1:%1").arg(ftp.port()), QStringLiteral("www"), QStringLiteral("shop"),
                           QStringLiteral("pw")};

    PriceListAction(ctx, PreparePriceListPage);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].text, "Успешное выполнение!");
    const QString uploaded = readText(root + QStringLiteral("/www/price.htm"));
    EXPECT_EQ(uploaded, readText(page()));
    // Equality alone would also hold if both files were missing, as readText gives the same marker
    // for each; a real goods name rules that out.
    EXPECT_TRUE(uploaded.contains(goodsNames().first().toHtmlEscaped()));

    // A database that refuses the password: the general error box, and nothing goes up.
    QFile::remove(root + QStringLiteral("/www/price.htm"));
    ctx.params.ConnectParam.cpPass = QStringLiteral("wrong");
    // The answer is queued beforehand because the box opens inside the PriceListAction call.
    dialogs->answerMessage(Button::Ok);
    PriceListAction(ctx, PreparePriceListPage);
    EXPECT_EQ(dialogs->calls().back().caption, kProgramTitle);
    EXPECT_FALSE(dialogs->calls().back().text.isEmpty());
    // The copy from the first upload was removed above, so a file found here could only come from
    // the failed run.
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/www/price.htm")));
    // The first run left a page at this path, so the failed run must also clear the old one.
    EXPECT_FALSE(QFile::exists(page()));
    // The count still includes the balloon of the first run; a second one would mean success was
    // reported again.
    EXPECT_EQ(balloons.size(), 1u);
}
