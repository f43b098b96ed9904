#pragma once

#include "reporting/Template.h"

#include <QIODevice>
#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

namespace velmar::reporting {

// How a prepared item looks; shared by every item an object of the template makes.
struct ItemStyle {
    FontDef font;
    FrameDef frame;
    QColor fill;
    quint8 hAlign = 0, vAlign = 0;
    bool wordWrap = true;
    qint16 rotation = 0;
    double gapX = 0, gapY = 0;
};

// A picture or the bars of a barcode (relative to the item's top left corner).
struct ItemPicture {
    QImage image;
    std::vector<QRectF> bars;
};

// One thing placed on a prepared page, in pixels at 96 dpi from the paper's top left corner. Kept
// small: a price list of 200 000 goods makes over a million of them.
struct PreparedItem {
    enum Kind : quint8 { Text, Line, Rect, Ellipse, Image, Bars };
    Kind kind = Text;
    float lineWidth = -1; // a text measured one line long at layout: its width, so drawing need not measure it
    QRectF rect; // a line runs from rect.topLeft() to rect.bottomRight()
    QString text;
    std::shared_ptr<const ItemStyle> look;
    std::shared_ptr<const ItemPicture> picture;

    const ItemStyle &style() const;
};

struct PreparedPage {
    QSizeF size; // px
    std::vector<PreparedItem> items;
};

// Takes prepared pages one at a time, in order (an export writing as the engine lays them out).
class PageSink {
public:
    virtual ~PageSink() = default;
    // `outline` is the page's first text, for a table of contents.
    virtual void addPage(PreparedPage page, const QString &outline) = 0;
};

struct PreparedReport {
    std::vector<PreparedPage> pages;
    QStringList outline; // the first text of each page, for the preview's outline
};

// A font whose size keeps its meaning in 96 dpi units on `device`-scaled painters.
QFont qtFont(const FontDef &f, double deviceDpi = 96.0);
// Qt alignment flags of a text item.
int textFlags(const PreparedItem &item);
// The size a text takes in 96 dpi units: one line when `wrap` is off, else broken to `width`.
// `oneLine`, when given, tells whether the text stays one line (its width is then the text's own).
QSizeF measureText(const QString &text, const FontDef &font, double width, bool wrap, bool *oneLine = nullptr);
// The height of a line of `font`: what a one-line text measures.
double lineHeight(const FontDef &font);

// Paints in page pixels: the caller scales the painter from 96 dpi to its device.
void renderPage(QPainter &painter, const PreparedPage &page);

// Our own file of prepared pages (the preview's "save" and "open").
void savePrepared(QIODevice &out, const PreparedReport &report);
PreparedReport loadPrepared(QIODevice &in); // throws std::runtime_error on a damaged file

} // namespace velmar::reporting
