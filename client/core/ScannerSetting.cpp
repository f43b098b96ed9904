/*
 * Lets the user choose whether a serial scanner is used and on which port, keeps the answer in
 * AppParam and starts the reader thread with it. acBarCodeExecute fills the dialog from AppParam,
 * runs it, and copies the widgets back only after OK. Choosing the interface is what lists the
 * ports, so it has to come before the stored port name is looked up. AppParam changes in memory
 * only; writing it to the settings key is left to SaveAppParam.
 */
#include "client/core/ScannerSetting.h"

#include "client/core/FunctionSet.h"
#include "client/core/Scanner.h"
#include "client/core/Session.h"
#include "widgets/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmar::client {

namespace {

// The longest time OK may hold up the user interface thread while the port is being opened.
constexpr int kListenWaitMs = 3000;

} // namespace

TfrmBarCodeSetting::TfrmBarCodeSetting(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBarCodeSetting"));
    setWindowTitle(QStringLiteral("Сканер ШК"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    chkUseScanner = new QCheckBox(QStringLiteral("Устройство используется:"), this);
    chkUseScanner->setObjectName(QStringLiteral("chkUseScanner"));

    gboScannerSetting = new QGroupBox(this);
    gboScannerSetting->setObjectName(QStringLiteral("gboScannerSetting"));
    rboInterFace = new QGroupBox(QStringLiteral("Интерфейс:"), gboScannerSetting);
    rboInterFace->setObjectName(QStringLiteral("rboInterFace"));
    rboSerial = new QRadioButton(QStringLiteral("COM (RS-232)"), rboInterFace);
    auto *radios = new QVBoxLayout(rboInterFace);
    radios->addWidget(rboSerial);
    cboScannerName = new QComboBox(gboScannerSetting);
    cboScannerName->setObjectName(QStringLiteral("cboScannerName"));
    cboScannerName->setEditable(false);
    // The placeholder also keeps addItems from selecting the first port by itself, so index -1
    // goes on meaning that nothing is chosen.
    cboScannerName->setPlaceholderText(QStringLiteral("< Укажите устройство >"));
    auto *group = new QVBoxLayout(gboScannerSetting);
    group->addWidget(rboInterFace);
    group->addWidget(cboScannerName);

    btnOK = new QPushButton(QStringLiteral("ОК"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(chkUseScanner);
    layout->addWidget(gboScannerSetting);
    layout->addStretch();
    layout->addLayout(buttons);
    widgets::setFixedSizeAtLeast(this, QSize(kClientWidth, kClientHeight));

    connect(chkUseScanner, &QCheckBox::toggled, gboScannerSetting, &QWidget::setVisible);
    // setChecked in selectInterface lands here and calls selectInterface(0) once more; the button
    // is checked by then and emits nothing, so the nesting ends after one level.
    connect(rboSerial, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            selectInterface(0);
    });
}

void TfrmBarCodeSetting::selectInterface(int index)
{
    if (index != 0)
        return;
    rboSerial->setChecked(true);
    const QStringList ports = serialPortNames();
    if (ports.isEmpty())
        return; // no list: the choice stays as it was
    // The chosen text has to be saved before clear() drops it, because the port may have another
    // index in the new list.
    const QString current = cboScannerName->currentText();
    cboScannerName->clear();
    cboScannerName->addItems(ports);
    // With ttyS0 and ttyUSB0 listed, a previous ttyUSB0 gets index 1; once it is no longer listed,
    // findText gives -1 and the placeholder shows.
    cboScannerName->setCurrentIndex(
        cboScannerName->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

int TfrmBarCodeSetting::interfaceIndex() const
{
    return rboSerial->isChecked() ? 0 : -1;
}

void acBarCodeExecute(QWidget *mainWindow)
{
    TfrmBarCodeSetting dialog(mainWindow);
    dialog.chkUseScanner->setChecked(AppParam.BCScannerUse);
    // Set by hand because toggled fires only on a change: a box that starts unchecked and is set
    // to false would leave the group visible.
    dialog.gboScannerSetting->setVisible(AppParam.BCScannerUse);
    dialog.selectInterface(AppParam.BCScannerType);
    dialog.cboScannerName->setCurrentIndex(
        dialog.cboScannerName->findText(AppParam.BCScannerName, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (dialog.exec() != QDialog::Accepted || dialog.cboScannerName->currentIndex() < 0)
        return;
    // The fields are stored before the start below, since StartBarCodeReader takes the port from
    // AppParam.BCScannerName.
    AppParam.BCScannerUse = dialog.chkUseScanner->isChecked();
    AppParam.BCScannerType = std::int8_t(dialog.interfaceIndex());
    AppParam.BCScannerName = dialog.cboScannerName->currentText();
    if (!AppParam.BCScannerUse || AppParam.BCScannerType != 0)
        return;
    // A reader whose thread has ended is not null but no longer runs, so both are asked; only a
    // running one is left on its old port.
    if (BarCodeReader() && BarCodeReader()->isRunning()) {
        ShowStatus(QStringLiteral("Изменения вступят в силу после перезапуска программы!"), 32768);
    } else {
        StartBarCodeReader(mainWindow);
        // Opening and setting the port take moments; a port that refuses must
        // not be reported as listening.
        TBarCodeThread *reader = BarCodeReader();
        if (reader && reader->waitListening(kListenWaitMs)) {
            ShowStatus(QStringLiteral("Поток успешно запущен!"), 0);
        } else {
            const QString why = reader ? reader->lastError() : QString();
            StopBarCodeReader(); // nothing runs: the next OK starts the reader again
            ShowStatus(QStringLiteral("Сканер ШК не доступен! ") + why, 255);
        }
    }
}

} // namespace velmar::client
