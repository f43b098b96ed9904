/*
 * Runs the six reports of the main window. Those with settings fill a TfrmReportSettings, run it
 * through runDialog and stop unless it was accepted; the price list and the stock remains only ask
 * a question. Both ways end in RunSnapshotReport, which takes a function that sets the query's
 * parameters, reads the rows into one shared result set and shows the template over it. That set
 * outlives the call, which is what lets snapshotRows hand it out. registerReports ties the
 * functions to the main window's commands.
 */
#include "client/reports/Reports.h"

#include "client/core/ChildRegistry.h"
#include "client/core/ClientSession.h"
#include "client/core/FunctionSet.h"
#include "client/reports/Blanks.h"
#include "client/reports/ReportData.h"
#include "client/reports/ReportRunner.h"
#include "client/reports/ReportSettings.h"
#include "database/Errors.h"
#include "store/shared/StoreTexts.h"
#include "widgets/Dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <memory>

namespace velmar::client {

namespace {

// The catalogue's find modes (the goods procedure's group id below 0).
constexpr int kFindAutomatic = -1;
constexpr int kFindByCode = -3;

// A function-local static: one set for the whole process, made on first use. Each report
// overwrites it, so two can't be prepared side by side.
db::ResultSet &lastRows()
{
    static db::ResultSet rows;
    return rows;
}

SettingsDialogRunner &dialogRunner()
{
    static SettingsDialogRunner runner;
    return runner;
}

bool confirmed(const TfrmReportSettings &, int result) { return result == QDialog::Accepted; }

int runDialog(TfrmReportSettings &dialog)
{
    return dialogRunner() ? dialogRunner()(dialog) : dialog.exec();
}


// Price list and stock remains only ask whether to go on.
void wholeCatalogue(ClientSession &session, QWidget *mainWindow, const QString &caption, store::Call call,
                    const QString &templateName, bool showDeleted)
{
    if (widgets::dialogs().messageBox(caption, QStringLiteral("Операция может занять длительное время. Продолжить?"),
                                      widgets::Icon::Question, {widgets::Button::Yes, widgets::Button::No}) ==
        widgets::Button::No)
        return;
    RunSnapshotReport(session, mainWindow, call, templateName,
        [&](db::Query &q) {
            q.setParam(QStringLiteral("VIN_DIRID"), 0);
            if (showDeleted)
                q.setParam(QStringLiteral("VIN_SHOWDEL"), int(AppParam.ShowDelGoods));
        },
        {});
}

// Goods by a barcode, article or part of the name (the catalogue's automatic find), and by their
// code when the text is a short whole number; each item once.
std::vector<FoundGoods> findGoods(ClientSession &session, const QString &text)
{
    // The search by code runs first, so an item whose code matches heads the list. Rows of both
    // searches go into one vector, and the first row seen for an id wins.
    std::vector<FoundGoods> found;
    std::vector<int> modes;
    bool number = false;
    const int code = text.toInt(&number);
    // A text of nine characters or more is not tried as a code. "125" is searched by code and then
    // automatically; "123456789" and a 13-digit barcode, which doesn't fit an int, only
    // automatically.
    if (number && code > 0 && text.size() < 9)
        modes.push_back(kFindByCode);
    modes.push_back(kFindAutomatic);
    gateRead([&] {
        db::Query &q = session.qryReading();
        for (const int mode : modes) {
            // Both passes use the session's one reading query, so the result of the previous one
            // is closed before new text is set.
            q.close();
            q.setSql(store::callText(store::Call::Goods));
            q.setParam(QStringLiteral("VIN_SHOWDEL"), int(AppParam.ShowDelGoods));
            q.setParam(QStringLiteral("VIN_CURRID"), mode);
            q.setParam(QStringLiteral("VIN_AVAILABLE"), 0);
            q.setParam(QStringLiteral("VIN_FINDTEXT"), text);
            const db::ResultSet rows = q.fetchAll();
            const auto column = [&](const char *name) { return size_t(rows.column(QLatin1String(name))); };
            for (const auto &row : rows.rows) {
                FoundGoods g;
                g.id = row[column("VID")].toInt();
                // Item 125, found by its code, may come back from the automatic search if its
                // barcode or name also holds 125; the second row is dropped.
                if (std::any_of(found.begin(), found.end(), [&](const FoundGoods &f) { return f.id == g.id; }))
                    continue;
                g.name = row[column("VGOODSNAME")].toString();
                g.barcode = row[column("VBARCODE")].toString();
                g.unit = row[column("VUNIT")].toString();
                g.stock = row[column("VAMOUNT")].toString();
                found.push_back(g);
            }
        }
    });
    return found;
}

// The dialog's OK has refused a code that is none.
int codeOf(const QLineEdit *edit) { return goodsCodeOf(edit->text()).value_or(0); }

} // namespace

const db::ResultSet &snapshotRows() { return lastRows(); }

void RunSnapshotReport(ClientSession &session, QWidget *mainWindow, store::Call call, const QString &templateName,
                       const std::function<void(db::Query &)> &inputs, const std::vector<ReportVar> &vars)
{
    const QString path = templatePath(templateName);
    // Checked before the old rows are dropped: with the template missing, lastRows and the
    // transaction stay as they were.
    if (!templateFound(path))
        return;
    bool started = false;
    // Emptied before the read, so that a failed one leaves no rows of the previous report to be
    // shown under this template.
    lastRows() = db::ResultSet();
    // A snapshot left open by an earlier report would hide what was committed
    // since: every report reads in a snapshot of its own.
    if (session.trSnapShot().active()) {
        try {
            // The ordinary end is tried first, and the snapshot is abandoned only when that throws
            // a DbError. This report needs nothing from the old snapshot, so neither error stops
            // it here.
            TransControl(tkSnapShot, toFinish);
        } catch (const db::DbError &) {
            try {
                TransControl(tkSnapShot, toAbandon);
            } catch (const db::DbError &) {
                // The start below reports what is wrong with the connection.
            }
        }
    }
    gateRead(
        [&] {
            // Set before the first statement that can throw. It separates a read that began and
            // failed, where the template is still shown, from one that gateRead never began, where
            // nothing is.
            started = true;
            db::Query &q = session.qrySnapShot();
            q.setSql(store::callText(call));
            inputs(q);
            // The assignment happens only after fetchAll has read everything; a throw midway
            // leaves the empty set from above.
            lastRows() = q.fetchAll();
        },
        tkSnapShot);
    if (!started)
        return;
    // ReportRun gets only the address of rows, so this object has to live until ShowReport
    // returns.
    const ResultSetDataset rows(lastRows());
    ShowReport(ReportRun{path, {{QStringLiteral("frxDBSnapShot"), &rows}}, vars, {}, false}, mainWindow);
}

void setSettingsDialogRunner(SettingsDialogRunner runner) { dialogRunner() = std::move(runner); }

void FillUsers(ClientSession &session, QComboBox *list)
{
    gateRead([&] {
        db::Query &q = session.qryReading();
        q.setSql(store::callText(store::Call::ReportUsers));
        const db::ResultSet rows = q.fetchAll();
        const int id = rows.column(QStringLiteral("FID")), login = rows.column(QStringLiteral("FLOGIN"));
        // The login is the visible text and the id the item's data, which ReportSale reads back
        // with itemData. Rows are added after those already in the list, so its "< Все >" stays
        // first.
        for (const auto &row : rows.rows)
            list->addItem(row[static_cast<size_t>(login)].toString(), row[static_cast<size_t>(id)].toInt());
    });
}

void acPriceListExecute(ClientSession &session, QWidget *mainWindow)
{
    wholeCatalogue(session, mainWindow, QStringLiteral("Прайс лист"), store::Call::ReportPriceList,
                   QStringLiteral("Отчет_прайс-лист.fr3"), true);
}

void acStoreAmountExecute(ClientSession &session, QWidget *mainWindow)
{
    wholeCatalogue(session, mainWindow, QStringLiteral("Остатки товара на складе"), store::Call::ReportRemains,
                   QStringLiteral("Отчет_остатки_товара.fr3"), false);
}

void ReportSale(ClientSession &session, QWidget *mainWindow, int GoodsID)
{
    // The parameters are read from the widgets after the dialog has closed. Closing only hides it,
    // and the unique_ptr keeps it alive until the report is done, then deletes it rather than
    // leaving it to mainWindow.
    const auto dialog = std::make_unique<TfrmReportSettings>(mainWindow);
    TfrmReportSettings &d = *dialog;
    d.dtpSaleStartDate->setDate(QDate::currentDate());
    d.dtpSaleEndDate->setDate(QDate::currentDate());
    d.cboSaleUsers->addItem(QStringLiteral("< Все >"), 0);
    FillUsers(session, d.cboSaleUsers);
    d.showPage(d.tsSale);
    d.setWindowTitle(QStringLiteral("Отчет продаж"));
    if (GoodsID > 0) {
        d.edSaleGoodsID->setText(QString::number(GoodsID));
        d.edSaleGoodsID->setEnabled(false);
    } else if (GoodsID < 0) {
        d.rbServices->setChecked(true);
        d.gboSaleGoodsType->setEnabled(false);
        // The code arrives with a minus sign, -57 for 57. Negating it as qint64 keeps the smallest
        // int from overflowing: it becomes 2147483648, which goodsCodeOf then refuses.
        d.edSaleGoodsID->setText(QString::number(-static_cast<qint64>(GoodsID)));
    }
    if (!confirmed(d, runDialog(d)))
        return;
    // -1 when no user was picked: the template then gets no User variable, and VIN_USER is 0.
    // Picking "< Все >" also sends 0, but its text does go to the template.
    const int user = d.cboSaleUsers->currentIndex();
    std::vector<ReportVar> vars{dateVar(QStringLiteral("StartDate"), d.dtpSaleStartDate->date()),
                                dateVar(QStringLiteral("EndDate"), d.dtpSaleEndDate->date())};
    if (user >= 0)
        vars.push_back(textVar(QStringLiteral("User"), QStringLiteral("Пользователь:  ") + d.cboSaleUsers->currentText()));
    RunSnapshotReport(session, mainWindow, store::Call::ReportSale, QStringLiteral("Отчет_продаж.fr3"),
        [&](db::Query &q) {
            q.setParam(QStringLiteral("VIN_STARTDATE"), d.dtpSaleStartDate->date());
            q.setParam(QStringLiteral("VIN_ENDDATE"), d.dtpSaleEndDate->date());
            q.setParam(QStringLiteral("VIN_GOODSID"), codeOf(d.edSaleGoodsID));
            q.setParam(QStringLiteral("VIN_GOODSTYPE"), d.rbServices->isChecked() ? 2 : 0);
            q.setParam(QStringLiteral("VIN_USER"), user >= 0 ? d.cboSaleUsers->itemData(user).toInt() : 0);
        },
        vars);
}

// Sets no values of its own: the constructor's 100 and 1 days stand unless the user changes them.
void acReportNeedExecute(ClientSession &session, QWidget *mainWindow)
{
    const auto dialog = std::make_unique<TfrmReportSettings>(mainWindow);
    TfrmReportSettings &d = *dialog;
    d.showPage(d.tsNeed);
    d.setWindowTitle(QStringLiteral("Отчет необходимости закупки"));
    if (!confirmed(d, runDialog(d)))
        return;
    RunSnapshotReport(session, mainWindow, store::Call::ReportNeed, QStringLiteral("Отчет_необходимость_закупки.fr3"),
        [&](db::Query &q) {
            q.setParam(QStringLiteral("VIN_SHOWDEL"), int(AppParam.ShowDelGoods));
            q.setParam(QStringLiteral("VIN_INTERVAL"), d.sedNeedInterval->value());
            q.setParam(QStringLiteral("VIN_NEXTPURCH"), d.sedNeedNextPurch->value());
        },
        {});
}

void ReportMove(ClientSession &session, QWidget *mainWindow, int GoodsID)
{
    const auto dialog = std::make_unique<TfrmReportSettings>(mainWindow);
    TfrmReportSettings &d = *dialog;
    d.dtpMoveStartDate->setDate(QDate::currentDate());
    d.dtpMoveEndDate->setDate(QDate::currentDate());
    // Set before showMoveGoods below, which without it would leave the label empty. The session is
    // captured by reference, which holds because the dialog is destroyed when this function ends.
    d.findGoods = [&session](const QString &text) { return findGoods(session, text); };
    d.showPage(d.tsMove);
    d.setWindowTitle(QStringLiteral("Отчет движения товара"));
    if (GoodsID > 0) {
        // With the field locked, btnOKClick skips the pending find and takes the given code.
        // showMoveGoods is called by hand, as setText emits no editingFinished.
        d.edMoveGoodsID->setText(QString::number(GoodsID));
        d.edMoveGoodsID->setEnabled(false);
        d.edMoveFind->setEnabled(false);
        d.btnMoveFind->setEnabled(false);
        d.showMoveGoods();
    }
    if (!confirmed(d, runDialog(d)))
        return;
    RunSnapshotReport(session, mainWindow, store::Call::ReportMove, QStringLiteral("Отчет_движения_товара.fr3"),
        [&](db::Query &q) {
            q.setParam(QStringLiteral("VIN_GOODSID"), codeOf(d.edMoveGoodsID));
            q.setParam(QStringLiteral("VIN_STARTDATE"), d.dtpMoveStartDate->date());
            q.setParam(QStringLiteral("VIN_ENDDATE"), d.dtpMoveEndDate->date());
        },
        {dateVar(QStringLiteral("StartDate"), d.dtpMoveStartDate->date()),
         dateVar(QStringLiteral("EndDate"), d.dtpMoveEndDate->date()),
         textVar(QStringLiteral("GoodsID"), d.edMoveGoodsID->text())});
}

void acReportCashdeskExecute(ClientSession &session, QWidget *mainWindow)
{
    const auto dialog = std::make_unique<TfrmReportSettings>(mainWindow);
    TfrmReportSettings &d = *dialog;
    d.dtpCashdeskStartDate->setDate(QDate::currentDate());
    d.dtpCashdeskEndDate->setDate(QDate::currentDate());
    d.showPage(d.tsCashdesk);
    // A reference, not a copy; it is used again after the dialog for the query's parameters and
    // the template's variables.
    const TDBParam &user = session.DBParam;
    d.setWindowTitle(QStringLiteral("Отчет по кассе (") + user.CashdeskName + QLatin1Char(')'));
    if (!confirmed(d, runDialog(d)))
        return;
    RunSnapshotReport(session, mainWindow, store::Call::ReportCashdesk, QStringLiteral("Отчет_по_кассе.fr3"),
        [&](db::Query &q) {
            q.setParam(QStringLiteral("VIN_CASHDESK"), user.CashdeskID);
            q.setParam(QStringLiteral("VIN_STARTDATE"), d.dtpCashdeskStartDate->date());
            q.setParam(QStringLiteral("VIN_ENDDATE"), d.dtpCashdeskEndDate->date());
        },
        {dateVar(QStringLiteral("StartDate"), d.dtpCashdeskStartDate->date()),
         dateVar(QStringLiteral("EndDate"), d.dtpCashdeskEndDate->date()),
         textVar(QStringLiteral("CashdeskID"), QString::number(user.CashdeskID)),
         textVar(QStringLiteral("CashdeskName"), user.CashdeskName)});
}

void registerReports()
{
    auto &r = ChildRegistry::instance();
    r.registerCommand(CommandKind::PriceList, acPriceListExecute);
    r.registerCommand(CommandKind::StoreAmount, acStoreAmountExecute);
    // ReportSale and ReportMove take a third argument, while a command passes only the session and
    // the window, hence the lambdas. The 0 means that no item is fixed and the user may enter one.
    r.registerCommand(CommandKind::ReportSale, [](ClientSession &s, QWidget *w) { ReportSale(s, w, 0); });
    r.registerCommand(CommandKind::ReportNeed, acReportNeedExecute);
    r.registerCommand(CommandKind::ReportMove, [](ClientSession &s, QWidget *w) { ReportMove(s, w, 0); });
    r.registerCommand(CommandKind::ReportCashdesk, acReportCashdeskExecute);
}

} // namespace velmar::client
