#pragma once

#include "client/core/ChildRegistry.h"

#include <QString>
#include <QWidget>
#include <array>

class QAction;
class QMenu;
class QPushButton;
class QTableWidget;

namespace velmar::widgets {
class TDataGrid;
class TListModel;
} // namespace velmar::widgets

namespace velmar::client {

class ClientSession;

// The requisites of one counterparty, in the order of the edit panel.
struct TPersonParam {
    QString ShortName, FullName, ActualAddr, Phone, Email, LegalAddr, BossName, BossPos, BossFace, BossBasis,
        BankName, BankBIK, BankRas, BankCor, INN, KPP, OKPO, OGRN;
};

// One requisite: its label in the edit panel, its longest value, the
// procedure's input and output, and where it lives in TPersonParam.
struct PersonField {
    const char *label;
    int maxLength;
    const char *input;
    const char *column;
    QString TPersonParam::*member;
};
const std::array<PersonField, 18> &personFields();

// The group number the database keeps for a kind of counterparty window, and its caption.
int personGroup(TPersonType type);
QString personCaption(TPersonType type);

// The suppliers, the buyers or the own organisation with their requisites.
// Counterparties are never erased: deleting marks them, and a marked one can be restored.
class TfrmPerson : public QWidget, public TChildWindow {
    Q_OBJECT
public:
    explicit TfrmPerson(ClientSession &session, QWidget *parent = nullptr);

    // Reads the group's list; the main window calls it right after creating the window.
    void SetPersonType(TPersonType value);
    TPersonType PersonType() const { return personType_; }
    ChildIdentity childIdentity() const override;

    // The new id when creating, 0 for another successful call, -1 on failure.
    int EditPerson(int id, const TPersonParam &param, int newType);
    bool editorVisible() const;
    bool editorForNew() const { return editorNew_; }

    QAction *acNewPerson;
    QAction *acEditPerson;
    QAction *acDelPerson;
    widgets::TListModel *cdsPerson;
    widgets::TDataGrid *grdUnits;
    QMenu *pmGrid;
    QWidget *pnEditor;
    QTableWidget *vleEditor; // the name/value editor: "Поле", "Значение"
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    void UpdateActions();
    void ShowPersonEditor(int id);
    void acNewPersonExecute();
    void acEditPersonExecute();
    void acDelPersonExecute();
    void btnOKClick();
    TPersonParam editorValues() const;

    ClientSession &session_;
    TPersonType personType_ = ptSuppliers;
    bool editorNew_ = false;
    int editorId_ = 0; // the counterparty the editor shows, in the existing-counterparty mode
};

// Registers the window for the main window's acSuppliers, acBuyers and acMyOrg.
void registerPersonWindow();

} // namespace velmar::client
