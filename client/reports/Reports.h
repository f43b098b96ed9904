#pragma once

#include "client/reports/ReportRunner.h"
#include "database/Query.h"
#include "store/shared/StoreTexts.h"

#include <QString>

#include <functional>

class QComboBox;
class QWidget;

namespace velmar::client {

class ClientSession;
class TfrmReportSettings;

// The analytic reports of the main window. Each reads its procedure's rows into the snapshot data
// set "frxDBSnapShot" and shows its fixed template of the template folder.
void acPriceListExecute(ClientSession &session, QWidget *mainWindow);
void acStoreAmountExecute(ClientSession &session, QWidget *mainWindow);
// GoodsID > 0: that item's sales, the code locked; < 0: a service's, "Услуги" chosen and locked.
void ReportSale(ClientSession &session, QWidget *mainWindow, int GoodsID);
void acReportNeedExecute(ClientSession &session, QWidget *mainWindow);
// GoodsID > 0: that item's movement, the code locked.
void ReportMove(ClientSession &session, QWidget *mainWindow, int GoodsID);
void acReportCashdeskExecute(ClientSession &session, QWidget *mainWindow);

// Adds every user's login with its id to the list.
void FillUsers(ClientSession &session, QComboBox *list);

// The tail every report shares: the template must be there, the rows are read whole in the snapshot
// transaction (a failed read is reported and the template still shown), then the template is shown
// with the rows as "frxDBSnapShot".
void RunSnapshotReport(ClientSession &session, QWidget *mainWindow, store::Call call, const QString &templateName,
                       const std::function<void(db::Query &)> &inputs, const std::vector<ReportVar> &vars);

// The rows the last report read; they stay until the next report replaces them.
const db::ResultSet &snapshotRows();

// Shows the settings dialog modally and returns its result; tests fill the dialog in instead.
using SettingsDialogRunner = std::function<int(TfrmReportSettings &dialog)>;
void setSettingsDialogRunner(SettingsDialogRunner runner); // empty: exec()

// The reports' commands, registered with the main window.
void registerReports();

} // namespace velmar::client
