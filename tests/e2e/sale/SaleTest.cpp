// A sale from the seller's sign-in to its execution, by keyboard and scanner,
// on the demo shop.
#include "client/ClientWindows.h"
#include "client/core/Main.h"
#include "client/documents/Goods.h"
#include "client/documents/PriceEditor.h"
#include "store/tool/Seeds.h"
#include "tests/e2e/signin/SignInFixture.h"
#include "widgets/DataGrid.h"
#include "widgets/ListModel.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace velmar;
using namespace velmar::client;
using namespace velmar::test;
using widgets::Button;

namespace {

// Carries one sale through the real client windows: SetUp seeds the shop and stores the
// connection, the test signs in, opens a sale, scans an item and executes the document, and look()
// then reads the outcome from the database. The main window is left to the test, because it is
// built only after the sign-in has been accepted.
class Sale : public SignInTest {
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        // The seeding uses a connection of its own, which closes when SetUp returns.
        auto db = connectTo(path, sysdbaParams(QStringLiteral("UTF8")));
        storedb::seedDemo(*db, QDate::currentDate());
        // look() reads over this connection and not the client's, so the final checks see what the
        // client has committed and not what its windows hold.
        admin = connectTo(path, sysdbaParams(QStringLiteral("UTF8")));
        // The real windows are registered here, which is why the test can cast the opened child to
        // TfrmGoods.
        registerClientWindows();
        // The test types only a login and a password, so the host, port and path have to be in the
        // settings before the sign-in window is used.
        storeConnection();
        splash = std::make_unique<TfrmSplash>();
    }
    void TearDown() override
    {
        // The main window goes first because its SplashForm is a plain pointer to the window that
        // splash owns.
        main.reset();
        splash.reset();
        admin.reset();
        SignInTest::TearDown();
    }
    db::ResultSet look(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params = {})
    {
        return run(*admin, sql, params);
    }

    std::unique_ptr<db::Database> admin;
    std::unique_ptr<TfrmSplash> splash;
    std::unique_ptr<TfrmMain> main;
};

TEST_F(Sale, TheDemoSellerScansAnItemAndExecutesTheSale)
{
    // An item of the demo shop with a barcode of its own and stock to sell.
    const auto items = look(QStringLiteral(
        "select first 1 g.FID, g.FBARCODE from TGOODS g "
        "where g.FTYPE = 0 and g.FSTATE = 0 and g.FBARCODE is not null and g.FBARCODE <> '' "
        "and (select count(*) from TGOODS o where o.FBARCODE = g.FBARCODE) = 1 "
        "and exists (select 1 from TSTORE s where s.FGOODSID = g.FID and s.FAMOUNT >= 2) order by g.FID"));
    // The query returns one row at most, so this fails only when no item qualifies. A barcode
    // shared by two items would leave it open which one the scan should find.
    ASSERT_EQ(items.rows.size(), 1U);
    const int goodsId = items.rows[0][0].toInt();
    const QString barcode = items.rows[0][1].toString();
    // The first lot listed is the one the editor is expected to pick, and its amount is the
    // baseline for the last check.
    const auto lots = look(QStringLiteral("select first 1 VID, VAMOUNT from PSTORE_GETRETAIL(1, :G)"),
                           {{QStringLiteral("G"), goodsId}});
    ASSERT_EQ(lots.rows.size(), 1U);
    const qint64 lot = lots.rows[0][0].toInt64();
    const double before = lots.rows[0][1].toDouble();

    splash->show();
    splash->edLogin->setText(QString::fromLatin1(storedb::kDemoSellerLogin));
    splash->edPass->setText(QString::fromLatin1(storedb::kDemoSellerPassword));
    splash->imgStartButtonClick();
    ASSERT_EQ(splash->result(), QDialog::Accepted);
    // Answers are queued ahead, since the message comes up inside startSession() and nothing could
    // answer it from here.
    dialogs->answerMessage(Button::Ok); // no print forms beside the test program
    main = std::make_unique<TfrmMain>(*session);
    main->SplashForm = splash.get();
    ASSERT_TRUE(main->startSession());
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));

    QTest::keyClick(main.get(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(main->childWindows().size(), 1);
    auto *sale = qobject_cast<TfrmGoods *>(main->childWindows().first());
    ASSERT_NE(sale, nullptr);
    ASSERT_EQ(sale->DocumParam().DocumType, dtSale);
    ASSERT_EQ(sale->DocumParam().DocumState, dsSaved);

    // The scanner's code reaches the active document; the editor opens on the first lot.
    bool editorOpened = false;
    // The timer has to be armed before GetBarCode(), which returns only after the modal editor has
    // closed. The callback runs in the editor's own event loop; if another widget or none is modal
    // by then, editorOpened stays false and the check below fails.
    QTimer::singleShot(50, [&] {
        auto *editor = qobject_cast<TfrmPriceEditor *>(QApplication::activeModalWidget());
        if (!editor)
            return;
        editorOpened = true;
        QTest::keyClick(editor, Qt::Key_Return); // OK is the default button
    });
    main->GetBarCode(barcode);
    ASSERT_TRUE(editorOpened);
    ASSERT_EQ(sale->cdsDocum->rowCount(), 1);
    EXPECT_EQ(sale->cdsDocum->value(0, QStringLiteral("VGOODSID")).toInt(), goodsId);
    EXPECT_EQ(sale->cdsDocum->value(0, QStringLiteral("VSTOREID")).toInt64(), lot);

    // A buyer chosen from the keyboard, then Ctrl+Enter and Yes.
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    // Index -1 means that no buyer is chosen, and one press of Down then moves to the first entry.
    // A buyer already filled in is kept.
    if (sale->cboPerson->currentIndex() < 0) {
        sale->cboPerson->setFocus();
        QTest::keyClick(sale->cboPerson, Qt::Key_Down);
        ASSERT_GE(sale->cboPerson->currentIndex(), 0);
    }
    dialogs->answerMessage(Button::Yes);
    sale->grdDocum->view()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), sale->grdDocum->view());
    // The key goes to the grid's view, which has just been checked to hold the focus.
    QTest::keyClick(sale->grdDocum->view(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(sale->DocumParam().DocumState, dsApproved);

    const auto title = look(QStringLiteral("select FSTATE, FTYPE from TDOCUMTITLES where FID = :ID"),
                            {{QStringLiteral("ID"), sale->DocumParam().DocumID}});
    ASSERT_EQ(title.rows.size(), 1U);
    EXPECT_EQ(title.rows[0][0].toInt(), 2) << "executed";
    EXPECT_EQ(title.rows[0][1].toInt(), 1) << "a sale";
    const auto after = look(QStringLiteral("select FAMOUNT from TSTORE where FID = :ID"), {{QStringLiteral("ID"), lot}});
    ASSERT_EQ(after.rows.size(), 1U);
    // The editor was accepted with its amount untouched, so exactly one unit leaves the lot: 5
    // before would be 4 now.
    EXPECT_DOUBLE_EQ(after.rows[0][0].toDouble(), before - 1);
}

} // namespace
