#pragma once

#include "client/core/ChildRegistry.h"

#include <QWidget>

class QAction;
class QMenu;

namespace velmar::widgets {
class TDataGrid;
class TListModel;
} // namespace velmar::widgets

namespace velmar::client {

class ClientSession;

// The units of measure or the warranty terms: a list of names with ids,
// created, renamed and removed through the database (which refuses to remove
// one still in use).
class TfrmUnits : public QWidget, public TChildWindow {
    Q_OBJECT
public:
    explicit TfrmUnits(ClientSession &session, QWidget *parent = nullptr);

    // Reads the list of the kind; the main window calls it right after creating the window.
    void SetUnitsType(TUnitsType value);
    TUnitsType UnitsType() const { return unitsType_; }
    ChildIdentity childIdentity() const override;

    enum Operation { opCreate = 0, opChange = 1, opDelete = 2 };
    // The new id for create, 0 for another successful call, -1 on failure.
    int EditItem(int id, Operation operation, const QString &name);

    QAction *acNewItem;
    QAction *acEditItem;
    QAction *acDelItem;
    widgets::TListModel *cdsUnits;
    widgets::TDataGrid *grdUnits;
    QMenu *pmGrid;

private:
    void UpdateActions();
    void acNewItemExecute();
    void acEditItemExecute();
    void acDelItemExecute();
    QString nameField() const;

    ClientSession &session_;
    TUnitsType unitsType_ = utUnits;
};

// Registers the window for the main window's acUnits and acWarranty.
void registerUnitsWindow();

} // namespace velmar::client
