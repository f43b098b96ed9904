#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace velmar::client {

class ClientSession;

// The program settings without another editor: default counterparties, unit
// and warranty term, the look, maximised child windows, deleted records and
// the currency. Changes reach AppParam on OK; the registry when the program ends.
class TfrmSettings : public QDialog {
    Q_OBJECT
public:
    // applyScheme shows a colour scheme on the main window at once (may be empty).
    TfrmSettings(ClientSession &session, std::function<void(int)> applyScheme, QWidget *parent = nullptr);

    QTreeWidget *TreeView;
    QStackedWidget *PageControl;
    QComboBox *cboSupplier;
    QComboBox *cboBuyer;
    QComboBox *cboMyOrg;
    QComboBox *cboUnits;
    QComboBox *cboWarranty;
    QComboBox *cboTheme;
    QCheckBox *chkMDIChildMaximized;
    QCheckBox *chkShowDelGoods;
    QCheckBox *chkShowDelPerson;
    QCheckBox *chkShowDelDocum;
    QComboBox *cboCurrency;
    QLineEdit *edCurrencySimple;
    QLabel *lblCurrencySimple;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    static constexpr int kClientWidth = 518;
    static constexpr int kClientHeight = 410;

public Q_SLOTS:
    void reject() override; // Cancel and Esc

private:
    void FormCreate();
    void fillPersons();
    void fillUnits();
    void cboCurrencyChange();
    void btnOKClick();

    ClientSession &session_;
    std::function<void(int)> applyScheme_;
    // Counterparty lists whose entry stands for a choice: read whole, or chosen
    // by the user. Another one keeps the stored default on OK.
    QList<const QComboBox *> personChoices_;
};

// Registers the settings dialog as the main window's acSettings command.
void registerSettingsDialog();

} // namespace velmar::client
