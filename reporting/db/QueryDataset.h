#pragma once

#include "database/Query.h"
#include "database/Value.h"
#include "reporting/Dataset.h"

#include <QVariant>

namespace velmar::reporting {

// A database value as the report engine reads it: money and decimals as numbers, dates as dates.
QVariant reportValue(const db::Value &v);

// The rows a query fetched, read by a template under a data set name. The rows are not copied:
// the result set must outlive the report's preparation.
class ResultSetDataset : public Dataset {
public:
    explicit ResultSetDataset(const db::ResultSet &rows) : rows_(rows) {}
    int rowCount() const override { return static_cast<int>(rows_.rows.size()); }
    int fieldIndex(const QString &name) const override { return rows_.column(name); }
    QVariant value(int row, int field) const override;

private:
    const db::ResultSet &rows_;
};

} // namespace velmar::reporting
