#pragma once

#include "reporting/Dataset.h"
#include "reporting/Format.h"
#include "reporting/Prepared.h"
#include "reporting/Template.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace velmar::reporting {

// Preparing failed: an expression error (which object, what), or the user cancelled.
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ReportCancelled : public ReportError {
public:
    ReportCancelled() : ReportError("the report was cancelled") {}
};

// A template with its data: datasets by name, variables as expressions, pictures by object name.
// Loading a template replaces the layout and the variables; datasets and pictures stay.
class Report {
public:
    void setTemplate(Template t);
    void loadFromFile(const QString &path, const ReadOptions &options = {}); // throws TemplateError
    const Template &layout() const { return template_; }

    // Not owned; must outlive prepare(). Names compare case-insensitively.
    void setDataset(const QString &name, const Dataset *dataset);
    // The value is an expression: texts in quotes (quoteText), numbers as digits.
    void setVariable(const QString &name, const QString &expression);
    void clearVariables();
    void setPicture(const QString &objectName, const QImage &picture);

    void setFormatSettings(const FormatSettings &fs) { format_ = fs; }
    const FormatSettings &formatSettings() const { return format_; }
    // Division by zero gives 0 instead of stopping the report.
    void setDivisionByZeroGivesZero(bool on) { divZero_ = on; }
    bool divisionByZeroGivesZero() const { return divZero_; }
    // Called after each finished page with the count so far; false cancels (ReportCancelled).
    void setProgress(std::function<bool(int pages)> progress) { progress_ = std::move(progress); }

    // Lays the template out into pages. Throws ReportError.
    PreparedReport prepare();
    // The same, each page handed to `sink` as soon as it is laid out and not kept: memory stays
    // bounded whatever the number of rows. A template that shows the page count is laid out twice.
    void prepare(PageSink &sink);

    // Parts of the template left out: the reader's list, then what preparing met (once each).
    QStringList unsupported() const;

private:
    friend class Engine;
    Template template_;
    QHash<QString, const Dataset *> datasets_; // lower-case names
    QHash<QString, QString> variables_;
    QHash<QString, QImage> pictures_;
    FormatSettings format_;
    bool divZero_ = false;
    std::function<bool(int)> progress_;
    QStringList problems_;
};

} // namespace velmar::reporting
