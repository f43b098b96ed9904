#pragma once

#include "reporting/Prepared.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace velmar::reporting {

class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every export throws ExportError when a file cannot be written and returns the files it wrote.

QStringList exportPdf(const PreparedReport &report, const QString &path, const QString &title = {});

// PDF and HTML written page by page as the engine lays them out (Report::prepare(PageSink &)): no page
// is kept once written. finish() ends the file and returns the files written.
class PdfExport : public PageSink {
public:
    PdfExport(const QString &path, const QString &title = {});
    ~PdfExport() override;
    void addPage(PreparedPage page, const QString &outline) override;
    QStringList finish();

private:
    struct Writer;
    QString path_, title_;
    std::unique_ptr<Writer> w_;
};

class HtmlExport : public PageSink {
public:
    HtmlExport(const QString &path, const QString &title = {});
    ~HtmlExport() override;
    void addPage(PreparedPage page, const QString &outline) override;
    QStringList finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};

// One picture per page: "name.png" for a one-page report, "name_1.png", "name_2.png"… otherwise.
// `format` is "PNG" or "JPEG".
QStringList exportImages(const PreparedReport &report, const QString &path, const char *format = "PNG",
                         int dpi = 150);
QImage renderImage(const PreparedPage &page, int dpi);

// Pages of fixed width with every item placed where it stands; pictures and barcodes as PNG files in
// the folder "<name>_files" beside the page.
QStringList exportHtml(const PreparedReport &report, const QString &path, const QString &title = {});

// Texts in positioned frames, lines and boxes as drawing shapes, pictures and barcodes as PNG.
QStringList exportRtf(const PreparedReport &report, const QString &path);

} // namespace velmar::reporting
