/*
 * Measures text at 96 dpi, paints laid-out pages with QPainter, and writes and reads those pages
 * as a binary stream. Measuring and painting share one cache of fonts, metrics and one-line
 * widths, so a text is placed by the same width the layout found. Painting takes its fonts at the
 * device's dpi but its positions from the 96 dpi metrics, which works because the caller has
 * scaled the painter. Saving and loading must mirror each other field for field, as the stream
 * carries no field names.
 */
#include "reporting/Prepared.h"

#include "reporting/Limits.h"

#include <QDataStream>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>

#include <memory>
#include <vector>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <stdexcept>

namespace velmar::reporting {

// The painter is already scaled by deviceDpi / 96 and Qt scales point sizes by the device's dpi as
// well, so one of the two is divided out here. At 600 dpi a 10 pt font is made 1.6 pt: 1.6 * 600 /
// 72 is 13.3 units, and the painter's 6.25 turns that into 83.3 device pixels, which is 10 pt.
QFont qtFont(const FontDef &f, double deviceDpi)
{
    QFont font(f.family);
    // Qt refuses a point size of zero or less, hence the floor of 1 pt; it applies before the
    // scaling, so the result may be smaller.
    font.setPointSizeF(std::max(1.0, f.sizePt) * 96.0 / deviceDpi);
    // The style is a set of bits: 1 bold, 2 italic, 4 underline, 8 strike-out, so 5 is bold and
    // underlined.
    font.setBold(f.style & 1);
    font.setItalic(f.style & 2);
    font.setUnderline(f.style & 4);
    font.setStrikeOut(f.style & 8);
    // Unhinted glyphs scale evenly, so widths measured at 96 dpi still hold on a finer device.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

namespace {

struct CachedFont {
    FontDef def;
    double dpi = 0;
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics; // at 96 dpi only
    QHash<QString, double> advances;        // one-line widths already measured
};

// Fonts and their metrics are costly to make, and a template uses only a handful of them.
CachedFont &cached(const FontDef &f, double dpi)
{
    // Entries are held by pointer, so a reference stays good while the list grows; it ends when
    // the list is cleared below. Callers finish with one font before they ask for another.
    static std::vector<std::unique_ptr<CachedFont>> fonts;
    for (auto &c : fonts) {
        // The colour is left out of the match: it changes no metrics, and renderPage sets the pen
        // from the item's own style.
        if (c->dpi == dpi && c->def.sizePt == f.sizePt && c->def.style == f.style && c->def.family == f.family)
            return *c;
    }
    if (fonts.size() > 64)
        fonts.clear();
    auto c = std::make_unique<CachedFont>();
    c->def = f;
    c->dpi = dpi;
    c->font = qtFont(f, dpi);
    fonts.push_back(std::move(c));
    return *fonts.back();
}

const QFont &cachedFont(const FontDef &f, double dpi) { return cached(f, dpi).font; }

const QFontMetricsF &metrics96(const FontDef &f)
{
    // 3780 dots per metre are 96 dpi (3780 * 0.0254 = 96.01), so the metrics do not depend on the
    // screen the program runs on.
    static QImage device = [] {
        QImage i(4, 4, QImage::Format_RGB32);
        i.setDotsPerMeterX(3780);
        i.setDotsPerMeterY(3780);
        return i;
    }();
    CachedFont &c = cached(f, 96);
    // Made on first use, as entries cached for another dpi serve drawing only and need no metrics.
    if (!c.metrics)
        c.metrics = std::make_unique<QFontMetricsF>(c.font, &device);
    return *c.metrics;
}

bool oneLine(const QString &text) { return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')); }

// Shaping a text is the costly part of laying it out and of drawing it: each is done once.
double advance(const FontDef &f, const QString &text)
{
    CachedFont &c = cached(f, 96);
    if (auto it = c.advances.find(text); it != c.advances.end())
        return *it;
    if (c.advances.size() > 50000)
        c.advances.clear();
    // metrics96 finds the entry that `c` refers to and adds none, so `c` still holds for the
    // insert below.
    const double w = metrics96(f).horizontalAdvance(text);
    c.advances.insert(text, w);
    return w;
}

} // namespace

// A text without line breaks is answered from its cached width; anything else goes through Qt's
// paragraph layout. With wrapping on and a width of 100, a text 80 wide gives 80 by one line
// height and sets fitsLine, while one 120 wide is broken into lines and leaves it false. With
// wrapping off the width returned may exceed `width`.
QSizeF measureText(const QString &text, const FontDef &font, double width, bool wrap, bool *fitsLine)
{
    const QFontMetricsF &fm = metrics96(font);
    if (fitsLine)
        *fitsLine = false;
    // Most texts of a form are one short line: no layout needed for them.
    if (oneLine(text)) {
        const double w = advance(font, text);
        if (!wrap || w <= width) {
            if (fitsLine)
                *fitsLine = true;
            return QSizeF(w, fm.height());
        }
    }
    // The huge height leaves the text free to run down. The width is kept at 1 or more because a
    // memo narrower than its own gaps would pass zero or less.
    return fm.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e7), wrap ? Qt::TextWordWrap : 0, text).size();
}

double lineHeight(const FontDef &font) { return metrics96(font).height(); }

// An item without a look gets one shared default, so callers need no null check.
const ItemStyle &PreparedItem::style() const
{
    static const ItemStyle plain;
    return look ? *look : plain;
}

int textFlags(const PreparedItem &item)
{
    // Horizontal 1, 2 and 3 are centre, right and justified, vertical 1 and 2 are centre and
    // bottom; other values fall back to left and top.
    const ItemStyle &st = item.style();
    int flags = st.hAlign == 1 ? Qt::AlignHCenter : st.hAlign == 2 ? Qt::AlignRight : st.hAlign == 3 ? Qt::AlignJustify : Qt::AlignLeft;
    flags |= st.vAlign == 1 ? Qt::AlignVCenter : st.vAlign == 2 ? Qt::AlignBottom : Qt::AlignTop;
    if (st.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

namespace {

QPen framePen(const FrameDef &f)
{
    // A pen of width 0 is cosmetic in Qt, one device pixel at whatever scale, so the width is kept
    // at 0.1 or more. Flat caps end a side exactly at the corner.
    QPen pen(f.color.isValid() ? f.color : QColor(Qt::black));
    pen.setWidthF(std::max(0.1, f.width));
    pen.setStyle(f.style);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void drawFrame(QPainter &p, const QRectF &r, const FrameDef &f)
{
    // Sides are bits: 1 left, 2 right, 4 top, 8 bottom. 12 draws top and bottom, 15 the whole
    // rectangle in one call.
    if (f.sides == 0)
        return;
    p.setPen(framePen(f));
    // An item drawn before may have left a brush, and drawRect would paint it over this item's
    // content.
    p.setBrush(Qt::NoBrush);
    if (f.sides == 15) {
        p.drawRect(r);
        return;
    }
    if (f.sides & 1)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (f.sides & 2)
        p.drawLine(r.topRight(), r.bottomRight());
    if (f.sides & 4)
        p.drawLine(r.topLeft(), r.topRight());
    if (f.sides & 8)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

} // namespace

// Items are painted in list order, later ones on top. Pen, brush and font carry over from one item
// to the next, so a branch must set whatever it draws with.
void renderPage(QPainter &p, const PreparedPage &page)
{
    const double dpi = p.device() ? p.device()->logicalDpiY() : 96.0;
    // State is changed only where an item needs it: saving and restoring it around every item makes
    // a PDF page several times larger and slower to write.
    p.save();
    for (const auto &it : page.items) {
        const ItemStyle &st = it.style();
        // Only a turned text changes the transform, so only it is saved and restored. The test
        // leaves out empty texts because they stop before the transform is touched.
        const bool rotated = it.kind == PreparedItem::Text && st.rotation != 0 && !it.text.isEmpty();
        if (rotated)
            p.save();
        switch (it.kind) {
        case PreparedItem::Text: {
            if (st.fill.isValid())
                p.fillRect(it.rect, st.fill);
            // Fill and frame are drawn before the turn, so the box stays upright and only the text
            // rotates.
            drawFrame(p, it.rect, st.frame);
            if (it.text.isEmpty())
                break;
            p.setFont(cachedFont(st.font, dpi));
            p.setPen(st.font.color);
            QRectF r = it.rect;
            // The origin moves to the centre of the box. Qt turns clockwise for positive angles,
            // so the minus sign makes the stored angle count the other way. Unless the angle is a
            // multiple of 180 the sides swap: a box 100 by 20 becomes (-10, -50, 20, 100), so the
            // text runs along the box's long or short side as it should.
            if (st.rotation != 0) {
                p.translate(r.center());
                p.rotate(-st.rotation);
                r = st.rotation % 180 != 0 ? QRectF(-r.height() / 2, -r.width() / 2, r.height(), r.width())
                                           : QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height());
            }
            // The gaps are taken off after the turn, so gapX lies at the ends of the text's own
            // lines.
            const QRectF inner = r.adjusted(st.gapX, st.gapY, -st.gapX, -st.gapY);
            // A line that fits is placed by hand: laying it out as a paragraph costs far more.
            if (st.hAlign != 3 && oneLine(it.text)) {
                const QFontMetricsF &fm = metrics96(st.font);
                const double w = it.lineWidth >= 0 ? it.lineWidth : advance(st.font, it.text);
                // lineWidth is a float and the box a double; without the tolerance a text that
                // fits exactly could fail the test by rounding and be wrapped.
                if (w <= inner.width() + 0.01) {
                    const double x = st.hAlign == 1 ? inner.left() + (inner.width() - w) / 2
                                     : st.hAlign == 2 ? inner.right() - w
                                                      : inner.left();
                    const double top = st.vAlign == 1 ? inner.top() + (inner.height() - fm.height()) / 2
                                       : st.vAlign == 2 ? inner.bottom() - fm.height()
                                                        : inner.top();
                    p.drawText(QPointF(x, top + fm.ascent()), it.text);
                    break;
                }
            }
            // Reached by justified texts, texts with line breaks and lines too wide for the box.
            p.drawText(inner, textFlags(it), it.text);
            break;
        }
        case PreparedItem::Line:
            p.setPen(framePen(st.frame));
            p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
            break;
        case PreparedItem::Rect:
        case PreparedItem::Ellipse:
            // A shape has its whole outline or none: any side bit turns it on.
            p.setPen(st.frame.sides ? framePen(st.frame) : QPen(Qt::NoPen));
            p.setBrush(st.fill.isValid() ? QBrush(st.fill) : QBrush(Qt::NoBrush));
            if (it.kind == PreparedItem::Rect)
                p.drawRect(it.rect);
            else
                p.drawEllipse(it.rect);
            break;
        case PreparedItem::Image:
            if (it.picture && !it.picture->image.isNull())
                p.drawImage(it.rect, it.picture->image);
            drawFrame(p, it.rect, st.frame);
            break;
        case PreparedItem::Bars:
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            // Bars are stored relative to the item's corner. They are filled without a pen, since
            // an outline would widen them.
            for (const auto &b : it.picture ? it.picture->bars : std::vector<QRectF>{})
                p.drawRect(b.translated(it.rect.topLeft()));
            break;
        }
        if (rotated)
            p.restore();
    }
    p.restore();
}

namespace {

constexpr quint32 kMagic = 0x56524550; // our prepared pages
// The stream has no tags or lengths to skip by, so a change to the fields or their order needs a
// new number here; loadPrepared refuses a file with another one.
constexpr quint32 kVersion = 2;

QDataStream &operator<<(QDataStream &s, const FontDef &f) { return s << f.family << f.sizePt << qint32(f.style) << f.color; }
QDataStream &operator>>(QDataStream &s, FontDef &f)
{
    // Read through a qint32, the width operator<< writes, whatever type the member has.
    qint32 style = 0;
    s >> f.family >> f.sizePt >> style >> f.color;
    f.style = style;
    return s;
}
QDataStream &operator<<(QDataStream &s, const FrameDef &f)
{
    return s << qint32(f.sides) << f.width << f.color << qint32(f.style) << f.dbl;
}
QDataStream &operator>>(QDataStream &s, FrameDef &f)
{
    qint32 sides = 0, style = 0;
    s >> sides >> f.width >> f.color >> style >> f.dbl;
    f.sides = sides;
    f.style = static_cast<Qt::PenStyle>(style);
    return s;
}

} // namespace

void savePrepared(QIODevice &out, const PreparedReport &report)
{
    QDataStream s(&out);
    // Fixes how Qt's own types are encoded, so a later Qt still reads the file. loadPrepared must
    // set the same version.
    s.setVersion(QDataStream::Qt_6_4);
    s << kMagic << kVersion << quint32(report.pages.size()) << report.outline;
    // Styles and pictures are written once each and named by number after that.
    QHash<const void *, qint32> written;
    // The address tells two objects apart, which holds because the report keeps them alive while
    // it is written. Two items sharing a look and having no picture are written as 0, the style,
    // -1 and then 0, -1.
    auto shared = [&](const void *p, const std::function<void()> &write) {
        if (!p) {
            s << qint32(-1);
            return;
        }
        if (auto it = written.find(p); it != written.end()) {
            s << *it;
            return;
        }
        const auto number = static_cast<qint32>(written.size());
        written.insert(p, number);
        s << number;
        write();
    };
    for (const auto &page : report.pages) {
        s << page.size << quint32(page.items.size());
        for (const auto &it : page.items) {
            // The width measured at layout is not written; a loaded item keeps -1, and renderPage
            // measures its text again.
            s << quint8(it.kind) << it.rect << it.text;
            shared(it.look.get(), [&] {
                const ItemStyle &st = *it.look;
                s << st.font << st.frame << st.fill << st.hAlign << st.vAlign << st.wordWrap << st.rotation << st.gapX << st.gapY;
            });
            shared(it.picture.get(), [&] {
                s << it.picture->image << quint32(it.picture->bars.size());
                for (const auto &b : it.picture->bars)
                    s << b;
            });
        }
    }
}

PreparedReport loadPrepared(QIODevice &in)
{
    QDataStream s(&in);
    s.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, version = 0, pages = 0;
    PreparedReport r;
    s >> magic >> version;
    if (magic != kMagic || version != kVersion)
        throw std::runtime_error("not a file of prepared report pages");
    s >> pages >> r.outline;
    // A number seen before names what was read then; the next new number is followed by the thing.
    auto readShared = [&](auto &known, const auto &read) {
        qint32 number = -1;
        s >> number;
        // A null pointer was written as -1. A failed read gives null too, and the status check at
        // the end reports it.
        if (number < 0 || s.status() != QDataStream::Ok)
            return decltype(read())();
        if (static_cast<size_t>(number) < known.size())
            return known[static_cast<size_t>(number)];
        // Numbers are given in order, so a new one is the next one.
        if (static_cast<size_t>(number) != known.size())
            throw std::runtime_error("the file of prepared pages is damaged");
        auto made = read();
        known.resize(static_cast<size_t>(number) + 1);
        known[static_cast<size_t>(number)] = made;
        return made;
    };
    std::vector<std::shared_ptr<const void>> all; // one numbering for styles and pictures, as written
    // The status test ends the loop at the first failed read instead of running on to the stored
    // count.
    for (quint32 i = 0; i < pages && s.status() == QDataStream::Ok; ++i) {
        PreparedPage page;
        quint32 items = 0;
        s >> page.size >> items;
        const double largest = limits::paperMm * kPxPerMm + 1;
        // Written as "not within range" so that a NaN size is refused as well.
        if (!(page.size.width() > 0 && page.size.width() <= largest && page.size.height() > 0 &&
              page.size.height() <= largest) ||
            items > static_cast<quint32>(limits::itemsPerPage))
            throw std::runtime_error("the file of prepared pages is damaged");
        for (quint32 k = 0; k < items && s.status() == QDataStream::Ok; ++k) {
            PreparedItem it;
            quint8 kind = 0;
            s >> kind >> it.rect >> it.text;
            // Bars is the last enumerator, so a larger number is no Kind.
            if (kind > PreparedItem::Bars)
                throw std::runtime_error("the file of prepared pages is damaged");
            it.kind = static_cast<PreparedItem::Kind>(kind);
            auto look = readShared(all, [&]() -> std::shared_ptr<const void> {
                auto st = std::make_shared<ItemStyle>();
                s >> st->font >> st->frame >> st->fill >> st->hAlign >> st->vAlign >> st->wordWrap >> st->rotation >>
                    st->gapX >> st->gapY;
                return st;
            });
            it.look = std::static_pointer_cast<const ItemStyle>(look);
            auto picture = readShared(all, [&]() -> std::shared_ptr<const void> {
                auto pic = std::make_shared<ItemPicture>();
                quint32 bars = 0;
                s >> pic->image >> bars;
                for (quint32 b = 0; b < bars && s.status() == QDataStream::Ok; ++b) {
                    QRectF rb;
                    s >> rb;
                    pic->bars.push_back(rb);
                }
                return pic;
            });
            it.picture = std::static_pointer_cast<const ItemPicture>(picture);
            page.items.push_back(std::move(it));
        }
        r.pages.push_back(std::move(page));
    }
    // The loops merely stop on a failed read; this turns it into an error, so a half-read report
    // is not returned.
    if (s.status() != QDataStream::Ok)
        throw std::runtime_error("the file of prepared pages is damaged or cut short");
    return r;
}

} // namespace velmar::reporting
