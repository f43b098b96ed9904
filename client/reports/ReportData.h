#pragma once

#include "reporting/db/QueryDataset.h"
#include "widgets/ListModel.h"

#include <QVariant>

namespace velmar::client {

using reporting::reportValue;
using reporting::ResultSetDataset;

// An in-memory list as its grid shows it, calculated fields included.
class ListModelDataset : public reporting::Dataset {
public:
    explicit ListModelDataset(const widgets::TListModel &model) : model_(model) {}
    int rowCount() const override { return model_.rowCount(); }
    int fieldIndex(const QString &name) const override { return model_.fieldIndex(name); }
    QVariant value(int row, int field) const override { return reportValue(model_.value(row, field)); }

private:
    const widgets::TListModel &model_;
};

} // namespace velmar::client
