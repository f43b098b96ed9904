#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace velmar::reporting {

// The bars of a one-dimensional barcode in modules (the narrowest bar is 1 wide).
struct BarcodeBars {
    std::vector<QRectF> bars;
    QSizeF size;
    QString text; // what a reader decodes, check digit included
};

// `barType` is the template's name (bcCodeEAN13, bcCode128, bcCode39, bcCode_2_5_interleaved, …).
// Returns false with `error` set when the type is unknown or the data does not fit it.
bool encodeBarcode(const QString &barType, const QString &data, BarcodeBars &out, QString &error);

} // namespace velmar::reporting
