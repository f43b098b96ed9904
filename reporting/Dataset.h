#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace velmar::reporting {

// What a template's data band walks through. Rows are read by number, so the engine can look
// back at the last row of a group when it prints the group's footer. Values: QString, int,
// qlonglong, double, bool, QDate, QDateTime, QTime; an invalid QVariant is null.
class Dataset {
public:
    virtual ~Dataset() = default;
    virtual int rowCount() const = 0;
    // Case-insensitive, as templates spell field names freely; -1 when there is no such field.
    virtual int fieldIndex(const QString &name) const = 0;
    virtual QVariant value(int row, int field) const = 0;
};

// Rows held in memory: fixtures, benchmarks and small lists built by a program.
class TableDataset : public Dataset {
public:
    explicit TableDataset(QStringList fields = {}) : fields_(std::move(fields)) {}
    void addRow(std::vector<QVariant> row) { rows_.push_back(std::move(row)); }
    void clear() { rows_.clear(); }
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    int fieldIndex(const QString &name) const override
    {
        for (int i = 0; i < fields_.size(); ++i) {
            if (fields_[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    QVariant value(int row, int field) const override
    {
        const auto &r = rows_.at(static_cast<size_t>(row));
        return field >= 0 && static_cast<size_t>(field) < r.size() ? r[static_cast<size_t>(field)] : QVariant();
    }

private:
    QStringList fields_;
    std::vector<std::vector<QVariant>> rows_;
};

} // namespace velmar::reporting
