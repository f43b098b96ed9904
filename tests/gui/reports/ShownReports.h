#pragma once

#include "client/reports/ReportRunner.h"
#include "reporting/Report.h"

#include <QStringList>

#include <string>

namespace velmar::test {

// Takes every report shown instead of the preview: its title, the texts of its prepared pages and
// what the engine left unsupported. Installed while it lives.
struct ShownReports {
    ShownReports()
    {
        client::setReportShower([this](reporting::Report &report, const QString &title, QWidget *) {
            titles << title;
            const auto prepared = report.prepare();
            shown.clear();
            pictures = 0;
            for (const auto &page : prepared.pages) {
                for (const auto &it : page.items) {
                    shown << it.text;
                    pictures += it.picture && !it.picture->image.isNull() ? 1 : 0;
                }
            }
            left = report.unsupported();
        });
    }
    ~ShownReports() { client::setReportShower({}); }
    ShownReports(const ShownReports &) = delete;
    ShownReports &operator=(const ShownReports &) = delete;

    bool shows(const QString &text) const { return shown.contains(text); }
    std::string pages() const { return shown.join(QLatin1Char('|')).toStdString(); }

    QStringList titles, shown, left;
    int pictures = 0; // pictures drawn on the last report's pages
};

} // namespace velmar::test
