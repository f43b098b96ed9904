#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>

class QWidget;

namespace velmar::client {

// ---- Serial ports -----------------------------------------------------------
// The serial ports the system lists (ttyS0, ttyUSB0, ttyACM0... here; COM1... on
// Windows), in the system's order.
QStringList serialPortNames();
// A listed port, or the path of a terminal device the system does not list
// (a /dev/serial/by-id link keeps naming the same scanner whatever its number).
bool ComPortExists(const QString &name);
// The first serial port of a machine, as COM1 is on Windows.
QString defaultScannerPortName();
// Tests: the ports listed instead of the system's; an empty function gives them back.
void setSerialPortListForTest(std::function<QStringList()> list);

// ---- Codes --------------------------------------------------------------------
// A code as the windows take it: without the line feed left of a previous
// CR LF ending and without anything from its first carriage return on.
QString cleanBarCode(QString code);

// Cuts the bytes of the line into codes, each ended by a carriage return.
// Codes arriving together all come out, in order; a part without its carriage
// return waits for the rest.
class BarCodeFramer {
public:
    static constexpr qsizetype kMaxPending = 4096; // a longer line without CR is noise
    QList<QByteArray> feed(const QByteArray &bytes);

private:
    QByteArray pending_;
};

// ---- The reader ---------------------------------------------------------------
// Reads the scanner's port on a thread of its own at the lowest priority,
// asleep in the port wait until a line ends; hands each code to the user
// interface thread and waits until it has been taken, so the windows see codes
// one at a time in arrival order. Ends when stopped: the wait and the hand-over
// are both woken, so stopping never waits for the user interface.
class TBarCodeThread : public QThread {
    Q_OBJECT
public:
    using Delivery = std::function<void(const QString &code)>;
    // deliver runs on the thread of `context` (the user interface).
    TBarCodeThread(const QString &portName, QObject *context, Delivery deliver);
    ~TBarCodeThread() override;

    // Ends the thread and waits for it.
    void stop();
    // True once the port is open and set; false when it could not be, or after `ms`.
    bool waitListening(int ms);
    // Why the thread ended by itself (the port could not be opened, set or read).
    QString lastError() const;
    QString portName() const { return portName_; }

protected:
    void run() override;

private:
    struct Shared;
    QString portName_;
    QObject *context_;
    Delivery deliver_;
    std::shared_ptr<Shared> shared_;
    int wake_[2] = {-1, -1};
};

// The reader of this run, null until started.
TBarCodeThread *BarCodeReader();
// Starts the reader on AppParam.BCScannerName, delivering to the main window's
// GetBarCode; it stops when the main window goes or the program ends.
void StartBarCodeReader(QWidget *mainWindow);
void StopBarCodeReader();

// The scanner's settings dialog as acBarCode, and its start with the main window.
void registerBarcodeScanner();

} // namespace velmar::client
