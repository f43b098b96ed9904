/*
 * Turns text into bar rectangles with the zint library. encodeBarcode() looks the template's name
 * up in two tables: a 2D name goes to encodeMatrix(), which reads zint's module bitmap, while a
 * linear one has zint lay out vector rectangles, which are then rescaled to modules across and
 * fractions of the bar height down. Each call makes its own symbol, freed on return by its
 * deleter. The output's bars are replaced only once encoding has succeeded.
 */
#include "reporting/Barcode.h"

#include <zint.h>

#include <map>
#include <memory>

namespace velmar::reporting {

namespace {

// Two-dimensional codes: one rectangle per run of dark modules in each row.
bool encodeMatrix(int symbology, const QString &data, BarcodeBars &out, QString &error)
{
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> sym(ZBarcode_Create(), ZBarcode_Delete);
    if (!sym) {
        error = QStringLiteral("no memory for a barcode");
        return false;
    }
    sym->symbology = symbology;
    sym->input_mode = UNICODE_MODE;
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                   static_cast<int>(bytes.size()));
    // Codes below ZINT_ERROR are warnings: the symbol was still made and is used.
    if (rc >= ZINT_ERROR || sym->rows <= 0 || sym->width <= 0) {
        error = QString::fromLatin1(sym->errtxt);
        return false;
    }
    const int rows = std::min(sym->rows, 200), cols = std::min(sym->width, 1152);
    // Modules are packed eight to a byte, lowest bit first: column 10 is bit 2 of byte 1.
    auto dark = [&](int r, int c) { return (sym->encoded_data[r][c >> 3] >> (c & 7)) & 1; };
    out.bars.clear();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols;) {
            if (!dark(r, c)) {
                ++c;
                continue;
            }
            const int start = c;
            // Neighbouring dark modules become one rectangle: dark columns 0, 1, 2 and 4 give one
            // bar 3 wide at 0 and one 1 wide at 4.
            while (c < cols && dark(r, c))
                ++c;
            out.bars.emplace_back(start, r, c - start, 1);
        }
    }
    out.size = QSizeF(cols, rows);
    out.matrix = true;
    out.text = data;
    return true;
}

} // namespace

bool encodeBarcode(const QString &barType, const QString &data, BarcodeBars &out, QString &error)
{
    // Several names share a symbology. EAN-13 and EAN-8 both go to BARCODE_EANX, where zint
    // chooses by the number of digits.
    static const std::map<QString, int> types = {
        {QStringLiteral("bcCodeEAN13"), BARCODE_EANX},      {QStringLiteral("bcCodeEAN8"), BARCODE_EANX},
        {QStringLiteral("bcCodeUPC_A"), BARCODE_UPCA},      {QStringLiteral("bcCodeUPC_E0"), BARCODE_UPCE},
        {QStringLiteral("bcCode128"), BARCODE_CODE128},     {QStringLiteral("bcCode128A"), BARCODE_CODE128},
        {QStringLiteral("bcCode128B"), BARCODE_CODE128},    {QStringLiteral("bcCode128C"), BARCODE_CODE128},
        {QStringLiteral("bcCode39"), BARCODE_CODE39},       {QStringLiteral("bcCode39Extended"), BARCODE_EXCODE39},
        {QStringLiteral("bcCode93"), BARCODE_CODE93},       {QStringLiteral("bcCode_2_5_interleaved"), BARCODE_C25INTER},
        {QStringLiteral("bcCodeCodabar"), BARCODE_CODABAR}, {QStringLiteral("bcCodeMSI"), BARCODE_MSI_PLESSEY},
    };
    static const std::map<QString, int> matrices = {
        {QStringLiteral("bcCodeQR"), BARCODE_QRCODE},
        {QStringLiteral("bcCodeDataMatrix"), BARCODE_DATAMATRIX},
        {QStringLiteral("bcCodePDF417"), BARCODE_PDF417},
        {QStringLiteral("bcCodeAztec"), BARCODE_AZTEC},
    };
    if (const auto m = matrices.find(barType); m != matrices.end())
        return encodeMatrix(m->second, data, out, error);
    const auto it = types.find(barType);
    if (it == types.end()) {
        error = QStringLiteral("barcode kind %1 is not supported").arg(barType);
        return false;
    }
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> sym(ZBarcode_Create(), ZBarcode_Delete);
    if (!sym) {
        error = QStringLiteral("no memory for a barcode");
        return false;
    }
    sym->symbology = it->second;
    sym->show_hrt = 0;
    sym->whitespace_width = 0;
    sym->height = 50;
    const QByteArray bytes = data.trimmed().toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(sym.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                     static_cast<int>(bytes.size()), 0);
    if (rc >= ZINT_ERROR || !sym->vector) {
        error = QString::fromLatin1(sym->errtxt);
        return false;
    }
    // Vector output is at scale 1 with a 2x multiplier in this library version: normalise to modules.
    const double unit = sym->vector->width > 0 && sym->width > 0 ? sym->vector->width / sym->width : 1.0;
    out.bars.clear();
    double minY = 1e9, maxY = 0;
    for (auto *r = sym->vector->rectangles; r; r = r->next) {
        out.bars.emplace_back(r->x / unit, r->y, r->width / unit, r->height);
        minY = std::min<double>(minY, r->y);
        maxY = std::max<double>(maxY, r->y + r->height);
    }
    // Heights are shown as fractions of the full bar height.
    const double h = maxY > minY ? maxY - minY : 1;
    for (auto &b : out.bars)
        b = QRectF(b.x(), (b.y() - minY) / h, b.width(), b.height() / h);
    double right = 0;
    for (const auto &b : out.bars)
        right = std::max(right, b.right());
    out.size = QSizeF(right, 1);
    out.text = QString::fromUtf8(reinterpret_cast<const char *>(sym->text));
    // Where zint supplies no text, the trimmed input stands in.
    if (out.text.isEmpty())
        out.text = data.trimmed();
    return true;
}

} // namespace velmar::reporting
