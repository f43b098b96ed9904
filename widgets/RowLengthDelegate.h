#pragma once

#include <QStyledItemDelegate>
#include <functional>

namespace velmar::widgets {

// Edits the cells of a key/value list (a two-column table whose rows are the
// record's fields) keeping each row's text to its field's length.
class TRowLengthDelegate : public QStyledItemDelegate {
public:
    // maxLength(row): the longest text of that row; 0 or less for no limit.
    TRowLengthDelegate(std::function<int(int row)> maxLength, QObject *parent);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

private:
    std::function<int(int)> maxLength_;
};

} // namespace velmar::widgets
