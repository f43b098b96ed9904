#pragma once

#include "reporting/Prepared.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace velmar::reporting {

class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every export throws ExportError when a file cannot be written and returns the files it wrote.

QStringList exportPdf(const PreparedReport &report, const QString &path, const QString &title = {});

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
