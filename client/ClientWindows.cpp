#include "client/ClientWindows.h"

#include "client/core/About.h"
#include "client/core/Scanner.h"
#include "client/core/SettingsDialog.h"
#include "client/documents/Goods.h"
#include "client/journal/Journal.h"
#include "client/references/Person.h"
#include "client/reports/Blanks.h"
#include "client/reports/Reports.h"
#include "client/references/Units.h"

namespace velmar::client {

void registerClientWindows()
{
    registerUnitsWindow();
    registerPersonWindow();
    registerDocumentWindow();
    registerSettingsDialog();
    registerAboutBox();
    registerPrintForms();
    registerReports();
    registerBarcodeScanner();
    registerJournalWindow();
}

} // namespace velmar::client
