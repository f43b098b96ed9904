#pragma once

#include "reporting/Dataset.h"
#include "reporting/Report.h"

#include <QDate>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace velmar::client {

// A report variable as the engine takes it: an expression. Texts and dates go as quoted texts,
// numbers as plain digits.
struct ReportVar {
    QString name;
    QString expression;
};
ReportVar textVar(const QString &name, const QString &text);
ReportVar numberVar(const QString &name, qint64 number);
ReportVar dateVar(const QString &name, const QDate &date); // the short date format, quoted

// A data set handed to the template under its fixed name ("frxDBSnapShot", "frxDBDocum", …).
struct ReportData {
    QString name;
    const reporting::Dataset *dataset = nullptr;
};

struct ReportRun {
    QString path; // the template's full path
    std::vector<ReportData> data;
    std::vector<ReportVar> vars;
    std::vector<std::pair<QString, QImage>> pictures; // by object name ("MyLogo")
    bool divisionByZeroGivesZero = false;             // the journal's component
};

// Step 1 of every print: false, with "Бланк не найден: " + the path in red on the status bar, when the
// template file is not there. Checked at every print, so a file deleted meanwhile is noticed.
bool templateFound(const QString &path);

// Steps 3–5: loads the template (which replaces any earlier layout and variables), sets the variables
// and shows the report. A template that cannot be read, or an expression that fails, is reported in
// a message box; false then.
bool ShowReport(const ReportRun &run, QWidget *parent);

// Where a prepared report goes: the preview window by default. Tests take the report instead.
using ReportShower = std::function<void(reporting::Report &report, const QString &title, QWidget *parent)>;
void setReportShower(ReportShower shower); // empty: back to the preview window

} // namespace velmar::client
