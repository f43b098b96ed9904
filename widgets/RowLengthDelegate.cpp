/*
 * Lets the standard delegate build the cell editor and then limits its length by the row being
 * edited.
 */
#include "widgets/RowLengthDelegate.h"

#include <QLineEdit>

namespace velmar::widgets {

TRowLengthDelegate::TRowLengthDelegate(std::function<int(int row)> maxLength, QObject *parent)
    : QStyledItemDelegate(parent), maxLength_(std::move(maxLength))
{
}

QWidget *TRowLengthDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // The limit is asked for each time an editor opens; editors that are not a QLineEdit are
        // left as they are.
        if (const int length = maxLength_(index.row()); length > 0)
            line->setMaxLength(length);
    }
    return editor;
}

} // namespace velmar::widgets
