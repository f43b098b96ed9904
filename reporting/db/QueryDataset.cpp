/*
 * Turns fetched query rows into the QVariant values a report reads: ResultSetDataset::value picks
 * the cell and reportValue converts it by its database type.
 */
#include "reporting/db/QueryDataset.h"

namespace velmar::reporting {

QVariant reportValue(const db::Value &v)
{
    switch (v.type()) {
    case db::Value::Type::Null:
        return {};
    case db::Value::Type::Integer:
        return qlonglong(v.toInt64());
    case db::Value::Type::Double:
    case db::Value::Type::Decimal:
    case db::Value::Type::Money:
        return v.toDouble();
    case db::Value::Type::Date:
        return v.toDate();
    case db::Value::Type::Time:
        return v.toTime();
    case db::Value::Type::Timestamp:
        return v.toDateTime();
    case db::Value::Type::Text:
        return v.toString();
    }
    return {};
}

QVariant ResultSetDataset::value(int row, int field) const
{
    // A row out of range makes at() throw, while a negative field or one past the row's end gives
    // an empty QVariant.
    const auto &r = rows_.rows.at(static_cast<size_t>(row));
    return field >= 0 && static_cast<size_t>(field) < r.size() ? reportValue(r[static_cast<size_t>(field)]) : QVariant();
}

} // namespace velmar::reporting
