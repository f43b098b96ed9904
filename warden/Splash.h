#pragma once

#include "platform/Keyboard.h"
#include "widgets/PictureButton.h"

#include <QDialog>
#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmar::warden {

class TDM;

// The sign-in window: the administrator's password and the connection boxes
// shared with the client. Accepted only with the data module's database
// connected as the server's administrator.
class TfrmSplash : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSplash(TDM &dm, QWidget *parent = nullptr);
    ~TfrmSplash() override;

    static constexpr int kWidth = 480;
    static constexpr int kHeight = 275;

    std::int8_t loginFailCount() const { return LoginFailCount; }
    // The database name of an attempt: host, "/" and port when there is one, ":" and path.
    QString databaseName() const;

    // Tests draw the security question's numbers themselves: fn(15) gives 0..14.
    void setRandomSource(std::function<int(int bound)> fn) { random_ = std::move(fn); }
    // Tests choose the database file instead of the file dialog.
    void setFileChooser(std::function<QString(const QString &startFolder)> fn)
    {
        chooseFile_ = std::move(fn);
    }

    QLabel *imgBackGrnd;
    widgets::TPictureButton *imgStartButton;
    widgets::TPictureButton *lblClose;
    QLineEdit *edPass;
    QLineEdit *edPath;
    QPushButton *btnPath;
    QLineEdit *edHost;
    QLineEdit *edPort;

public Q_SLOTS:
    void imgStartButtonClick();
    void btnPathClick();
    void lblCloseClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    // Whether the database just opened goes into the connection settings:
    // yes when they name it or nothing; asked when they name another.
    bool settingsFollow();

    TDM &dm_;
    std::int8_t LoginFailCount = 0;
    platform::LatinLayoutSwitch layoutSwitch_;
    std::function<int(int)> random_;
    std::function<QString(const QString &)> chooseFile_;
};

} // namespace velmar::warden
