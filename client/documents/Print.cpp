// Printing a document or the price-label list through the chosen print form,
// and the print-form combo's default entries.
#include "client/documents/Goods.h"

#include "client/core/ClientSession.h"
#include "client/core/FunctionSet.h"
#include "client/core/Session.h"
#include "client/reports/ReportData.h"
#include "client/reports/ReportRunner.h"
#include "store/shared/StoreTexts.h"
#include "widgets/DataGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/ListModel.h"
#include "widgets/NumberFormat.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>

#include <cmath>
#include <memory>

namespace velmar::client {

namespace {

// Looked up in whichever list is printed, the document's positions or the price labels.
const QString fAMOUNT = QStringLiteral("VAMOUNT");
const QString fSUMM = QStringLiteral("VSUMM");

// Stickers a print may make: more than the first asks, more than the second is
// refused (a quantity typed a few digits too long would build millions of rows).
constexpr double kStickersAsked = 1000;
constexpr double kStickersAtMost = 100000;

// How many stickers a row makes: its amount's whole part, none for less than one.
double stickerCopies(const widgets::TListModel &rows, int row)
{
    // A list without the amount field, or a row with a null amount, makes no stickers. Otherwise
    // 2.7 gives 2 and 0.9 gives 0. The count stays a double, so a huge typed quantity cannot
    // overflow an integer before stickerCountAccepted has judged it.
    const int amount = rows.fieldIndex(fAMOUNT);
    const db::Value a = amount < 0 ? db::Value() : rows.value(row, amount);
    const double copies = a.isNull() ? 0 : std::trunc(a.toDouble());
    return copies < 1 ? 0 : copies;
}

// Whether the stickers of the rows are to be printed: a large print is confirmed, a
// print too large for one go refused.
bool stickerCountAccepted(const widgets::TListModel &rows)
{
    // The total is taken over the whole list before a single sticker row is built, so a refusal
    // costs no memory.
    double total = 0;
    for (int row = 0; row < rows.rowCount(); ++row)
        total += stickerCopies(rows, row);
    const QString count = widgets::formatNumber(total, QStringLiteral("#,##0"));
    auto &d = widgets::dialogs();
    const QString caption = QStringLiteral("Печать наклеек");
    if (total > kStickersAtMost) {
        d.error(caption, QStringLiteral("Наклеек к печати: ") + count +
                             QStringLiteral(".\rЗа один раз можно напечатать не больше ") +
                             widgets::formatNumber(kStickersAtMost, QStringLiteral("#,##0")) +
                             QStringLiteral(": исправьте количество."));
        return false;
    }
    // Exactly 1000 stickers print without a question, and exactly 100000 are still allowed after
    // one. The question's default answer is No.
    if (total <= kStickersAsked)
        return true;
    using widgets::Button;
    return d.messageBox(caption,
                        QStringLiteral("Будет напечатано наклеек: ") + count +
                            QStringLiteral(".\rПродолжить?"),
                        widgets::Icon::Question, {Button::Yes, Button::No}, Button::No) == Button::Yes;
}

// A sticker per whole unit: each row as many times as stickerCopies, in the rows' order.
std::unique_ptr<widgets::TListModel> stickerRows(const widgets::TListModel &rows)
{
    auto list = std::make_unique<widgets::TListModel>();
    std::vector<widgets::FieldDef> fields;
    // The field definitions are copied with their calculations, so calculated fields work in the
    // sticker list as they do in the source.
    for (int f = 0; f < rows.fieldCount(); ++f)
        fields.push_back(rows.field(f));
    list->setFields(std::move(fields));
    for (int row = 0; row < rows.rowCount(); ++row) {
        const double copies = stickerCopies(rows, row);
        if (copies < 1)
            continue;
        widgets::TListModel::Row values;
        for (int f = 0; f < rows.fieldCount(); ++f) {
            // Calculated fields are left out of the values because the new list works them out
            // itself from the stored ones.
            if (!rows.field(f).calc)
                values.emplace_back(rows.field(f).name, rows.value(row, f));
        }
        // Nothing here limits the loop; the caller has to pass stickerCountAccepted first, which
        // bounds the sum of all copies.
        for (double i = 0; i < copies; ++i)
            list->append(values);
    }
    return list;
}

bool isContract(TBlankTypes type)
{
    return type == btYearContract || type == btDocumContract;
}

} // namespace

void TfrmGoods::buildPrint()
{
    connect(acPrint, &QAction::triggered, this, &TfrmGoods::acPrintExecute);
    pmPrint = new QMenu(this);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    miSetDefaultBlank = pmPrint->addAction(QStringLiteral("Установить по умолчанию"));
    miClearDefaultBlank = pmPrint->addAction(QStringLiteral("Снять умолчание"));
    connect(miSetDefaultBlank, &QAction::triggered, this, [this] { setDefaultBlank(true); });
    connect(miClearDefaultBlank, &QAction::triggered, this, [this] { setDefaultBlank(false); });
    cboPrint->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cboPrint, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The entries are chosen just before the menu opens, because the selected form and its
        // default mark may have changed since the last time.
        updatePrintMenu();
        pmPrint->popup(cboPrint->mapToGlobal(pos));
    });
}

void TfrmGoods::updatePrintMenu()
{
    const bool any = cboPrint->currentIndex() >= 0;
    // A leading asterisk in the item's text marks the default form, so one of the two entries
    // shows, or neither when no form is selected.
    const bool isDefault = any && cboPrint->currentText().startsWith(QLatin1Char('*'));
    miSetDefaultBlank->setVisible(any && !isDefault);
    miClearDefaultBlank->setVisible(any && isDefault);
}

void TfrmGoods::setDefaultBlank(bool set)
{
    const TypeSetup setup = typeSetup(FDocumParam.DocumType, FDocumParam.SettlementType);
    // The document type decides which default in the application settings is meant; a null pointer
    // means there is none to set. The stored value is the item's data, an index into Blanks(), or
    // -1 for no default.
    std::int8_t *def = defaultBlankSetting(setup.defaultBlank, AppParam);
    if (!def || cboPrint->currentIndex() < 0)
        return;
    *def = set ? std::int8_t(cboPrint->currentData().toInt()) : std::int8_t(-1);
    // Applying the parameters shows the stored comment: a typed one is saved first.
    edCommentExit();
    SetDocumParam(FDocumParam);
}

bool TfrmGoods::GetContract(TBlankTypes type, int &contractId, QDate &contractDate)
{
    // Runs in the writing transaction and returns the contract's number and date through the
    // references. A false result means they must not be used, and acPrintExecute then stops the
    // print.
    return gateWrite([&] {
        db::Statement &st = session_.sqlWriting();
        st.setSql(store::callText(store::Call::Contract));
        st.setParam(QStringLiteral("VIN_TYPE"), type == btYearContract ? 0 : 1);
        st.setParam(QStringLiteral("VIN_PERSON"), selectedPersonId());
        st.setParam(QStringLiteral("VIN_DOCUMID"), FDocumParam.DocumID);
        st.execute();
        contractId = st.value(QStringLiteral("VID")).toInt();
        contractDate = st.value(QStringLiteral("VDATE")).toDate();
        st.close();
    });
}

void TfrmGoods::acPrintExecute()
{
    if (ActionBlocked(acPrint))
        return;
    const bool labels = FDocumParam.DocumType == dtPrintLabel;
    if (cboPrint->currentIndex() < 0) {
        if (cboPrint->isEnabled()) {
            cboPrint->setFocus();
            cboPrint->showPopup();
        }
        ShowStatus(QStringLiteral("Укажите форму печати документа"), 0);
        return;
    }
    // The counterparty is demanded only while its combo can be used. With the combo disabled the
    // print goes on without one, and the empty partner dataset below takes the place of the query.
    if (!labels && cboPerson->currentIndex() < 0 && cboPerson->isEnabled()) {
        cboPerson->setFocus();
        cboPerson->showPopup();
        ShowStatus(QStringLiteral("Укажите контрагента"), 0);
        return;
    }
    const int personId = labels ? 0 : selectedPersonId();
    if (!LoadRequisites(personId))
        return;
    const TBlank blank = Blanks().value(cboPrint->currentData().toInt());
    // The template is checked before GetContract runs, so a missing file ends the print before
    // that writing call is made.
    const QString path = templatePath(blank.BlankFile);
    if (!templateFound(path))
        return;

    const widgets::TListModel *rows = labels ? cdsPrint : cdsDocum;
    if (!rows)
        return;
    // Owns the sticker rows that the pointer refers to, so it has to be declared out here and live
    // until the report has been shown.
    std::unique_ptr<widgets::TListModel> spare;
    if (blank.BlankType == btSticker) {
        if (!stickerCountAccepted(*rows))
            return;
        grdDocum->view()->setUpdatesEnabled(false);
        spare = stickerRows(*rows);
        grdDocum->view()->setUpdatesEnabled(true);
        rows = spare.get();
    }

    std::vector<ReportVar> vars;
    std::vector<std::pair<QString, QImage>> pictures;
    if (!labels) {
        // A contract prints under its own number and date, passed in the same variables that
        // otherwise hold the document's.
        if (isContract(blank.BlankType)) {
            int contractId = 0;
            QDate contractDate;
            if (!GetContract(blank.BlankType, contractId, contractDate))
                return;
            vars = {numberVar(QStringLiteral("DocumID"), contractId), dateVar(QStringLiteral("DocumDate"), contractDate)};
        } else {
            vars = {numberVar(QStringLiteral("DocumID"), FDocumParam.DocumID),
                    dateVar(QStringLiteral("DocumDate"), DateTimePicker->date()),
                    textVar(QStringLiteral("DocumComment"), edComment->text())};
            const QString logo = templatePath(QStringLiteral("Logo.bmp"));
            QImage picture;
            // The logo goes to this one form type, and a file that is missing or cannot be loaded
            // just leaves the picture out.
            if (blank.BlankType == btCheck && QFileInfo::exists(logo) && picture.load(logo))
                pictures.emplace_back(QStringLiteral("MyLogo"), picture);
        }
        // Summed over the document's own positions, not over the printed rows: in a sticker list a
        // position of 3 units stands three times and would be counted three times.
        vars.push_back(textVar(QStringLiteral("SummStr"), SummInWords(-1, cdsDocum->sum(fSUMM))));
    }

    // The report receives addresses of these local datasets, so they have to outlive the
    // ShowReport call.
    const ListModelDataset docum(*rows);
    const QueryRowDataset myOrg(session_.qryMyOrg());
    // Without a counterparty the partner query still holds an earlier print's row.
    const reporting::TableDataset noPartner;
    const QueryRowDataset partner(session_.qryParner());
    ShowReport(ReportRun{path,
                         {{QStringLiteral("frxDBDocum"), &docum},
                          {QStringLiteral("frxDBMyOrg"), &myOrg},
                          {QStringLiteral("frxDBPartner"), personId != 0 ? static_cast<const reporting::Dataset *>(&partner)
                                                                         : &noPartner}},
                         vars, pictures, false},
               this);
}

} // namespace velmar::client
