#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace velmar::ziduvodev {

// Each dialog's Modal() fills a new dialog from its arguments, shows it and,
// on "ОК", writes the shown values back; it returns the modal result.

// The schedule of one operation.
class TfrmSchedule : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSchedule(QWidget *parent = nullptr);
    static int Modal(qint8 &MyInterval, qint8 &MyKey, double &MyTime, QWidget *parent = nullptr);

    void load(qint8 interval, qint8 key, double time);
    qint8 interval() const;
    qint8 key() const; // the day's index, -1 for daily
    double time() const;

    QRadioButton *rbMonth;
    QRadioButton *rbWeek;
    QRadioButton *rbDay;
    QComboBox *cboDay;
    QTimeEdit *edTime;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    void refillDays();
    void btnOKClick();
    QButtonGroup *rgInterval;
};

// The database file and SYSDBA's password.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *parent = nullptr);
    static int Modal(QString &Path, QString &Pass, QWidget *parent = nullptr);

    QLineEdit *edPath;
    QComboBox *cboLogin;
    QLineEdit *edPass;
    QPushButton *btnBrowse;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};

// The backup folder (Act 0) or the backup file to restore (Act 1), and the tool.
class TfrmBackup : public QDialog {
    Q_OBJECT
public:
    TfrmBackup(qint8 act, QWidget *parent = nullptr);
    static int Modal(QString &BackupPath, QString &GBakPath, qint8 Act, QWidget *parent = nullptr);

    QLabel *lblPath;
    QLineEdit *edPath;
    QLineEdit *edGBak;
    QPushButton *btnPath;
    QPushButton *btnGBak;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    // Runs every check, shows a message for each that fails; true when all pass.
    bool checkAll();

private:
    void btnPathClick();
    void btnGBakClick();
    qint8 act_;
};

// The FTP server of the price list.
class TfrmPriceList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPriceList(QWidget *parent = nullptr);
    static int Modal(QString &MyHost, QString &MyDir, QString &MyLogin, QString &MyPass, QWidget *parent = nullptr);
    // The same with the FTPS switch.
    static int Modal(QString &MyHost, QString &MyDir, QString &MyLogin, QString &MyPass, bool &MyTls,
                     QWidget *parent = nullptr);

    QLineEdit *edHost;
    QLineEdit *edDir;
    QLineEdit *edLogin;
    QLineEdit *edPass;
    QCheckBox *chkTls;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    void btnOKClick();
};

} // namespace velmar::ziduvodev
