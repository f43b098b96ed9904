#pragma once

#include "widgets/Dialogs.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QToolButton;

namespace velmar::client {

using widgets::Button;

// The fault kinds of the notification dialog.
enum NotifyKind : int {
    nkConnection = 1, // connection lost
    nkRead = 2,       // a read failed
    nkWrite = 3,      // a write failed
    nkWriteBusy = 4,  // another write is running
    nkDelete = 5,     // a record cannot be deleted
    nkNoStock = 6,    // goods not in stock
    nkExecute = 7     // a document cannot be executed
};
// Button modes: 0 OK; 1 Yes/No; 2 Retry/Cancel.
enum NotifyButtons : int { nbOk = 0, nbYesNo = 1, nbRetryCancel = 2 };

struct NotifyTexts {
    QString caption;
    QString message;
    QString recommendation;
    int picture = 0; // 0 the state picture, 1 none
};
// Texts of a kind; any other kind gives empty texts and picture 0.
NotifyTexts notifyTexts(int kind);

// The text between the first "[[" and the first "]]" after it; empty when
// either is missing.
QString ExtractReason(const QString &text);

// Shows the notification dialog modally (through the dialog layer, so tests
// script it) and returns the button pressed.
Button ShowNotify(NotifyKind kind, const QString &text, NotifyButtons buttons);

// A section of the notification dialog with an 18-pixel header that shows or
// hides its label.
class NotifySection : public QWidget {
    Q_OBJECT
public:
    NotifySection(const QString &title, QWidget *parent = nullptr);
    QLabel *label() const { return label_; }
    QToolButton *header() const { return header_; }
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);

    static constexpr int kHeaderHeight = 18;

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    QToolButton *header_;
    QLabel *label_;
    bool expanded_ = false;
};

// The notification dialog: a white top panel with the state picture and the
// message, two collapsible sections ("Рекомендации:", "Техническая
// информация:"), and a pair of buttons. It closes only through its buttons.
class TfrmNotify : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNotify(QWidget *parent = nullptr);

    // Steps before showing: texts of the kind, the detail and the buttons.
    void prepare(int kind, const QString &text, int buttons);
    Button result() const { return result_; }

    QWidget *pnTop;
    QLabel *imgState;
    QLabel *lblMessage;
    NotifySection *pnlSolutions;
    NotifySection *pnlDescript;
    QLabel *lblSolutions;
    QLabel *lblDescript;
    QWidget *pnBottom;
    QPushButton *btnLeft;
    QPushButton *btnRight;

    static constexpr int kClientWidth = 586;
    static constexpr int kClientHeight = 191;

public Q_SLOTS:
    void reject() override; // Esc and the close request do nothing

private:
    void pnlSolutionsExpand();
    void pnlSolutionsCollapse();
    void pnlDescriptExpand();
    void pnlDescriptCollapse();
    void sectionToggled(NotifySection *section, bool expanded);
    void finishWith(Button button);

    Button leftResult_ = Button::None;
    Button rightResult_ = Button::Ok;
    Button result_ = Button::None;
};

// The client's dialog layer: Qt dialogs whose notify() shows TfrmNotify.
// The program installs it at start: widgets::setDialogs(std::make_unique<ClientDialogs>()).
class ClientDialogs : public widgets::QtDialogs {
public:
    Button notify(int kind, const QString &text, int buttonsMode) override;
};

} // namespace velmar::client
