/*
 * Drives the price editor with key presses and mouse clicks and checks that price, percent, sum
 * and rounding follow one another for supplies, sales, returns, write-offs and revaluations. A
 * test fills param, and user where a discount matters, before it calls open; it then works on the
 * fields and takes the outcome from readBack or result. The beep count and the scripted answers
 * are shared by the editors opened within one test, so the tests compare counts or clear the calls
 * between cases.
 */
#include "client/documents/PriceEditor.h"
#include "client/core/Pictures.h"
#include "tests/support/QtPrinters.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace velmar::client;
using velmar::widgets::Button;
using velmar::widgets::TNumericEdit;

namespace {

// The parsed value is dereferenced without a check, so the text must be a valid number. It takes a
// dot as the separator, while the fields show and take a comma.
Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// GoogleTest builds a new fixture for each test, so param, user and beeps start from their
// defaults every time.
class PriceEditor : public ::testing::Test {
protected:
    void SetUp() override { initClientResources(); }

    // A second call in the same test replaces the editor, and references to the former one become
    // invalid. The wait is needed because focus and key events depend on the window being active;
    // it is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    TfrmPriceEditor &open(TDocumType type, const TPriceParam &opened, TGoodsType kind = gtGoods,
                          TActionType action = atAdd)
    {
        editor = std::make_unique<TfrmPriceEditor>(TDocumEditParam{action, kind, type}, opened, user);
        QObject::connect(editor.get(), &TfrmPriceEditor::beeped, [this] { ++beeps; });
        editor->show();
        QApplication::setActiveWindow(editor.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        return *editor;
    }
    // Enters a field as Tab does (its whole text selected) and types; a comma
    // is the keypad's decimal key.
    static void type(TNumericEdit *field, const QString &keys)
    {
        // The focus is dropped first because setting it on a field that already has it sends no
        // focus event. The Tab reason would then select nothing and the keys would be inserted
        // into the old text.
        field->clearFocus();
        field->setFocus(Qt::TabFocusReason);
        for (QChar c : keys) {
            if (c == u',')
                QTest::keyClick(field, Qt::Key_Comma, Qt::KeypadModifier);
            else
                QTest::keyClicks(field, QString(c));
        }
    }
    // Starts from a copy of param, so what the editor does not write keeps the value it was opened
    // with, and param itself stays as the test set it.
    TPriceParam readBack() const
    {
        TPriceParam p = param;
        editor->readBack(p);
        return p;
    }

    TDBParam user;
    TPriceParam param;
    std::unique_ptr<TfrmPriceEditor> editor;
    int beeps = 0;
    // scopedDialogs owns this object; the plain pointer is kept only to queue answers and look at
    // the calls. It must stay declared before scopedDialogs, which is initialized from it. The
    // callback turns a complaint of the script into a test failure.
    velmar::widgets::ScriptedDialogs *dialogs =
        new velmar::widgets::ScriptedDialogs([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
    velmar::widgets::ScopedDialogs scopedDialogs{std::unique_ptr<velmar::widgets::Dialogs>(dialogs)};
};

} // namespace

TEST_F(PriceEditor, SupplyMarkupSumAndRounding)
{
    param.ItemName = QStringLiteral("Чайник");
    param.Amount = 1;
    // In a supply the lot only tells the last price: its retail price of 125 shows in the label.
    param.Retails = {{0, 0, m("90"), m("125")}};
    param.UseRounding = 2;
    TfrmPriceEditor &w = open(dtSupply, param);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Внести в документ"));
    EXPECT_EQ(w.lblItemName->text(), QStringLiteral("Чайник"));
    EXPECT_EQ(w.lblAvailable->text(), QStringLiteral("Последняя цена:"));
    EXPECT_TRUE(w.lblAmount->text().startsWith(QStringLiteral("125,00")))
        << w.lblAmount->text().toStdString();
    EXPECT_TRUE(w.gbRetail->isHidden());
    EXPECT_TRUE(w.lblUseRounding->isVisible());
    EXPECT_EQ(w.lblUseRounding->text(), QStringLiteral("#,50"));
    // The pattern is named beside it, with the mode's description as the hint.
    QLabel *caption = w.findChild<QLabel *>(QStringLiteral("lblRoundingCaption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), QStringLiteral("Округление:"));
    EXPECT_EQ(caption->toolTip(), QStringLiteral("Округление до половины единицы"));

    type(w.edPurch, QStringLiteral("100"));
    EXPECT_EQ(w.edPurch->text(), QStringLiteral("100,00"));
    // The percent is counted on the purchase price: 100 plus 30 percent is 130,00, which mode 2,
    // rounding to halves, leaves as it is.
    type(w.edPercent, QStringLiteral("30"));
    EXPECT_EQ(w.edNewPrice->text(), QStringLiteral("130,00"));
    type(w.edAmount, QStringLiteral("2"));
    EXPECT_EQ(w.edSumm->text(), QStringLiteral("200,00")) << "a supply sums its purchase prices";

    // The calculation also runs backwards: 130,01 over a purchase price of 100 is 30,01 percent.
    // The typed price must stay untouched, or the field would change under the user's hands.
    type(w.edNewPrice, QStringLiteral("130,01"));
    EXPECT_EQ(w.edNewPrice->text(), QStringLiteral("130,01"));
    EXPECT_EQ(w.edPercent->text(), QStringLiteral("30,01"));
    EXPECT_EQ(w.edNewPrice->text(), QStringLiteral("130,01")) << "not rounded while typed";
    // The double click goes from mode 2 to mode 3 and rounds at once. Whole units are reached
    // upwards, so 130,01 becomes 131,00 and not 130,00.
    QTest::mouseDClick(w.lblUseRounding, Qt::LeftButton);
    EXPECT_EQ(w.lblUseRounding->text(), QStringLiteral("#,00"));
    EXPECT_EQ(w.lblUseRounding->toolTip(), QStringLiteral("Округление до единиц"));
    EXPECT_EQ(w.edNewPrice->text(), QStringLiteral("131,00"));

    const TPriceParam p = readBack();
    EXPECT_EQ(p.Purch, m("100"));
    EXPECT_EQ(p.NewPrice, m("131"));
    EXPECT_EQ(p.Diff, m("31"));
    EXPECT_DOUBLE_EQ(p.Amount, 2);
    EXPECT_EQ(p.UseRounding, 3);
}

// A position's price opens as it is, whatever mode was last used; the mode rounds
// only where its label shows (a supply, a sale in discount mode) and then only a
// price changed in the editor. Elsewhere the label is hidden and so is rounding.
TEST_F(PriceEditor, APriceChangesOnlyWhereTheRoundingShows)
{
    // The price has a fraction, so a rounding to whole units applied where it should not be would
    // show.
    const Money lotPrice = m("200.3");
    struct Case {
        const char *name;
        TDocumType type;
        TActionType action;
        Money purch, diff, newPrice; // as the position holds them
        const char *opened;          // the new price shown at opening
        bool rounds;                 // the rounding label shows
    };
    // The difference has another base in each document: over the purchase price in a supply
    // (200.30 - 150 = 50.30), below the lot's price in a sale (200.30 - 190.30 = 10), above it in
    // a revaluation (205.50 - 200.30 = 5.20). The cases with zeros hold no price of their own and
    // open on that of the lot.
    const Case cases[] = {
        {"supply", dtSupply, atEdit, m("150"), m("50.3"), lotPrice, "200,30", true},
        {"sale", dtSale, atAdd, Money(), Money(), Money(), "200,30", false},
        {"discounted sale", dtSale, atEdit, m("150"), m("10"), m("190.3"), "190,30", true},
        {"return", dtReturn, atEdit, lotPrice, Money(), lotPrice, "200,30", false},
        {"revaluation", dtReValuation, atAdd, Money(), Money(), Money(), "200,30", false},
        {"revaluation edited", dtReValuation, atEdit, lotPrice, m("5.2"), m("205.5"), "205,50", false},
    };
    // The discounted sale is about 5 percent below the lot's price, so it lies within this limit.
    user.Discount = 10;
    for (const Case &c : cases) {
        for (int mode = 0; mode < kRoundingModes; ++mode) {
            SCOPED_TRACE(testing::Message() << c.name << ", mode " << mode);
            // Clears what the pass before left, so that a case depends on its own row only.
            param = {};
            param.Amount = 1;
            param.Retails = {{11, 5, m("150"), lotPrice}};
            param.Purch = c.purch;
            param.Diff = c.diff;
            param.NewPrice = c.newPrice;
            param.UseRounding = std::int8_t(mode);
            TfrmPriceEditor &w = open(c.type, param, gtGoods, c.action);
            EXPECT_EQ(w.edNewPrice->text(), QString::fromLatin1(c.opened)) << "opened as it is";
            // An edited revaluation is in discount mode too, although its rounding stays hidden;
            // the mode alone does not decide whether the label shows.
            EXPECT_EQ(w.discountMode(), c.type != dtSupply && !c.diff.isZero())
                << "the lot's own price is no discount";
            EXPECT_EQ(w.lblUseRounding->isVisible(), c.rounds);
            EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("lblRoundingCaption"))->isVisible(), c.rounds);
            EXPECT_EQ(w.lblUseRounding->text(), roundingLabel(mode));

            // Another field changes: the price is rounded only in sight.
            const Money opened = fieldMoney(QString::fromLatin1(c.opened));
            type(w.edAmount, QStringLiteral("2"));
            const Money afterAmount = c.rounds ? roundPrice(opened, mode) : opened;
            EXPECT_EQ(fieldMoney(w.edNewPrice->text()), afterAmount);

            // A double click on the labels changes a mode only where it shows.
            QLabel *label = c.rounds ? w.lblUseRounding : w.lblAvailable;
            if (label->isVisible())
                QTest::mouseDClick(label, Qt::LeftButton);
            const int next = c.rounds ? nextRoundingMode(mode) : mode;
            EXPECT_EQ(w.roundingMode(), next);
            // The second rounding starts from the price already rounded. In mode 2 the amount
            // turns 200,30 into 200,50, and the double click to mode 3 then makes it 201,00.
            const Money shown = c.rounds ? roundPrice(afterAmount, next) : opened;
            EXPECT_EQ(fieldMoney(w.edNewPrice->text()), shown);

            const TPriceParam p = readBack();
            EXPECT_EQ(p.UseRounding, next) << "a hidden mode is handed back as it came";
            // What is handed back depends on the document. A sale at the lot's own price returns
            // zeros for the price and the difference, meaning no discount; a return puts its one
            // price into both Purch and NewPrice. For the discounted sale opened in mode 2, 190,30
            // ends as 191,00 and the difference is 200.30 - 191 = 9.30.
            switch (c.type) {
            case dtSale:
                EXPECT_EQ(p.NewPrice, c.rounds ? shown : Money());
                EXPECT_EQ(p.Diff, c.rounds ? lotPrice - shown : Money());
                break;
            case dtSupply:
                EXPECT_EQ(p.NewPrice, shown);
                EXPECT_EQ(p.Diff, shown - c.purch);
                break;
            case dtReturn:
                EXPECT_EQ(p.NewPrice, shown);
                EXPECT_EQ(p.Purch, shown);
                break;
            default:
                EXPECT_EQ(p.NewPrice, shown);
                EXPECT_EQ(p.Diff, shown - lotPrice);
                break;
            }
            editor.reset();
        }
    }
}

// Enter in a supply or a return with a price of 0,00 asks first, No being the
// answer Enter gives; No leaves the editor open on the price that is missing.
TEST_F(PriceEditor, AZeroPriceIsTakenOnlyWhenConfirmed)
{
    const QString one = QStringLiteral("\rВнести позицию с нулевой ценой?");
    struct Case {
        const char *name;
        TDocumType type;
        TGoodsType kind;
        const char *purch, *newPrice;
        QString question; // empty: none asked
        const char *focus;
    };
    // The question names the prices that are missing, and the focus goes to the first of them. A
    // service has no purchase price, so only its retail price is asked about; a return looks at
    // its new price alone, so a zero purchase price with 12 asks nothing.
    const Case cases[] = {
        {"supply, both", dtSupply, gtGoods, "0", "0",
         QStringLiteral("Закупочная и розничная цены равны 0,00.\rВнести позицию с нулевыми ценами?"),
         "edPurch"},
        {"supply, retail", dtSupply, gtGoods, "10", "0", QStringLiteral("Розничная цена равна 0,00.") + one,
         "edNewPrice"},
        {"supply, purchase", dtSupply, gtGoods, "0", "15",
         QStringLiteral("Закупочная цена равна 0,00.") + one, "edPurch"},
        {"supply, service", dtSupply, gtService, "0", "0", QStringLiteral("Розничная цена равна 0,00.") + one,
         "edNewPrice"},
        {"supply, priced", dtSupply, gtGoods, "10", "15", QString(), nullptr},
        {"return", dtReturn, gtGoods, "0", "0", QStringLiteral("Цена возврата равна 0,00.") + one,
         "edNewPrice"},
        {"return, priced", dtReturn, gtGoods, "0", "12", QString(), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->clear();
        param = {};
        param.Amount = 1;
        param.Purch = m(c.purch);
        param.NewPrice = m(c.newPrice);
        TfrmPriceEditor &w = open(c.type, param, c.kind);
        // The amount of a service is disabled in a supply and cannot take the focus, so Enter is
        // pressed in the price field there.
        QWidget *first = c.kind == gtService ? static_cast<QWidget *>(w.edNewPrice) : w.edAmount;
        first->setFocus();
        if (!c.question.isEmpty())
            dialogs->answerMessage(Button::No);
        // The question comes up while this call runs, which is why the answer had to be queued
        // before it.
        QTest::keyClick(first, Qt::Key_Return);
        if (c.question.isEmpty()) {
            EXPECT_EQ(w.result(), QDialog::Accepted);
            EXPECT_TRUE(dialogs->calls().empty());
            editor.reset();
            continue;
        }
        ASSERT_EQ(dialogs->calls().size(), 1U);
        EXPECT_EQ(dialogs->calls()[0].caption, QStringLiteral("Нулевая цена"));
        EXPECT_EQ(dialogs->calls()[0].text, c.question);
        EXPECT_EQ(dialogs->calls()[0].defaultButton, Button::No);
        EXPECT_TRUE(w.isVisible()) << "No keeps the editor open";
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus));

        // Enter is now pressed in the price field that got the focus. It asks again, and Yes
        // accepts the document with the zero price unchanged.
        dialogs->answerMessage(Button::Yes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(readBack().NewPrice, m(c.newPrice));
        editor.reset();
    }
}

TEST_F(PriceEditor, TabbingIntoTheNewPriceAndTypingFiveGivesFive)
{
    param.Amount = 1;
    param.NewPrice = m("12.34");
    TfrmPriceEditor &w = open(dtReturn, param);
    EXPECT_TRUE(w.gbPurch->isHidden());
    EXPECT_TRUE(w.gbRetail->isHidden());
    EXPECT_TRUE(w.gbPercent->isHidden());
    // With the groups between them hidden, one Tab leads from the amount to the new price. The
    // whole text is selected on arrival, so 5 replaces 12,34 instead of being put in front of it.
    w.edAmount->setFocus();
    QTest::keyClick(w.edAmount, Qt::Key_Tab);
    ASSERT_TRUE(w.edNewPrice->hasFocus());
    QTest::keyClicks(w.edNewPrice, QStringLiteral("5"));
    EXPECT_EQ(w.edNewPrice->text(), QStringLiteral("5,00"));
    EXPECT_EQ(w.edSumm->text(), QStringLiteral("5,00"));
    const TPriceParam p = readBack();
    EXPECT_EQ(p.Purch, m("5"));
    EXPECT_EQ(p.NewPrice, m("5"));
}

TEST_F(PriceEditor, SaleDiscountDownToTheUsersLimit)
{
    user.Discount = 10;
    user.ViewPurch = true;
    param.Amount = 1;
    // The last three values of a lot are its amount, purchase price and retail price: for the
    // first lot 3 shows in lblAmount, 150,00 in the hint and 200,00 in the sum.
    param.Retails = {{11, 3, m("150"), m("200")}, {12, 5, m("160"), m("210")}};
    TfrmPriceEditor &w = open(dtSale, param);
    EXPECT_TRUE(w.gbNewPrice->isHidden());
    EXPECT_TRUE(w.gbPurch->isHidden());
    EXPECT_EQ(w.lblAmount->text(), QStringLiteral("3"));
    EXPECT_EQ(w.edSumm->text(), QStringLiteral("200,00"));
    ASSERT_TRUE(w.imgDiscount->isVisible());

    QTest::mouseClick(w.imgDiscount, Qt::LeftButton);
    EXPECT_TRUE(w.discountMode());
    EXPECT_TRUE(w.gbNewPrice->isVisible());
    EXPECT_TRUE(w.gbPercent->isVisible());
    EXPECT_FALSE(w.imgDiscount->isVisible());
    EXPECT_TRUE(w.imgAttach->isVisible());
    EXPECT_EQ(w.imgAttach->toolTip(), QStringLiteral("Закуп: 150,00"));
    // The window is as wide as the groups listed here plus 8, so opening the discount must also
    // widen it. The group gbPurch, hidden from the start, takes no room.
    EXPECT_EQ(w.width(), 8 + w.gbAmount->width() + w.gbRetail->width() + w.gbPercent->width() +
                             w.gbNewPrice->width() + w.gbSumm->width());

    // A limit of 10 percent on 200 allows prices down to 180. Eleven percent gives 178,00, so OK
    // beeps, puts the lot's price back and stays open. The price 179,99 is refused in the same
    // way, while exactly 180 is accepted.
    type(w.edPercent, QStringLiteral("11"));
    EXPECT_EQ(w.edNewPrice->text(), QStringLiteral("178,00"));
    // Taken after typing, so that only the beep of the OK button is counted.
    int before = beeps;
    w.btnOK->click();
    EXPECT_TRUE(w.isVisible()) << "a price below the limit keeps the editor open";
    EXPECT_EQ(w.edNewPrice->text(), QStringLiteral("200,00"));
    EXPECT_EQ(beeps, before + 1);

    type(w.edNewPrice, QStringLiteral("179,99"));
    before = beeps;
    w.btnOK->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.edNewPrice->text(), QStringLiteral("200,00"));
    EXPECT_EQ(beeps, before + 1);

    type(w.edNewPrice, QStringLiteral("180"));
    EXPECT_EQ(w.edPercent->text(), QStringLiteral("10,00"));
    w.btnOK->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const TPriceParam p = readBack();
    EXPECT_EQ(p.CurrRetail, 0);
    EXPECT_EQ(p.Purch, m("150"));
    EXPECT_EQ(p.NewPrice, m("180"));
    EXPECT_EQ(p.Diff, m("20"));
}

TEST_F(PriceEditor, SaleWithoutTheRightOrDiscountShowsTheLotsPrice)
{
    param.Amount = 1;
    param.Retails = {{11, 3, m("150"), m("200")}, {12, 5, m("160"), m("210")}};
    TfrmPriceEditor &w = open(dtSale, param);
    EXPECT_FALSE(w.imgDiscount->isVisible());
    ASSERT_TRUE(w.edAmount->hasFocus());
    QTest::keyClicks(w.edAmount, QStringLiteral("2"));
    EXPECT_EQ(w.edAmount->text(), QStringLiteral("2,000")) << "the amount is typed over at once";
    // The sum follows both the amount and the lot: 2 x 200 = 400, and 2 x 210 = 420 once the
    // second lot is chosen. Choosing a lot also gives the focus back to the amount, so that Enter
    // can follow.
    EXPECT_EQ(w.edSumm->text(), QStringLiteral("400,00"));
    w.cboRetail->setCurrentIndex(1);
    EXPECT_EQ(w.lblAmount->text(), QStringLiteral("5"));
    EXPECT_EQ(w.edSumm->text(), QStringLiteral("420,00"));
    ASSERT_TRUE(w.edAmount->hasFocus());
    QTest::keyClick(w.edAmount, Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted) << "Enter in a field is OK";
    const TPriceParam p = readBack();
    // CurrRetail is the position in Retails, counted from 0, and not the number 12 the lot
    // carries.
    EXPECT_EQ(p.CurrRetail, 1);
    EXPECT_EQ(p.Purch, m("160"));
    EXPECT_EQ(p.NewPrice, Money());
    EXPECT_EQ(p.Diff, Money());
}

TEST_F(PriceEditor, EditingADiscountedSaleKeepsItsPrice)
{
    user.Discount = 15;
    param.Amount = 2;
    // The two lots differ in price so that a wrong choice shows: 20 off the second lot's 200 is
    // the expected 10 percent, while 180 would lie above the first lot's 150.
    param.Retails = {{11, 3, m("150"), m("150")}, {12, 5, m("160"), m("200")}};
    param.CurrRetail = 1;
    param.NewPrice = m("180");
    param.Diff = m("20");
    TfrmPriceEditor &w = open(dtSale, param, gtGoods, atEdit);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Редактировать запись"));
    EXPECT_TRUE(w.discountMode());
    EXPECT_EQ(w.cboRetail->currentIndex(), 1);
    EXPECT_EQ(w.edNewPrice->text(), QStringLiteral("180,00"));
    EXPECT_EQ(w.edPercent->text(), QStringLiteral("10,00"));
    EXPECT_EQ(w.edSumm->text(), QStringLiteral("360,00"));
}

TEST_F(PriceEditor, WriteOffCutsTheAmountToTheLot)
{
    param.Amount = 1;
    param.Retails = {{21, 2.5, m("80"), m("100")}};
    TfrmPriceEditor &w = open(dtWriteOff, param);
    EXPECT_TRUE(w.gbNewPrice->isHidden());
    // Only 2.5 are in the lot, so 5 is cut to 2,500 with a beep and the sum is 2.5 x 100 = 250.
    // The button would go to 3,500 and is cut back with a second beep.
    type(w.edAmount, QStringLiteral("5"));
    EXPECT_EQ(w.edAmount->text(), QStringLiteral("2,500"));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(w.edSumm->text(), QStringLiteral("250,00"));
    w.btnAmountInc->click();
    EXPECT_EQ(w.edAmount->text(), QStringLiteral("2,500"));
    EXPECT_EQ(beeps, 2);
}

TEST_F(PriceEditor, AWeighedItemOpensWithItsWeight)
{
    param.Amount = 0.735;
    param.Retails = {{31, 10, m("150"), m("200")}};
    TfrmPriceEditor &w = open(dtSale, param);
    EXPECT_EQ(w.edAmount->text(), QStringLiteral("0,735"));
    // The weight is not brought to a whole number: 0.735 x 200 = 147,00. The button adds one whole
    // unit and keeps the fraction.
    EXPECT_EQ(w.edSumm->text(), QStringLiteral("147,00"));
    w.btnAmountInc->click();
    EXPECT_EQ(w.edAmount->text(), QStringLiteral("1,735"));
}

TEST_F(PriceEditor, AServiceInASupplyHasNoPurchaseAndAFixedAmount)
{
    param.Amount = 1;
    TfrmPriceEditor &w = open(dtSupply, param, gtService);
    EXPECT_TRUE(w.gbPurch->isHidden());
    EXPECT_TRUE(w.gbPercent->isHidden());
    EXPECT_FALSE(w.edAmount->isEnabled());
    EXPECT_FALSE(w.btnAmountInc->isEnabled());
    EXPECT_TRUE(w.edNewPrice->hasFocus());
}

TEST_F(PriceEditor, CancelReturnsCancelAndTheFieldsComeBackAllTheSame)
{
    TPriceParam p;
    p.Amount = 3;
    p.NewPrice = m("7");
    // Modal does not return until the dialog closes, so the steps that close it are queued
    // beforehand and run from the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto *w = qobject_cast<TfrmPriceEditor *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->edAmount->setNumberText(QStringLiteral("0"));
        w->btnCancel->click();
    });
    // Cancel is told by the return value only; p is filled from the fields even then, which is how
    // the amount 0 comes back as 1. A caller must look at the result before it uses p.
    EXPECT_EQ(TfrmPriceEditor::Modal({atAdd, gtGoods, dtReturn}, p), QDialog::Rejected);
    EXPECT_DOUBLE_EQ(p.Amount, 1) << "an amount not above 0 comes back as 1";
    EXPECT_EQ(p.NewPrice, m("7"));
}
