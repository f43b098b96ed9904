/*
 * Scanner bytes written to one end of a pseudo-terminal travel through the reader and then to an
 * open goods card, the active document or the main window's status bar, and these tests check
 * which of them gets each code. The fixture stores the settings, builds the main window that
 * starts the reader, and tears both down before the terminal closes. Delivery needs the GUI event
 * loop, so the tests scan first and then wait with events running. The last tests drive the
 * settings dialog, which changes the stored port and starts a reader.
 */
#include "client/core/Scanner.h"
#include "client/core/BarCodeTarget.h"
#include "client/core/Main.h"
#include "client/core/ScannerSetting.h"
#include "tests/gui/clientcore/ClientTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

using namespace velmar;
using namespace velmar::client;
using velmar::test::TestChild;

namespace {

// A document window: takes the codes it is given.
class DocumentChild : public TestChild, public TBarCodeTarget {
public:
    DocumentChild() : TestChild(ChildRequest{}) {}
    void GetBarCode(const QString &code) override { codes.append(code); }
    QStringList codes;
};

// Not a window, unlike the document: it gets codes only while an OpenGoodsCardScope points at it.
class GoodsCard : public TBarCodeTarget {
public:
    void GetBarCode(const QString &code) override { codes.append(code); }
    QStringList codes;
};

// The scanner's line is a pseudo-terminal: the reader opens its device as it
// would a serial port, and the test types the scanner's bytes on the other side.
class Scanner : public test::ClientWindowTest {
protected:
    void SetUp() override
    {
        ClientWindowTest::SetUp();
        char name[256] = {};
        // openpty fills in the device name, which becomes the port name in the settings. The test
        // keeps its own slave descriptor, so a reader that closes the device is not the last to do
        // so.
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        port = QString::fromLocal8Bit(name);
        registerBarcodeScanner();
    }
    void TearDown() override
    {
        // The order matters: the window that takes the codes goes first, then any reader still
        // left, and only then the descriptors, so that the line is not pulled from under a running
        // reader.
        main.reset();
        StopBarCodeReader();
        // Port lists set by the tests capture the fixture, so the hook is emptied before the
        // fixture dies.
        setSerialPortListForTest({});
        ::close(master);
        ::close(slave);
        ClientWindowTest::TearDown();
    }

    // The settings a previous run left, then the main window with its start.
    void startMain(const QString &portName, bool use = true)
    {
        // Both values must be stored before the main window is built, because its start reads
        // them.
        storeSetting(QStringLiteral("BCScannerUse"), use ? 1 : 0);
        platform::RegistryKey key;
        ASSERT_TRUE(key.openKey(platform::kRootKey, true));
        key.writeString(QStringLiteral("BCScannerName"), portName);
        main = std::make_unique<TfrmMain>(*session);
        main->show();
        QApplication::setActiveWindow(main.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
    void startListening()
    {
        startMain(port);
        ASSERT_NE(BarCodeReader(), nullptr);
        // Waits up to 5 seconds for the device to be open, so that a test does not scan into a
        // line nobody reads yet.
        ASSERT_TRUE(BarCodeReader()->waitListening(5000)) << BarCodeReader()->lastError().toStdString();
    }
    void scan(const QByteArray &bytes)
    {
        // The bytes go out as given: the caller adds the CR that ends a code. A partial write
        // fails the test.
        ASSERT_EQ(::write(master, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    StatusMessage status() const { return parseStatusHtml(main->statusText()); }

    int master = -1;
    int slave = -1;
    QString port;
    std::unique_ptr<TfrmMain> main;
};

bool waitFor(const std::function<bool()> &done)
{
    // Keeps the event loop running while it waits, which lets the reader's codes arrive in this
    // thread. Gives false after 5 seconds.
    return QTest::qWaitFor(done, 5000);
}

} // namespace

TEST(BarCodes, CleaningAndCuttingTheLine)
{
    // One leading LF is dropped and the rest is cut at the first CR, so "\n\n1" keeps its second
    // LF and "123\r456" loses everything after 123.
    const struct {
        const char *raw, *clean;
    } cleaned[] = {{"4600000000011", "4600000000011"},
                   {"\n123", "123"},
                   {"123\r456", "123"},
                   {"\n", ""},
                   {"\n\n1", "\n1"}};
    for (const auto &c : cleaned)
        EXPECT_EQ(cleanBarCode(QString::fromLatin1(c.raw)), QString::fromLatin1(c.clean)) << c.raw;

    // The framer splits at CR and keeps the tail: "12" waits, "3\r45\r6" completes 123 and 45 and
    // leaves 6. It does not clean: the LF after a CR stays at the head of the next code, hence
    // "\n7".
    BarCodeFramer framer;
    EXPECT_EQ(framer.feed("12"), QList<QByteArray>{});
    EXPECT_EQ(framer.feed("3\r45\r6"), (QList<QByteArray>{"123", "45"}));
    EXPECT_EQ(framer.feed("\r\n"), QList<QByteArray>{"6"});
    EXPECT_EQ(framer.feed("7\r"), QList<QByteArray>{"\n7"});
    // One byte over the limit with no CR empties the buffer, so the following "8\r" gives 8 alone
    // and not a run of x before it.
    EXPECT_EQ(framer.feed(QByteArray(BarCodeFramer::kMaxPending + 1, 'x')), QList<QByteArray>{});
    EXPECT_EQ(framer.feed("8\r"), QList<QByteArray>{"8"}) << "noise without an end is dropped";
}

TEST_F(Scanner, CodesReachTheActiveDocumentEachInOrder)
{
    startListening();
    auto *doc = new DocumentChild;
    main->addChild(doc, false);

    // The steps share one reader and depend on their order: the LF left after 111 precedes 222,
    // and the unnamed last step completes the 55 before it to 555.
    const struct {
        const char *name;
        QByteArray bytes;
        QStringList expected;
    } steps[] = {
        {"a code with CR", "4600000000011\r", {"4600000000011"}},
        {"a code with CR LF", "111\r\n", {"111"}},
        {"the LF left waits for the next code", "222\r\n", {"222"}},
        {"two codes at once", "333\r444\r", {"333", "444"}},
        {"a code in two pieces", "55", {}},
        {"", "5\r", {"555"}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        const QStringList before = doc->codes;
        scan(step.bytes);
        if (step.expected.isEmpty()) {
            // Nothing arriving cannot be waited for, so the test allows 100 ms and checks that the
            // list is unchanged.
            QTest::qWait(100);
            EXPECT_EQ(doc->codes, before);
            continue;
        }
        EXPECT_TRUE(waitFor([&] { return doc->codes.size() >= before.size() + step.expected.size(); }));
        // Compares only what this step added: before "333\r444\r" the list holds three codes, so
        // the wait is for five and the comparison starts at index 3.
        EXPECT_EQ(doc->codes.mid(before.size()), step.expected);
    }
    EXPECT_TRUE(main->statusText().isEmpty() || !status().text.startsWith(QStringLiteral("ШК")));
}

TEST_F(Scanner, TheOpenGoodsCardTakesTheCodeBeforeTheDocument)
{
    startListening();
    auto *doc = new DocumentChild;
    main->addChild(doc, false);
    GoodsCard card;
    {
        // The card takes codes for the life of this scope; once it closes, the next code goes to
        // the document again.
        OpenGoodsCardScope open(&card);
        scan("4600000000028\r");
        EXPECT_TRUE(waitFor([&] { return !card.codes.isEmpty(); }));
    }
    scan("4600000000035\r");
    EXPECT_TRUE(waitFor([&] { return !doc->codes.isEmpty(); }));
    EXPECT_EQ(card.codes, QStringList{QStringLiteral("4600000000028")});
    EXPECT_EQ(doc->codes, QStringList{QStringLiteral("4600000000035")});
}

TEST_F(Scanner, WithAnotherWindowActiveTheStatusBarShowsTheCode)
{
    startListening();
    auto *doc = new DocumentChild;
    main->addChild(doc, false);
    ChildRequest journal;
    journal.kind = ChildKind::Journal;
    // Added last, the journal becomes the active window, so the document is open but must not get
    // the code.
    main->addChild(new TestChild(journal), false);

    // The leading CR ends an empty line. The wait below stops at the first status text, so an
    // empty code shown there would fail the comparison.
    scan("\r\n4600000000042\r");
    EXPECT_TRUE(waitFor([&] { return !main->statusText().isEmpty(); }));
    EXPECT_EQ(status().text, QStringLiteral("ШК: 4600000000042"));
    EXPECT_EQ(status().color, QColor(Qt::black));
    EXPECT_TRUE(doc->codes.isEmpty());
}

TEST_F(Scanner, UnderADialogOrABusyWindowTheStatusBarShowsTheCode)
{
    startListening();
    auto *doc = new DocumentChild;
    main->addChild(doc, false);
    const struct {
        const char *name;
        QByteArray bytes;
        bool dialog, busy;
    } cases[] = {
        {"a question waits for the seller", "4600000000066\r", true, false},
        {"a document is being executed", "4600000000073\r", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without clearing, the second round's wait would end at once on the text of the first.
        main->setStatusText(QString());
        QDialog question(main.get());
        question.setModal(true);
        if (c.dialog)
            question.show();
        main->setEnabled(!c.busy);
        scan(c.bytes);
        EXPECT_TRUE(waitFor([&] { return !main->statusText().isEmpty(); }));
        // chopped(1) removes the closing CR, so the first case expects the prefix and
        // 4600000000066.
        EXPECT_EQ(status().text, QStringLiteral("ШК: ") + QString::fromLatin1(c.bytes.chopped(1)));
        main->setEnabled(true);
    }
    EXPECT_TRUE(doc->codes.isEmpty());
    scan("4600000000080\r");
    EXPECT_TRUE(waitFor([&] { return !doc->codes.isEmpty(); }));
    EXPECT_EQ(doc->codes, QStringList{QStringLiteral("4600000000080")}) << "once free, the window takes codes again";
}

TEST_F(Scanner, AMissingPortSwitchesTheScannerOff)
{
    startMain(QStringLiteral("/dev/velmar-no-such-port"));
    EXPECT_EQ(BarCodeReader(), nullptr);
    // A failed start also clears the setting in memory, so the program goes on as if no scanner
    // were in use.
    EXPECT_FALSE(AppParam.BCScannerUse);
    EXPECT_EQ(status().text, QStringLiteral("Сканер ШК не доступен!"));
    EXPECT_EQ(status().color, QColor(Qt::red));
}

TEST_F(Scanner, ClosingWhileACodeWaitsForTheWindowEndsTheReader)
{
    startListening();
    auto *doc = new DocumentChild;
    main->addChild(doc, false);
    // QPointer turns null when the reader is deleted, so the checks below prove that it is gone
    // and not merely stopped.
    QPointer<TBarCodeThread> reader = BarCodeReader();
    scan("4600000000059\r");
    // The reader has handed the code over and waits; the window goes before taking it.
    QThread::msleep(100);
    // This thread has run no events since the scan, so the code is still undelivered. Destroying
    // the window must release the waiting reader, or both threads would wait for each other.
    main.reset();
    EXPECT_EQ(BarCodeReader(), nullptr);
    EXPECT_TRUE(reader.isNull());
    // A delivery still queued for the destroyed window must do no harm when events run again.
    QCoreApplication::processEvents();

    // Stopping while asleep in the port wait, with nothing pending.
    startListening();
    reader = BarCodeReader();
    main.reset();
    EXPECT_TRUE(reader.isNull());
}

TEST_F(Scanner, TheReaderEndsWhenTheLineGoes)
{
    startListening();
    TBarCodeThread *reader = BarCodeReader();
    ::close(master);
    ::close(slave);
    // TearDown closes both members, so they get fresh descriptors; closing the old numbers twice
    // could hit a file opened since.
    master = ::open("/dev/null", O_WRONLY);
    slave = ::open("/dev/null", O_RDONLY);
    EXPECT_TRUE(reader->wait(5000)) << "the reader must not spin on a line that is gone";
    EXPECT_FALSE(reader->lastError().isEmpty());
}

TEST_F(Scanner, SettingsDialogStoresThePortAndStartsTheReader)
{
    setSerialPortListForTest([this] { return QStringList{QStringLiteral("ttyS0"), port}; });
    startMain(QStringLiteral("ttyS0"), false);
    ASSERT_EQ(BarCodeReader(), nullptr);

    bool seen = false;
    // The dialog blocks runCommand, so the answers are queued beforehand and run inside its event
    // loop. An ASSERT there leaves only the lambda, which is why seen is checked afterwards.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<TfrmBarCodeSetting *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        seen = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Сканер ШК"));
        EXPECT_FALSE(d->chkUseScanner->isChecked());
        EXPECT_FALSE(d->gboScannerSetting->isVisible());
        EXPECT_EQ(d->cboScannerName->count(), 2);
        EXPECT_EQ(d->cboScannerName->currentText(), QStringLiteral("ttyS0"));
        d->chkUseScanner->setChecked(true);
        EXPECT_TRUE(d->gboScannerSetting->isVisible());
        d->cboScannerName->setCurrentIndex(1);
        d->btnOK->click();
    });
    ASSERT_TRUE(ChildRegistry::instance().runCommand(CommandKind::BarCode, *session, main.get()));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(AppParam.BCScannerUse);
    EXPECT_EQ(AppParam.BCScannerType, 0);
    EXPECT_EQ(AppParam.BCScannerName, port);
    ASSERT_NE(BarCodeReader(), nullptr);
    EXPECT_EQ(BarCodeReader()->portName(), port);
    // A zero timeout: the reader must already be listening when the command returns.
    EXPECT_TRUE(BarCodeReader()->waitListening(0));
    EXPECT_EQ(status().text, QStringLiteral("Поток успешно запущен!"));
}

TEST_F(Scanner, APortTheReaderCannotOpenIsReportedWithTheReasonAndCanBeChosenAgain)
{
    const QString missing = QStringLiteral("ttyVELMAR7");
    setSerialPortListForTest([this, missing] { return QStringList{missing, port}; });
    startMain(missing, false);
    // Queues the answer for the next dialog, so it is called before the command. The index is
    // captured by value because the timer fires after this lambda has returned.
    auto choose = [](int index) {
        QTimer::singleShot(0, [index] {
            auto *d = qobject_cast<TfrmBarCodeSetting *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->chkUseScanner->setChecked(true);
            d->cboScannerName->setCurrentIndex(index);
            d->btnOK->click();
        });
    };
    choose(0);
    ChildRegistry::instance().runCommand(CommandKind::BarCode, *session, main.get());
    // Unlike the message at start, this one goes on after the exclamation mark with a reason that
    // names the port.
    EXPECT_TRUE(status().text.startsWith(QStringLiteral("Сканер ШК не доступен! "))) << status().text.toStdString();
    EXPECT_TRUE(status().text.contains(missing)) << status().text.toStdString();
    EXPECT_EQ(status().color, QColor(255, 0, 0));
    EXPECT_TRUE(BarCodeReader() == nullptr || !BarCodeReader()->isRunning());

    // Nothing runs, so another port is started at once instead of after a restart.
    choose(1);
    ChildRegistry::instance().runCommand(CommandKind::BarCode, *session, main.get());
    EXPECT_EQ(status().text, QStringLiteral("Поток успешно запущен!"));
    ASSERT_NE(BarCodeReader(), nullptr);
    EXPECT_TRUE(BarCodeReader()->waitListening(0));
}

TEST_F(Scanner, SettingsDialogWhileTheReaderRunsOrWithoutPorts)
{
    setSerialPortListForTest([this] { return QStringList{port}; });
    startListening();
    TBarCodeThread *running = BarCodeReader();
    auto answer = [](int index) {
        QTimer::singleShot(0, [index] {
            auto *d = qobject_cast<TfrmBarCodeSetting *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->cboScannerName->setCurrentIndex(index);
            d->btnOK->click();
        });
    };
    answer(0);
    ChildRegistry::instance().runCommand(CommandKind::BarCode, *session, main.get());
    // Choosing OK, even with the same port, leaves the same reader object in place and only
    // announces that a restart is needed.
    EXPECT_EQ(BarCodeReader(), running) << "the running reader is kept";
    EXPECT_EQ(status().text, QStringLiteral("Изменения вступят в силу после перезапуска программы!"));
    EXPECT_EQ(status().color, QColor(0, 128, 0));

    // No port to choose: OK stores nothing.
    setSerialPortListForTest([] { return QStringList{}; });
    AppParam.BCScannerUse = false;
    // A copy of all the parameters, so the comparison after OK covers more than the scanner's port
    // name.
    const TAppParam before = AppParam;
    // Index -1 leaves the combo box with no selection, matching the empty port list.
    answer(-1);
    ChildRegistry::instance().runCommand(CommandKind::BarCode, *session, main.get());
    EXPECT_EQ(AppParam, before);
}
