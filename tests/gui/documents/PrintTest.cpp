// Printing from the document window: the stops before a print, what a print hands the template,
// stickers by amount, contracts, the default print form, and every form of the shop's templates.
#include "client/core/Notify.h"
#include "client/reports/Blanks.h"
#include "store/shared/StoreCodes.h"
#include "tests/gui/documents/DocumentFixture.h"
#include "tests/gui/reports/ShownReports.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>

using namespace velmar;
using namespace velmar::client;
using namespace velmar::test;
using widgets::Button;
using Kind = widgets::ScriptedDialogs::Kind;

namespace {

// Decodes the UTF-8 Cyrillic literals used for test data and expected texts, so comparisons are
// made between whole QStrings.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A template that shows what a print handed it: the variables (with marks for those never set),
// the rows of "frxDBDocum", the partner and the logo's place.
const char *const kProbe = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.1">
  <Variables>
    <item Name="DocumID" Value="0"/>
    <item Name="DocumDate" Value="'-'"/>
    <item Name="DocumComment" Value="'нет'"/>
    <item Name="SummStr" Value="'нет'"/>
  </Variables>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="ReportTitle1" Left="0" Top="16" Width="718" Height="120">
      <TfrxPictureView Name="MyLogo" Left="0" Top="0" Width="200" Height="56"/>
      <TfrxMemoView Name="Vars" Left="0" Top="60" Width="718" Height="20" Text="ID=[DocumID];DATE=[DocumDate];COMMENT=[DocumComment];SUMM=[SummStr]"/>
      <TfrxMemoView Name="Partner" Left="0" Top="80" Width="718" Height="20" Text="PARTNER=[frxDBPartner.&#34;VSHORTNAME&#34;];ORG=[frxDBMyOrg.&#34;VSHORTNAME&#34;]"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Left="0" Top="160" Width="718" Height="20" DataSet="frxDBDocum" DataSetName="frxDBDocum" RowCount="0">
      <TfrxMemoView Name="Row" Left="0" Top="0" Width="718" Height="20" Text="ROW=[frxDBDocum.&#34;VGOODSNAME&#34;]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)";

// Only the two names and the INN differ between cards. Address, head and bank details are the same
// for all of them, so a test can tell one party from another only by its name or INN.
storedb::PersonCard fullCard(const char *shortName, const char *fullName, const char *inn)
{
    storedb::PersonCard c;
    c.shortName = s(shortName);
    c.fullName = s(fullName);
    c.actualAddr = s("г. Тверь, ул. Советская, 1");
    c.legalAddr = s("г. Тверь, ул. Советская, 1, оф. 2");
    c.phone = s("+7 4822 000000");
    c.bossPos = s("директора");
    c.bossFace = s("Петров П. П.");
    c.bossBasis = s("Устава");
    c.bankName = s("ПАО Банк");
    c.bankBik = s("042809679");
    c.bankRas = s("40702810000000000001");
    c.bankCor = s("30101810700000000679");
    c.inn = s(inn);
    c.kpp = s("695001001");
    return c;
}

// The tests share one path: SetUp() prepares a private reports folder, a catalogue and three
// parties. A test opens a window, picks a form with choose(), triggers print(), then reads titles,
// shown, pictures, frame.status or dialogs. Templates are copied to a temporary folder because
// some tests rename or delete them.
class Printing : public DocumentTest, protected ShownReports {
protected:
    // Set in the constructor so that the login is already in place when SetUp() runs.
    Printing() { login = QStringLiteral("W_DOCPRINT"); }
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // VELMAR_SOURCE_DIR has to name the source tree. With it unset the path becomes
        // "/Reports", and a folder that does not exist lists no names, so the loop would copy
        // nothing without failing.
        const QDir source(qEnvironmentVariable("VELMAR_SOURCE_DIR") + QStringLiteral("/Reports"));
        for (const QString &name : source.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(name), folder.filePath(name))) << name.toStdString();
        // The probe sits beside the real templates under its own name and is reached only through
        // the catalogue that probeEveryKind() sets. It is closed before use so that its bytes are
        // on disk when a print reads it.
        QFile probe(folder.filePath(QStringLiteral("probe.fr3")));
        ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
        probe.write(kProbe);
        probe.close();
        // QTemporaryDir::path() ends without a separator, so one is added here.
        setReportsFolder(folder.path() + QLatin1Char('/'));
        LoadBlanks();
        ASSERT_FALSE(Blanks().isEmpty());
        // The ids are kept for the tests to pass as counterparties. The short names given here are
        // what the tests later look for on the printed pages.
        fill([this](storedb::StoreCalls &calls) {
            shopOrg = calls.addPerson(storedb::kMyOrg, fullCard("Лавка", "ООО «Лавка у дома»", "6901000001"));
            client = calls.addPerson(storedb::kBuyers, fullCard("Ромашка", "ООО «Ромашка»", "6902000002"));
            provider = calls.addPerson(storedb::kSuppliers, fullCard("Оптторг", "АО «Оптторг»", "6903000003"));
        });
        // Labels draw the barcode: it must be a valid EAN-13.
        sysdba(QStringLiteral("update TGOODS set FBARCODE = :B where FID = :G"),
               {{QStringLiteral("B"), kBarcode}, {QStringLiteral("G"), goods}});
        // Makes the new card the shop's own organisation; the probe is expected to print it as
        // ORG=Лавка.
        AppParam.DefMyOrg = shopOrg;
        session->DBParam.GiveNonCash = true;
    }
    void TearDown() override
    {
        // The window was built on the session, so it goes before the base class tears down. The
        // catalogue and the reports folder are set through free functions and would otherwise
        // carry over into the next test.
        window.reset();
        setBlanks({});
        setReportsFolder(QString());
        DocumentTest::TearDown();
    }

    // Blanks() with the probe in place of each kind's forms.
    void probeEveryKind()
    {
        // One entry per kind, so blankOf() has exactly one match: btSupply is at 0, btSale at 1,
        // and so on to btDocumContract at 7. The only caller does this before it opens a window.
        QVector<TBlank> blanks;
        for (const TBlankTypes t : {btSupply, btSale, btCheck, btLabel, btSticker, btNonCash, btYearContract,
                                    btDocumContract})
            blanks.append({QStringLiteral("probe %1").arg(int(t)), QStringLiteral("probe.fr3"), t});
        setBlanks(blanks);
    }
    // Selects the print form of the catalogue position.
    void choose(int blankIndex)
    {
        // Items are found by their data, the index in Blanks(), not by their row in the list. A
        // failed ASSERT leaves only this helper: the test goes on with whatever form was selected
        // before.
        const int i = window->cboPrint->findData(blankIndex);
        ASSERT_GE(i, 0) << "form " << blankIndex << " is not offered";
        window->cboPrint->setCurrentIndex(i);
    }
    // Returns the index of the first form of that kind, so when the catalogue has several, the
    // earliest is used; -1 when there is none.
    int blankOf(TBlankTypes type) const
    {
        for (int i = 0; i < Blanks().size(); ++i) {
            if (Blanks()[i].BlankType == type)
                return i;
        }
        return -1;
    }
    // Goes through the action as a click would. A disabled action ignores trigger(), which would
    // show up as a print that left no title.
    void print() { window->acPrint->trigger(); }
    // Every row has the same goods id, barcode and price of 75. Only the name and amount vary, so
    // tests count labels by name.
    void addLabel(const QString &name, double amount)
    {
        window->cdsPrint->append({{QStringLiteral("VGOODSID"), goods},
                                  {QStringLiteral("VGOODSNAME"), name},
                                  {QStringLiteral("VBARCODE"), kBarcode},
                                  {QStringLiteral("VAMOUNT"), amount},
                                  {QStringLiteral("VRETAIL"), db::Money::fromWhole(75)}});
    }
    // Counts texts equal to the whole string, so a name inside a longer line is not counted.
    // showsPart() is the one that accepts a match inside a text.
    int shownCount(const QString &text) const { return int(shown.count(text)); }
    bool showsPart(const QString &part) const
    {
        for (const QString &t : shown) {
            if (t.contains(part))
                return true;
        }
        return false;
    }
    void openLabels()
    {
        // The new window is built before the assignment destroys the old one, so both exist for a
        // moment. A label list has no counterparty, hence the -1 below.
        window = std::make_unique<TfrmGoods>(*session);
        TDocumParam p;
        p.DocumType = dtPrintLabel;
        p.PersonID = -1;
        p.DocumDate = QDate::currentDate();
        window->SetDocumParam(p);
    }
    QStringList formTexts() const
    {
        QStringList t;
        for (int i = 0; i < window->cboPrint->count(); ++i)
            t << window->cboPrint->itemText(i);
        return t;
    }

    // The last digit is the EAN-13 check digit: 4 from the odd places plus 3 × (6 + 1) from the
    // even ones gives 25, and 5 brings it up to 30.
    const QString kBarcode = QStringLiteral("4600000000015");
    QTemporaryDir folder;
    // Filled by SetUp(). Tests also pass a literal 0 to open() to mean that no counterparty is
    // chosen.
    int shopOrg = 0, client = 0, provider = 0;
};

// The second case lacks both the counterparty and the template, yet only the counterparty is
// expected in the status. That is what proves the order: the file is looked for after the fields
// are checked.
TEST_F(Printing, EachStopSaysWhyBeforeAnyTemplateIsLookedFor)
{
    const QString salePath = folder.filePath(s("Накладная_расходная.fr3"));
    const struct {
        const char *what;
        bool person, form, templateThere;
        QString status;
        bool red;
    } cases[] = {
        {"no form", true, false, true, s("Укажите форму печати документа"), false},
        {"no counterparty, template gone too", false, true, false, s("Укажите контрагента"), false},
        {"template gone", true, true, false, s("Бланк не найден: ") + QDir::toNativeSeparators(salePath), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a message left by the previous case could pass for this one's.
        frame.status.clear();
        open(dtSale, dsNew, c.person ? client : 0, 0);
        // The file goes away after the window is open, so it is the print itself that must notice
        // the loss.
        if (!c.templateThere)
            QFile::rename(salePath, salePath + QStringLiteral(".away"));
        if (c.form)
            choose(blankOf(btSale));
        else
            window->cboPrint->setCurrentIndex(-1);
        print();
        // Closes either list if the print left it dropped down; on a closed list the call does
        // nothing.
        window->cboPrint->hidePopup();
        window->cboPerson->hidePopup();
        EXPECT_EQ(frame.message(), c.status);
        // Windows colour values keep red in the lowest byte, so 255 is pure red and 0 is black.
        EXPECT_EQ(parseStatusHtml(frame.status).color, windowsColor(c.red ? 255 : 0));
        EXPECT_TRUE(titles.isEmpty()) << "nothing is shown";
        // Restored inside the loop so that each case starts with the template present. The print
        // after the loop relies on it too, and reuses the last case's window and its chosen form.
        if (!c.templateThere)
            QFile::rename(salePath + QStringLiteral(".away"), salePath);
    }
    // The file back in its place is found at the next print.
    print();
    // The title is the template's file name without its extension. Exactly one entry also confirms
    // that none of the three stops showed a report.
    EXPECT_EQ(titles, QStringList{s("Накладная_расходная")});
}

// The probe's own defaults tell a variable that was set from one left alone. For both contract
// kinds COMMENT=нет is expected although the document has a comment, so the print must not pass it
// on.
TEST_F(Printing, VariablesFollowTheFormKind)
{
    probeEveryKind();
    // A yearly contract the buyer already has this year: its number and date are printed. New
    // contracts are numbered far from the documents.
    sysdba(QStringLiteral("insert into TCONTRACT (FID, FTYPE, FPERSONID, FDOCID, FYEAR, FDATE) "
                          "values (777, 0, :P, null, :Y, :D)"),
           {{QStringLiteral("P"), client},
            {QStringLiteral("Y"), QDate::currentDate().year()},
            {QStringLiteral("D"), QDate(QDate::currentDate().year(), 1, 1)}});
    sysdba(QStringLiteral("alter sequence GEN_TCONTRACT restart with 900"));
    // The apostrophes matter: string values of template variables are written in single quotes,
    // and the comment has to come through them unchanged.
    const QString comment = s("Заказ 'срочный' от Иванова");
    // The position added below is 2 at a retail price of 75, which makes 150.
    const QString words = SummInWords(-1, db::Money::fromWhole(150));
    // Lies years back so that a printed date shows its source: 15.06.2020 is the document's, 1
    // January of this year the yearly contract's, and today's a new contract's.
    const QDate documDate(2020, 6, 15);
    const QString yearStart = QDate(QDate::currentDate().year(), 1, 1).toString(QStringLiteral("dd.MM.yyyy"));
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));

    // Fills the parameters by hand because these cases need a chosen date and comment. Each call
    // makes a new window, so every case prints a document of its own.
    const auto openSale = [&](int settlement) {
        window = std::make_unique<TfrmGoods>(*session);
        TDocumParam p;
        p.DocumType = dtSale;
        p.DocumState = dsNew;
        p.PersonID = client;
        p.DocumDate = documDate;
        p.DocumComment = comment;
        p.SettlementType = std::int8_t(settlement);
        window->SetDocumParam(p);
        addPosition(2, db::Money::fromWhole(50), db::Money::fromWhole(75));
    };
    const struct {
        TBlankTypes form;
        int settlement;
        const char *id; // "doc" for the document's number, "new" for a new contract's
        QString date, comment, summ;
        int pictures;
    } cases[] = {
        {btSale, 0, "doc", documDate.toString(QStringLiteral("dd.MM.yyyy")), comment, words, 0},
        {btCheck, 0, "doc", documDate.toString(QStringLiteral("dd.MM.yyyy")), comment, words, 1},
        {btNonCash, 2, "doc", documDate.toString(QStringLiteral("dd.MM.yyyy")), comment, words, 0},
        {btYearContract, 2, "777", yearStart, s("нет"), words, 0},
        {btDocumContract, 2, "new", today, s("нет"), words, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.form));
        openSale(c.settlement);
        choose(blankOf(c.form));
        print();
        ASSERT_FALSE(titles.isEmpty());
        // Cleared so that the check above speaks for the next case's print alone.
        titles.clear();
        // Worked out after the print, because the contract row for "new" is made by printing. The
        // yearly contract inserted above cannot be taken for it: its type is 0 and its FDOCID is
        // null.
        QString id = QString::fromLatin1(c.id);
        if (id == QLatin1String("doc"))
            id = QString::number(window->DocumParam().DocumID);
        else if (id == QLatin1String("new"))
            id = QString::number(storedInt(QStringLiteral("select FID from TCONTRACT where FDOCID = :ID and FTYPE = 1")));
        // The four values are substituted in a single arg() call, so a percent sign inside one of
        // them would not be taken for a placeholder.
        const QString vars = QStringLiteral("ID=%1;DATE=%2;COMMENT=%3;SUMM=%4").arg(id, c.date, c.comment, c.summ);
        EXPECT_TRUE(shows(vars)) << vars.toStdString() << "\n" << pages();
        EXPECT_TRUE(shows(s("PARTNER=Ромашка;ORG=Лавка"))) << pages();
        EXPECT_EQ(shownCount(s("ROW=Молоко")), 1);
        EXPECT_EQ(pictures, c.pictures) << "the logo goes on check forms only";
    }
    // The price-label list sets no variables.
    openLabels();
    addLabel(s("Молоко"), 1);
    choose(blankOf(btLabel));
    print();
    EXPECT_TRUE(shows(s("ID=0;DATE=-;COMMENT=нет;SUMM=нет"))) << pages();
    EXPECT_TRUE(dialogs->calls().empty()) << messageTexts().toStdString();
}

// An executed document has its counterparty list disabled. The print must still take the buyer
// from it and not stop as if none were chosen.
TEST_F(Printing, AnExecutedDocumentPrintsWithItsCounterparty)
{
    qint64 id = 0;
    // The order counts: the header and the position go in while the document is still open, and
    // execDocument() closes it. The window is then opened on the stored id.
    fill([&](storedb::StoreCalls &calls) {
        id = calls.newDocument(storedb::kSale, userId);
        calls.editTitle(4, id, QDate::currentDate(), client, QString(), 0, store::kNonCash); // no cash desk needed
        calls.addPosition(id, storedb::kSale, goods, 2, db::Money::fromWhole(50), db::Money(), db::Money::fromWhole(75),
                          lot);
        calls.execDocument(id, client, userId);
    });
    open(dtSale, dsApproved, client, store::kNonCash, id);
    ASSERT_FALSE(window->cboPerson->isEnabled()) << "the header of an executed document is locked";
    choose(blankOf(btSale));
    print();
    ASSERT_EQ(titles.size(), 1) << frame.message().toStdString();
    // The shop's real template is used here, not the probe, so the expected texts are the form's
    // own wording with the data filled in.
    EXPECT_TRUE(showsPart(s("Расходная накладная № ") + QString::number(id))) << pages();
    EXPECT_TRUE(showsPart(s("Покупатель: ООО «Ромашка»"))) << pages();
    EXPECT_TRUE(showsPart(s("Молоко"))) << pages();
}

// A missing logo must cost the check only its picture: the print still goes through and the goods
// are still listed.
TEST_F(Printing, ACheckPrintsWithoutTheLogoWhenItsFileIsMissing)
{
    // Removes the copy in the temporary folder; the source tree keeps its file.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("Logo.bmp"))));
    open(dtSale, dsNew, client, store::kCash);
    addPosition(1, db::Money::fromWhole(50), db::Money::fromWhole(75));
    choose(blankOf(btCheck));
    print();
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(pictures, 0);
    EXPECT_TRUE(showsPart(s("Молоко"))) << pages();
}

// Amounts are cut down to whole units: 3 gives three stickers, while 0 and 0.5 give none. The
// repeated rows must be built apart from cdsPrint, which has to keep its three rows.
TEST_F(Printing, StickersRepeatEachRowByItsWholeAmount)
{
    // An index into the catalogue, not into one window's list, so it serves both windows below.
    const int sticker = blankOf(btSticker);
    openLabels();
    addLabel(s("Молоко"), 3);
    addLabel(s("Кефир"), 0);
    addLabel(s("Сливки"), 0.5);
    choose(sticker);
    print();
    EXPECT_EQ(shownCount(s("Молоко")), 3) << pages();
    EXPECT_EQ(shownCount(s("Кефир")), 0);
    EXPECT_EQ(shownCount(s("Сливки")), 0) << "less than one whole unit prints none";
    EXPECT_EQ(window->cdsPrint->rowCount(), 3) << "the list itself stays as it was";

    // A supply's positions likewise, by their amounts.
    open(dtSupply, dsNew, provider, -1);
    addPosition(2, db::Money::fromWhole(50), db::Money::fromWhole(75));
    choose(sticker);
    print();
    // The first print showed this name three times, so a count of 2 also requires that shown holds
    // the latest print only.
    EXPECT_EQ(shownCount(s("Молоко")), 2) << pages();
    EXPECT_EQ(window->cdsDocum->rowCount(), 1);
}

// A label quantity typed a few digits too long would build millions of stickers:
// a print of more than a thousand asks first (No by default), and more than can
// sensibly be printed at once is refused.
TEST_F(Printing, AMistypedStickerQuantityAsksBeforeBuildingTheCopies)
{
    // 600 + 400 is exactly 1000, the largest total that prints without a question.
    openLabels();
    addLabel(s("Молоко"), 600);
    addLabel(s("Кефир"), 400);
    choose(blankOf(btSticker));
    print();
    EXPECT_TRUE(dialogs->calls().empty()) << "a thousand is printed without a question";
    EXPECT_EQ(titles.size(), 1);

    // 1.5 counts as one sticker, which takes the total to 1001, just over the limit.
    addLabel(s("Сливки"), 1.5);
    // The answer is queued before the print, since the message appears and is answered while
    // print() is running.
    dialogs->answerMessage(Button::No);
    print();
    ASSERT_EQ(dialogs->calls().size(), 1U);
    EXPECT_EQ(dialogs->calls()[0].caption, s("Печать наклеек"));
    EXPECT_EQ(dialogs->calls()[0].text, s("Будет напечатано наклеек: 1 001.\rПродолжить?"));
    EXPECT_EQ(dialogs->calls()[0].defaultButton, Button::No);
    EXPECT_EQ(titles.size(), 1) << "No prints nothing";

    // Drops the recorded question so that the size check below counts only the next message.
    dialogs->clear();
    // Replaces the 600 in the first row: 6 000 000 + 400 + 1 = 6 000 401, far above the 100 000
    // allowed. This message is an error with nothing to confirm, so Ok is the scripted answer.
    window->cdsPrint->setValue(0, QStringLiteral("VAMOUNT"), 6000000.0);
    dialogs->answerMessage(Button::Ok);
    print();
    ASSERT_EQ(dialogs->calls().size(), 1U);
    EXPECT_EQ(dialogs->calls()[0].kind, Kind::Message);
    EXPECT_EQ(dialogs->calls()[0].icon, widgets::Icon::Error);
    EXPECT_EQ(dialogs->calls()[0].text,
              s("Наклеек к печати: 6 000 401.\rЗа один раз можно напечатать не больше 100 000: "
                "исправьте количество."));
    // Still the single title from the first print: neither the declined nor the refused one added
    // to it.
    EXPECT_EQ(titles.size(), 1);
}

// The added item counts as a chosen counterparty, so the window's own stop does not apply. The
// refusal comes later, from making the contract, and must leave neither a report nor a contract
// row.
TEST_F(Printing, ARefusedContractPrintsNothing)
{
    open(dtSale, dsNew, client, store::kNonCash);
    addPosition(1, db::Money::fromWhole(50), db::Money::fromWhole(75));
    // A counterparty the database no longer knows.
    window->cboPerson->addItem(s("   Пропавший"), 999999);
    // addItem() appends, so the last row is the unknown counterparty.
    window->cboPerson->setCurrentIndex(window->cboPerson->count() - 1);
    choose(blankOf(btDocumContract));
    dialogs->answerNotify(Button::Ok);
    print();
    const auto notes = dialogs->callsOf(Kind::Notify);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].notifyKind, nkWrite);
    EXPECT_TRUE(notes[0].text.contains(s("не указан контрагент"))) << notes[0].text.toStdString();
    EXPECT_TRUE(titles.isEmpty());
    EXPECT_EQ(storedInt(QStringLiteral("select count(*) from TCONTRACT where FDOCID = :ID")), 0);
}

TEST_F(Printing, ADefaultFormIsMarkedAtOnceAndPreselectedInTheNextWindow)
{
    // -1 stands for no default. Both settings are reset before a window opens so that nothing is
    // preselected.
    AppParam.DefBlankSale = -1;
    AppParam.DefBlankNonCash = -1;
    const int check = blankOf(btCheck);
    const int invoice = blankOf(btNonCash);
    // Taken from the catalogue, where the name is plain; the window's list puts "* " in front of
    // the default form.
    const QString checkName = Blanks()[check].BlankName;
    open(dtSale, dsNew, client, 0);
    EXPECT_EQ(window->cboPrint->currentIndex(), -1);
    // Visibility of the two entries is worked out by this call, so it is repeated after each
    // change before they are checked.
    window->updatePrintMenu();
    EXPECT_FALSE(window->miSetDefaultBlank->isVisible()) << "nothing selected: no entry";
    EXPECT_FALSE(window->miClearDefaultBlank->isVisible());

    choose(check);
    // Emitting the signal runs the window's own handler, which refreshes the entries and shows the
    // menu. It is hidden again so that no popup stays open.
    Q_EMIT window->cboPrint->customContextMenuRequested(QPoint(2, 2)); // a right click
    EXPECT_TRUE(window->pmPrint->isVisible());
    window->pmPrint->hide();
    // For an action this is its own visible flag, not whether it is on screen, so it still holds
    // with the menu hidden.
    EXPECT_TRUE(window->miSetDefaultBlank->isVisible());
    EXPECT_FALSE(window->miClearDefaultBlank->isVisible());
    window->miSetDefaultBlank->trigger();
    EXPECT_EQ(AppParam.DefBlankSale, check);
    EXPECT_EQ(window->cboPrint->currentText(), QStringLiteral("* ") + checkName);
    window->updatePrintMenu();
    EXPECT_FALSE(window->miSetDefaultBlank->isVisible());
    EXPECT_TRUE(window->miClearDefaultBlank->isVisible());

    // A second window shows that the choice is read back from the setting, not remembered by the
    // first window.
    open(dtSale, dsNew, client, 0);
    EXPECT_EQ(window->cboPrint->currentData().toInt(), check);
    EXPECT_EQ(window->cboPrint->currentText(), QStringLiteral("* ") + checkName);

    // A non-cash sale keeps its default in its own setting.
    open(dtSale, dsNew, client, store::kNonCash);
    choose(invoice);
    window->miSetDefaultBlank->trigger();
    EXPECT_EQ(AppParam.DefBlankNonCash, invoice);
    // Setting the non-cash default must leave the one for cash sales alone.
    EXPECT_EQ(AppParam.DefBlankSale, check);
    window->updatePrintMenu();
    window->miClearDefaultBlank->trigger();
    EXPECT_EQ(AppParam.DefBlankNonCash, -1);
    EXPECT_EQ(window->cboPrint->currentIndex(), -1);
    // Looks through the whole list, since clearing has to remove the mark from the item's text as
    // well as reset the setting.
    for (const QString &text : formTexts())
        EXPECT_FALSE(text.startsWith(QLatin1Char('*'))) << text.toStdString();
}

// Every form the shop's catalogue offers, for every kind of window, on a shop with full
// requisites: each shows the document's data and uses nothing the engine leaves out.
TEST_F(Printing, EveryFormOfTheShopShowsTheDocumentsData)
{
    // Kinds without a settlement pass -1. For those that stay within the shop the counterparty is
    // the shop's own organisation, so the partner expected on the page is Лавка again.
    const struct {
        TDocumType type;
        int settlement;
        int person;
        const char *partner;
    } windows[] = {
        {dtSupply, -1, provider, "Оптторг"},   {dtSale, store::kCash, client, "Ромашка"},
        {dtSale, store::kNonCash, client, "Ромашка"}, {dtReturn, store::kCash, client, "Ромашка"},
        {dtReValuation, -1, shopOrg, "Лавка"}, {dtWriteOff, -1, shopOrg, "Лавка"},
        {dtPack, -1, shopOrg, "Лавка"},        {dtSample, -1, shopOrg, "Лавка"},
        {dtPrintLabel, -1, -1, ""},
    };
    // Holds file names, so a form offered by several windows is counted once.
    QSet<QString> printed;
    for (const auto &w : windows) {
        SCOPED_TRACE((DocumTypeName(w.type) + QLatin1Char(' ') + QString::number(w.settlement)).toStdString());
        if (w.type == dtPrintLabel) {
            openLabels();
            addLabel(s("Молоко"), 2);
        } else {
            open(w.type, dsNew, w.person, w.settlement);
            addPosition(2, db::Money::fromWhole(50), db::Money::fromWhole(75));
        }
        ASSERT_GT(window->cboPrint->count(), 0);
        for (int i = 0; i < window->cboPrint->count(); ++i) {
            window->cboPrint->setCurrentIndex(i);
            // The item's data is the form's index in Blanks(); its row in this window's list may
            // differ.
            const TBlank blank = Blanks()[window->cboPrint->currentData().toInt()];
            SCOPED_TRACE(blank.BlankFile.toStdString());
            // Needed for the check for exactly one title to apply to each form separately.
            titles.clear();
            print();
            ASSERT_EQ(titles.size(), 1) << frame.message().toStdString() << messageTexts().toStdString();
            printed << blank.BlankFile;
            EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
            // A yearly contract covers no particular goods, so neither positions nor, further
            // down, a total are expected on it.
            if (blank.BlankType != btYearContract) {
                EXPECT_TRUE(showsPart(s("Молоко"))) << "the positions\n" << pages();
            }
            // Labels and stickers are checked for the goods only; the number, requisites and total
            // below belong to documents.
            if (blank.BlankType == btLabel || blank.BlankType == btSticker)
                continue;
            // Two at 75, a supply's at its purchase price of 50.
            const QString words = SummInWords(-1, db::Money::fromWhole(w.type == dtSupply ? 100 : 150));
            // Most forms print the document's id as their number. The two contract kinds print
            // their own, read after the print because printing is what creates the contract. A
            // yearly one is found by the buyer, a document's contract by the document.
            QString number = QString::number(window->DocumParam().DocumID);
            if (blank.BlankType == btYearContract)
                number = QString::number(sysdba(QStringLiteral("select FID from TCONTRACT where FTYPE = 0 and FPERSONID = :P"),
                                                {{QStringLiteral("P"), w.person}})
                                             .rows.at(0)
                                             .at(0)
                                             .toInt());
            else if (blank.BlankType == btDocumContract)
                number = QString::number(storedInt(QStringLiteral("select FID from TCONTRACT where FTYPE = 1 and FDOCID = :ID")));
            EXPECT_TRUE(showsPart(s("№ ") + number)) << number.toStdString() << "\n" << pages();
            EXPECT_TRUE(showsPart(s("Лавка"))) << "the shop's requisites\n" << pages();
            // A check is not required to name the counterparty.
            if (blank.BlankType != btCheck) {
                EXPECT_TRUE(showsPart(QString::fromUtf8(w.partner))) << "the counterparty's\n" << pages();
            }
            if (blank.BlankType != btYearContract) {
                EXPECT_TRUE(showsPart(words)) << "the total in words\n" << pages();
            }
        }
    }
    // Journals are left out because document windows do not offer them. Comparing the sets works
    // both ways: it fails for a catalogue form that no window offered and for a printed one that
    // should not have been there.
    QSet<QString> documentForms;
    for (const TBlank &b : Blanks()) {
        if (b.BlankType != btJournal && b.BlankType != btJournalSale)
            documentForms << b.BlankFile;
    }
    EXPECT_EQ(printed, documentForms) << "every document form of the catalogue was printed";
    EXPECT_TRUE(dialogs->calls().empty()) << messageTexts().toStdString();
}

} // namespace
