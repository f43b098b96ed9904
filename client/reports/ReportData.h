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

// The current row of an open query (the requisites' one row), copied: the
// report may be prepared after the query has moved on or closed.
class QueryRowDataset : public reporting::Dataset {
public:
    explicit QueryRowDataset(const db::Query &query) : rows_(currentRow(query)), data_(rows_) {}
    int rowCount() const override { return data_.rowCount(); }
    int fieldIndex(const QString &name) const override { return data_.fieldIndex(name); }
    QVariant value(int row, int field) const override { return data_.value(row, field); }

private:
    static db::ResultSet currentRow(const db::Query &query)
    {
        db::ResultSet rs;
        if (!query.isOpen() || query.eof())
            return rs;
        std::vector<db::Value> row;
        for (int i = 0; i < query.columnCount(); ++i) {
            rs.columns << query.columnName(i);
            row.push_back(query.value(i));
        }
        rs.rows.push_back(std::move(row));
        return rs;
    }
    db::ResultSet rows_;
    ResultSetDataset data_;
};

} // namespace velmar::client
