#include "warden/Main.h"
#include "warden/DataModule.h"
#include "widgets/ModalFocusReturn.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Администрирование"));
    QApplication::setApplicationDisplayName(QStringLiteral("Администрирование"));
    velmar::widgets::installModalFocusReturn();
    velmar::warden::TDM dm;
    velmar::warden::TfrmMain frmMain(dm);
    if (!frmMain.FormCreate())
        return 0;
    frmMain.show();
    return QApplication::exec();
}
