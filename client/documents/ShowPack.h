#pragma once

#include <QDialog>

namespace velmar::db {
class Query;
}
namespace velmar::widgets {
class TDataGrid;
class TListModel;
} // namespace velmar::widgets

namespace velmar::client {

// The goods of a pack or a template, read-only, with their sum in the footer.
// Shown modally; it frees itself when closed.
class TfrmShowPack : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShowPack(QWidget *parent = nullptr);

    widgets::TListModel *cdsPack;
    widgets::TDataGrid *grdPack;
};

} // namespace velmar::client
