#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace velmar::client {

// The scanner's settings: in use or not, the interface and the port.
class TfrmBarCodeSetting : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBarCodeSetting(QWidget *parent = nullptr);

    QCheckBox *chkUseScanner;
    QGroupBox *gboScannerSetting;
    QGroupBox *rboInterFace;
    QRadioButton *rboSerial; // "COM (RS-232)", the interface's only item
    QComboBox *cboScannerName;
    QPushButton *btnOK;

    static constexpr int kClientWidth = 200;
    static constexpr int kClientHeight = 199;

    // Selects the interface item (0: the serial port, which lists the ports).
    void selectInterface(int index);
    int interfaceIndex() const;
};

// acBarCode: shows the dialog; OK with a port chosen stores the settings and
// starts the reader when it is not running yet.
void acBarCodeExecute(QWidget *mainWindow);

} // namespace velmar::client
