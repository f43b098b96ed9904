#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace velmar::reporting {

// The bars of a barcode in modules (the narrowest bar is 1 wide).
struct BarcodeBars {
    std::vector<QRectF> bars;
    QSizeF size;
    QString text; // what a reader decodes, check digit included
    bool matrix = false; // a 2D code: bars are dark modules, `size` is columns × rows
};

// `barType` is the template's name (bcCodeEAN13, bcCode128, bcCode39, bcCode_2_5_interleaved, …, and the
// 2D bcCodeQR, bcCodeDataMatrix, bcCodePDF417, bcCodeAztec).
// Returns false with `error` set when the type is unknown or the data does not fit it.
bool encodeBarcode(const QString &barType, const QString &data, BarcodeBars &out, QString &error);

} // namespace velmar::reporting
