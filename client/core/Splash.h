#pragma once

#include "database/Database.h"
#include "database/Query.h"
#include "database/Transaction.h"
#include "platform/Keyboard.h"
#include "widgets/PictureButton.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <cstdint>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QWidget;

namespace velmar::client {

using widgets::TPictureButton;

// The sign-in window, kept for the whole run: shown modally at start and again
// as the lock screen. Accepted means a user has signed in; its database then
// holds the name and parameter lines that proved valid (closed again).
class TfrmSplash : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);
    ~TfrmSplash() override;

    static constexpr int kWidth = 480;
    static constexpr int kHeight = 275;

    db::Database &database() { return *IBDatabase; }
    std::int8_t loginFailCount() const { return LoginFailCount; }

    // Tests draw the security question's numbers themselves: fn(15) gives 0..14.
    void setRandomSource(std::function<int(int bound)> fn) { random_ = std::move(fn); }

    QLabel *imgBackGrnd;
    TPictureButton *imgStartButton;
    TPictureButton *lblClose;
    QLabel *lblVersion;
    QLabel *lblCAPS;
    QLabel *lblLayout; // the layout in use, shown when no Latin layout could be switched on
    QLabel *imgHoliday;
    QLabel *lblLogin;
    QLineEdit *edLogin;
    QLabel *lblPass;
    QLineEdit *edPass;
    TPictureButton *imgConnectSet;
    QWidget *pnBottom;
    QLineEdit *edPath;
    QLineEdit *edHost;
    QLineEdit *edPort;
    QPushButton *btnOK;

    // The holiday picture shown (-1 none).
    int holidayIndex() const { return holidayIndex_; }

public Q_SLOTS:
    void imgStartButtonClick();
    void imgConnectSetClick();
    void btnOKClick();
    void lblCloseClick();
    // A termination signal (log-out, kill) while the window is shown ends the
    // program as lblClose does, without waiting for any open message box.
    void closeOnTermination();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void edLoginChange();
    void updateCapsLabel();
    void applyLatinLayout();
    void updateLayoutLabel();
    bool handleKey(QKeyEvent *event);

    std::unique_ptr<db::Database> IBDatabase;
    std::unique_ptr<db::Transaction> trReading;
    std::unique_ptr<db::Query> sqlReading;

    std::int8_t LoginFailCount = 0;
    // The layout from before the switch to a Latin one, given back once the
    // connection is tried and whenever the window hides.
    platform::LatinLayoutSwitch layoutSwitch_;
    int holidayIndex_ = -1;
    std::function<int(int)> random_;
};

} // namespace velmar::client
