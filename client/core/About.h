#pragma once

#include <QDialog>

class QLabel;

namespace velmar::client {

// The About box: the program's version, the database it needs, thanks.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    QLabel *lblAppVer;
    QLabel *lblThanks;

    static constexpr int kClientWidth = 400;
    static constexpr int kClientHeight = 335;
};

// Registers the About box as the main window's acRunHelp command.
void registerAboutBox();

} // namespace velmar::client
