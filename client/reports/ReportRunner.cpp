/*
 * Carries out one print from a ReportRun: loads the template, binds its data, variables and
 * pictures, and passes the report to the current shower. The helpers above ShowReport turn plain
 * values into the expressions the engine expects. Exceptions from loading to showing end in
 * ShowReport, which turns them into a false result.
 */
#include "client/reports/ReportRunner.h"

#include "client/core/FunctionSet.h"
#include "reporting/Expression.h"
#include "reporting/preview/ReportPreview.h"
#include "widgets/Dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace velmar::client {

namespace {

// Starts as an empty function, which ShowReport takes to mean the preview window.
ReportShower &shower()
{
    static ReportShower s;
    return s;
}

void showPreview(reporting::Report &report, const QString &title, QWidget *parent)
{
    // Preparation comes before the window is created, so an exception thrown here leaves no empty
    // preview behind.
    const reporting::PreparedReport pages = reporting::prepareWithProgress(report, parent, title);
    auto *preview = new reporting::ReportPreview(parent);
    preview->setWindowFlag(Qt::Window);
    // No pointer to the preview is kept, so it has to delete itself when the user closes it.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setPages(pages, title);
    // In front of the main window and with the keyboard, also after the dialog that asked for
    // the report and without a window manager to hand the keyboard over.
    preview->show();
    preview->raise();
    preview->activateWindow();
}

} // namespace

// Quoting makes the engine read the text as a literal instead of evaluating it as an expression.
ReportVar textVar(const QString &name, const QString &text) { return {name, reporting::quoteText(text)}; }

ReportVar numberVar(const QString &name, qint64 number) { return {name, QString::number(number)}; }

// Day 5 of month 3 is written as 05.03 and the year. An invalid date becomes an empty quoted text.
ReportVar dateVar(const QString &name, const QDate &date)
{
    return textVar(name, date.toString(QStringLiteral("dd.MM.yyyy")));
}

bool templateFound(const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    ShowStatus(QStringLiteral("Бланк не найден: ") + QDir::toNativeSeparators(path), 255);
    return false;
}

void setReportShower(ReportShower s) { shower() = std::move(s); }

bool ShowReport(const ReportRun &run, QWidget *parent)
{
    const QString title = QFileInfo(run.path).completeBaseName();
    reporting::Report report;
    try {
        report.loadFromFile(run.path);
        // The data sets are passed as plain pointers, so the caller must keep them alive until
        // ShowReport returns.
        for (const auto &d : run.data)
            report.setDataset(d.name, d.dataset);
        for (const auto &v : run.vars)
            report.setVariable(v.name, v.expression);
        for (const auto &[name, picture] : run.pictures)
            report.setPicture(name, picture);
        report.setDivisionByZeroGivesZero(run.divisionByZeroGivesZero);
        if (shower())
            shower()(report, title, parent);
        else
            showPreview(report, title, parent);
    } catch (const reporting::ReportCancelled &) {
        // Cancelling is the user's choice, so it returns false without the message box of the
        // handler below.
        return false;
    } catch (const std::exception &e) {
        widgets::dialogs().error(QStringLiteral("Ошибка печати"), QStringLiteral("Бланк %1 не может быть напечатан:\r%2")
                                                                        .arg(QDir::toNativeSeparators(run.path),
                                                                             QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

} // namespace velmar::client
