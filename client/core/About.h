#pragma once

#include <QDialog>

class QLabel;

namespace velmar::client {

class ClientSession;

// The About box: the program's version, the version of the server the session
// is connected to (asked of the server itself), thanks.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr, ClientSession *session = nullptr);

    QLabel *lblAppVer;
    QLabel *lblServerVer;
    QLabel *lblThanks;

    static constexpr int kClientWidth = 400;
    static constexpr int kClientHeight = 335;
};

// Registers the About box as the main window's acRunHelp command.
void registerAboutBox();

} // namespace velmar::client
