/*
 * Turns an XML report template, from a file or from bytes, into a Template of pages, bands and
 * objects. loadTemplate() reads the file and calls readTemplate(), which cleans the bytes, folds
 * an inheriting template into its parents as a tree of XmlNode, and writes that tree back to XML.
 * Reader then walks the XML once; root() has to run before finishScript(), because handlers are
 * checked against the script after the objects have named them. What makes a template unreadable
 * throws TemplateError, while features that are merely not handled are listed in
 * Template::unsupported and reading goes on.
 */
#include "reporting/Template.h"

#include "reporting/Limits.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

namespace velmar::reporting {

namespace {

// Windows-1251 upper half, for when the platform's converters do not know the code page.
const char16_t kCp1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C,
    0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A,
    0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9,
    0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Decodes a run of bytes that is not UTF-8 by the code page named in `codec`. Windows-1251 is done
// by hand under either of two names, other names go to Qt's converter, and a name Qt cannot
// resolve falls back to Latin-1, which has a character for each byte and so cannot fail.
QString decodeLegacy(const QByteArray &bytes, const QByteArray &codec)
{
    if (codec.compare("windows-1251", Qt::CaseInsensitive) == 0 || codec.compare("cp1251", Qt::CaseInsensitive) == 0) {
        QString out;
        for (const char ch : bytes) {
            // Below 0x80 the byte is ASCII, up to 0xBF it goes through the table, and from 0xC0 on
            // the letters stand in one unbroken run starting at U+0410: 0xE8 gives 0x0410 + 0x28 =
            // U+0438. This is why the table needs its first 64 entries only.
            const auto b = static_cast<unsigned char>(ch);
            if (b < 0x80)
                out += QLatin1Char(static_cast<char>(b));
            else if (b < 0xC0)
                out += QChar(kCp1251[b - 0x80]);
            else
                out += QChar(0x0410 + (b - 0xC0));
        }
        return out;
    }
    QStringDecoder dec(codec.constData());
    if (dec.isValid())
        return dec(bytes);
    return QString::fromLatin1(bytes);
}

// Length of the valid UTF-8 sequence at `i`, 0 when the byte there starts none.
int utf8Sequence(const QByteArray &d, qsizetype i)
{
    // Without the cast a platform with signed char would see bytes from 0x80 up as negative, and
    // they would pass the ASCII test below.
    const auto b = static_cast<unsigned char>(d[i]);
    int len = 0;
    if (b < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only begin an overlong form of an ASCII character, and lead bytes above
    // 0xF4 would go past U+10FFFF, so neither starts a sequence. A lone continuation byte, 0x80 to
    // 0xBF, fits no pattern and gives 0 too.
    if ((b & 0xE0) == 0xC0 && b >= 0xC2)
        len = 2;
    else if ((b & 0xF0) == 0xE0)
        len = 3;
    else if ((b & 0xF8) == 0xF0 && b <= 0xF4)
        len = 4;
    else
        return 0;
    // A sequence cut off by the end of the data is no sequence; its lead byte is then treated as a
    // legacy one.
    if (i + len > d.size())
        return 0;
    for (int k = 1; k < len; ++k) {
        if ((static_cast<unsigned char>(d[i + k]) & 0xC0) != 0x80)
            return 0;
    }
    return len;
}

// Keeps valid UTF-8 and re-encodes runs of other bytes from the legacy code page.
QByteArray repairUtf8(const QByteArray &d, const QByteArray &codec)
{
    // Invalid bytes gather in `bad` and are decoded as one run, so that a multi-byte code page
    // sees its characters whole. For CF F0 E8 under windows-1251, CF lacks a continuation byte and
    // the other two run past the end, so the three together become U+041F U+0440 U+0438.
    QByteArray out;
    out.reserve(d.size());
    QByteArray bad;
    for (qsizetype i = 0; i < d.size();) {
        const int len = utf8Sequence(d, i);
        if (len == 0) {
            bad += d[i++];
            continue;
        }
        // The pending run has to go out before the valid sequence that ends it, or the text would
        // change order.
        if (!bad.isEmpty()) {
            out += decodeLegacy(bad, codec).toUtf8();
            bad.clear();
        }
        out.append(d.constData() + i, len);
        i += len;
    }
    if (!bad.isEmpty())
        out += decodeLegacy(bad, codec).toUtf8();
    return out;
}

// Anything but "true", in whatever letter case, reads as false, including "1" and "yes".
bool parseBool(const QString &s) { return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

// Infinities and NaN are no number a designer writes: they read as missing.
double parseNumber(const QString &s, bool *ok = nullptr)
{
    // The decimal comma becomes a point before parsing: "12,5" gives 12.5. Text with both a
    // thousands comma and a point, such as "1,234.5", turns into "1.234.5" and fails, which
    // returns 0 with `ok` false.
    QString t = s.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool good = false;
    const double d = t.toDouble(&good);
    good = good && std::isfinite(d);
    if (ok)
        *ok = good;
    return good ? d : 0;
}

// Converts a decimal colour number to a QColor. An invalid QColor stands for "no colour" and is
// also the result for text that is no whole number, so callers that need a real colour must test
// isValid() and pick their own.
QColor parseColor(const QString &s)
{
    bool ok = false;
    qlonglong v = s.trimmed().toLongLong(&ok);
    if (!ok)
        return {};
    if (v == 0x1FFFFFFF || v == 536870911)
        return {};
    // System colours come either as negative numbers or with 0x80 in the top byte; the low byte is
    // the index in both forms. For example -16777211 is 0xFF000005 in its low 32 bits, so the
    // index is 5 and the result white.
    if (v < 0 || (v & 0xFF000000) == 0x80000000) {
        // System colours: the window's background and the button face are light, the rest black.
        const int index = static_cast<int>(v & 0xFF);
        if (index == 5)
            return Qt::white;
        if (index == 15)
            return QColor(240, 240, 240);
        return Qt::black;
    }
    // Red is in the lowest byte and blue in the third, the reverse of the usual RRGGBB: 255 is
    // pure red and 16711680 (0xFF0000) pure blue.
    const auto u = static_cast<quint32>(v);
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF));
}

// Maps an element name to its band kind, matching letter case exactly. When the name is no band,
// `isBand` is false and the returned MasterData is a mere filler, so the flag has to be tested
// first. Data bands 4 to 6 share the kind of a subdetail band.
BandKind bandKindOf(const QString &cls, bool *isBand)
{
    static const std::map<QString, BandKind> kinds = {
        {QStringLiteral("TfrxReportTitle"), BandKind::ReportTitle},
        {QStringLiteral("TfrxReportSummary"), BandKind::ReportSummary},
        {QStringLiteral("TfrxPageHeader"), BandKind::PageHeader},
        {QStringLiteral("TfrxPageFooter"), BandKind::PageFooter},
        {QStringLiteral("TfrxColumnHeader"), BandKind::ColumnHeader},
        {QStringLiteral("TfrxColumnFooter"), BandKind::ColumnFooter},
        {QStringLiteral("TfrxHeader"), BandKind::Header},
        {QStringLiteral("TfrxFooter"), BandKind::Footer},
        {QStringLiteral("TfrxMasterData"), BandKind::MasterData},
        {QStringLiteral("TfrxDetailData"), BandKind::DetailData},
        {QStringLiteral("TfrxSubdetailData"), BandKind::SubdetailData},
        {QStringLiteral("TfrxDataBand4"), BandKind::SubdetailData},
        {QStringLiteral("TfrxDataBand5"), BandKind::SubdetailData},
        {QStringLiteral("TfrxDataBand6"), BandKind::SubdetailData},
        {QStringLiteral("TfrxGroupHeader"), BandKind::GroupHeader},
        {QStringLiteral("TfrxGroupFooter"), BandKind::GroupFooter},
        {QStringLiteral("TfrxChild"), BandKind::Child},
        {QStringLiteral("TfrxOverlay"), BandKind::Overlay},
    };
    const auto it = kinds.find(cls);
    *isBand = it != kinds.end();
    return *isBand ? it->second : BandKind::MasterData;
}

// Attributes no page, band or object needs: designer state, names of components, hints.
const QSet<QString> &harmless()
{
    // The set also holds attributes that are read below, such as Left, Visible and Font.Name,
    // which spares the callers of listUnknown() from repeating them. A name added here goes
    // unreported for pages, bands and objects alike, even where a class does not read it.
    static const QSet<QString> s = {
        QStringLiteral("Name"), QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"),
        QStringLiteral("Height"), QStringLiteral("DataSet"), QStringLiteral("Font.Charset"),
        QStringLiteral("ParentFont"), QStringLiteral("Restrictions"), QStringLiteral("Tag"), QStringLiteral("TagStr"),
        QStringLiteral("ShowHint"), QStringLiteral("Hint"), QStringLiteral("IndexTag"),
        QStringLiteral("AllowVectorExport"), QStringLiteral("Description"), QStringLiteral("Frame.DropShadow"),
        QStringLiteral("Frame.ShadowWidth"), QStringLiteral("Frame.ShadowColor"), QStringLiteral("BrushStyle"),
        QStringLiteral("FillType"), QStringLiteral("Fill.ForeColor"), QStringLiteral("Fill.Style"),
        QStringLiteral("Style"), QStringLiteral("WordBreak"), QStringLiteral("Clipped"), QStringLiteral("Printable"),
        QStringLiteral("CharSpacing"), QStringLiteral("ParagraphGap"), QStringLiteral("Font.Quality"),
        QStringLiteral("HightQuality"), QStringLiteral("Transparent"), QStringLiteral("TransparentColor"),
        QStringLiteral("Zoom"), QStringLiteral("WideBarRatio"), QStringLiteral("Text"), QStringLiteral("DataField"),
        QStringLiteral("DataSetName"), QStringLiteral("ShiftMode"), QStringLiteral("GroupIndex"),
        QStringLiteral("DrillDown"), QStringLiteral("OutlineText"), QStringLiteral("AllowSplit"),
        QStringLiteral("KeepHeader"), QStringLiteral("KeepFooter"), QStringLiteral("Frame.Typ"),
        QStringLiteral("Frame.Width"), QStringLiteral("Frame.Color"), QStringLiteral("Frame.Style"),
        QStringLiteral("Font.Name"), QStringLiteral("Font.Height"), QStringLiteral("Font.Style"),
        QStringLiteral("Font.Color"), QStringLiteral("Color"), QStringLiteral("Fill.BackColor"),
        QStringLiteral("Visible"), QStringLiteral("Align"), QStringLiteral("Cursor"), QStringLiteral("Editable"),
        QStringLiteral("Duplicates"), QStringLiteral("SuppressRepeated"), QStringLiteral("Underlines"),
        QStringLiteral("UseDefaultCharset"), QStringLiteral("Frame.LeftLine.Color"),
        QStringLiteral("Frame.TopLine.Color"), QStringLiteral("Frame.RightLine.Color"),
        QStringLiteral("Frame.BottomLine.Color"), QStringLiteral("Frame.LeftLine.Width"),
        QStringLiteral("Frame.TopLine.Width"), QStringLiteral("Frame.RightLine.Width"),
        QStringLiteral("Frame.BottomLine.Width"), QStringLiteral("LargeDesignHeight"), QStringLiteral("HGuides.Text"),
        QStringLiteral("VGuides.Text"), QStringLiteral("PaperSize"), QStringLiteral("Frame.Typ"),
        QStringLiteral("MirrorMode"), QStringLiteral("Duplex"), QStringLiteral("Bin"), QStringLiteral("BinOtherPages"),
        QStringLiteral("PrintIfEmpty"), QStringLiteral("ResetPageNumbers"), QStringLiteral("Stretched"),
        QStringLiteral("FirstRowStartsNewColumn"), QStringLiteral("LineSpacing"), QStringLiteral("GapX"),
        QStringLiteral("GapY"), QStringLiteral("Formats"),
    };
    return s;
}

// Walks the cleaned XML and fills the Template it was given. Each method that takes the stream
// reader expects it on a start element and leaves it at that element's end, which keeps the nested
// loops in step. Fonts pass down from page to band to object as a by-value FontDef.
class Reader {
public:
    // Both arguments are kept by reference, so the template and the options have to outlive the
    // reader.
    Reader(Template &t, const ReadOptions &o) : t_(t), opt_(o) {}

    void unsupported(const QString &what)
    {
        // The same text is listed once, so a feature met again under the same object name does not
        // repeat in the report.
        if (!t_.unsupported.contains(what))
            t_.unsupported << what;
    }

    // Lists attributes that change the output but neither the reader knows nor the engine uses, and
    // handlers of events the script subset does not run. Returns the handlers it runs, by event.
    QHash<QString, QString> listUnknown(const QString &object, const QXmlStreamAttributes &attrs, const QSet<QString> &known)
    {
        // An attribute is dropped silently when the caller knows it, when it is in harmless(), or
        // when designerOnly() accepts it. What remains is split by the "On" prefix into event
        // handlers and plain properties.
        QHash<QString, QString> handlers;
        for (const auto &a : attrs) {
            const QString n = a.name().toString();
            if (known.contains(n) || harmless().contains(n) || designerOnly(n))
                continue;
            if (n.startsWith(QLatin1String("On"))) {
                // An event attribute without a procedure name binds nothing, so it is neither
                // returned nor reported.
                if (a.value().trimmed().isEmpty())
                    continue;
                if (n == QLatin1String("OnBeforePrint") || n == QLatin1String("OnAfterData")) {
                    // The procedure name is stored in lower case because finishScript() looks it
                    // up by that form. The pair added to handlerUses_ keeps the object and event
                    // for the message shown when no such procedure exists.
                    handlers.insert(n, a.value().toString().trimmed().toLower());
                    handlerUses_ << qMakePair(object + QStringLiteral(": ") + n, a.value().toString().trimmed().toLower());
                } else {
                    unsupported(QStringLiteral("%1: %2 (script)").arg(object, n));
                }
            } else {
                unsupported(QStringLiteral("%1: %2").arg(object, n));
            }
        }
        return handlers;
    }

    // Properties the designer keeps for itself or that print the same as their default.
    static bool designerOnly(const QString &n)
    {
        // The prefixes cover whole families of properties. Those ending in a dot do not match the
        // bare name, which is why "Hyperlink" is listed again among the names.
        static const QStringList prefixes = {
            QStringLiteral("Hyperlink."), QStringLiteral("ContentScaleOptions."), QStringLiteral("BarcodeText."),
            QStringLiteral("BackPicture"), QStringLiteral("Frame.LeftLine."), QStringLiteral("Frame.TopLine."),
            QStringLiteral("Frame.RightLine."), QStringLiteral("Frame.BottomLine."), QStringLiteral("PrintOptions."),
            QStringLiteral("PreviewOptions."), QStringLiteral("ReportOptions."),
            QStringLiteral("Fill.Gradient"), QStringLiteral("Fill.Glass"), QStringLiteral("Fill.Center"),
            QStringLiteral("Fill.Hatch")};
        static const QSet<QString> names = {
            QStringLiteral("FillGap"), QStringLiteral("ToNRows"), QStringLiteral("ToNRowsMode"),
            QStringLiteral("TestLine"), QStringLiteral("ColorBar"), QStringLiteral("Hyperlink"),
            QStringLiteral("MirrorMargins"), QStringLiteral("LargeDesignHeight"), QStringLiteral("Frame.Round"),
            QStringLiteral("DesignTime"), QStringLiteral("Locked"),
            QStringLiteral("PrintOnParent"), QStringLiteral("AutoFontSize"), QStringLiteral("ProcessingStage"),
            QStringLiteral("Exportable"), QStringLiteral("TextRenderType"), QStringLiteral("UseDefaultCharset"),
            QStringLiteral("Frame.ShadowColor"), QStringLiteral("FirstParagraphIndent"), QStringLiteral("Indent"),
            QStringLiteral("EndlessWidth"), QStringLiteral("PrintOnPreviousPage"), QStringLiteral("ShowFooterIfDrillDown"),
            QStringLiteral("ExpandDrillDown"), QStringLiteral("ResetPageNumbers"), QStringLiteral("Vertical"),
            QStringLiteral("BandFooter"), QStringLiteral("ColorPropName"), QStringLiteral("HAlignBreak"),
            QStringLiteral("OutlineExpand"), QStringLiteral("CharSet"), QStringLiteral("PrintOnLastPageOnly"),
            QStringLiteral("DataPage"), QStringLiteral("Zoom"), QStringLiteral("ZoomFactor"), QStringLiteral("MirrorMode"),
        };
        return names.contains(n) || std::any_of(prefixes.begin(), prefixes.end(), [&](const QString &p) { return n.startsWith(p); });
    }

    // Handlers objects name, checked against the script's procedures once it is read.
    QList<QPair<QString, QString>> handlerUses_;

    static QString attr(const QXmlStreamAttributes &a, const char *name, const QString &def = {})
    {
        // Only a null view, which is what a missing attribute gives, falls back to `def`.
        const auto v = a.value(QLatin1String(name));
        return v.isNull() ? def : v.toString();
    }
    static double num(const QXmlStreamAttributes &a, const char *name, double def)
    {
        // `def` serves both for a missing attribute and for one whose text is no finite number, so
        // bad input never reaches the layout as 0 unless 0 is the default.
        const auto v = a.value(QLatin1String(name));
        if (v.isNull())
            return def;
        bool ok = false;
        const double d = parseNumber(v.toString(), &ok);
        return ok ? d : def;
    }
    // Positions and sizes in pixels, kept within what any paper holds.
    static double px(const QXmlStreamAttributes &a, const char *name, double def)
    {
        // The default passes through the clamp as well, so the result is within the limit on
        // either path.
        return std::clamp(num(a, name, def), -limits::coordinatePx, limits::coordinatePx);
    }
    static int integer(const QXmlStreamAttributes &a, const char *name, int def, int lo, int hi)
    {
        return clampInt(num(a, name, def), lo, hi, def);
    }
    static bool flag(const QXmlStreamAttributes &a, const char *name, bool def)
    {
        // The default counts for a missing attribute only. One that is written but is not "true"
        // gives false, even where `def` is true.
        const auto v = a.value(QLatin1String(name));
        return v.isNull() ? def : parseBool(v.toString());
    }

    // Font and frame attributes under `prefix` ("Highlight." for a memo's conditional look).
    struct Prefixed {
        // These are references, so a Prefixed must not outlive the call that built it; font() and
        // frame() use it only as a local.
        const QXmlStreamAttributes &a;
        const QString &prefix;
        QStringView value(const char *n) const { return a.value(prefix + QLatin1String(n)); }
        double number(const char *n, double def) const
        {
            bool ok = false;
            const double d = parseNumber(value(n).toString(), &ok);
            return ok ? d : def;
        }
    };

    static FontDef font(const QXmlStreamAttributes &a, FontDef f, const QString &prefix = {})
    {
        // `f` arrives holding the parent's font, and an attribute replaces its own part only, so
        // whatever the element leaves out is inherited.
        const Prefixed p{a, prefix};
        const auto value = [&](const char *n) { return p.value(n); };
        const auto number = [&](const char *n, double def) { return p.number(n, def); };
        if (!value("Font.Name").isNull())
            f.family = value("Font.Name").toString();
        // A height is negative pixels at 96 per inch, turned into points at 72 per inch: -13 gives
        // 13 * 72 / 96 = 9.75. A positive height leaves a negative size, and the clamp below keeps
        // its sign.
        if (!value("Font.Height").isNull())
            f.sizePt = -number("Font.Height", -13) * 72.0 / 96.0;
        // Read after the height, so an explicit point size wins when both are written.
        if (!value("Font.Size").isNull())
            f.sizePt = number("Font.Size", 10);
        f.sizePt = std::clamp(f.sizePt, -1000.0, 1000.0);
        // The style is a set of four bits, hence the range 0 to 15; without the attribute the
        // inherited bits stay.
        f.style = clampInt(number("Font.Style", f.style), 0, 15, f.style);
        if (!value("Font.Color").isNull())
            f.color = parseColor(value("Font.Color").toString());
        // A colour that is unreadable or means "none" becomes black, so the font leaves here with
        // a colour that can be painted.
        if (!f.color.isValid())
            f.color = Qt::black;
        return f;
    }

    static FrameDef frame(const QXmlStreamAttributes &a, const QString &prefix = {})
    {
        const Prefixed p{a, prefix};
        const auto value = [&](const char *n) { return p.value(n); };
        const auto number = [&](const char *n, double def) { return p.number(n, def); };
        FrameDef f;
        // Sides are four bits, and 0, the value for a missing attribute, means no frame line at
        // all.
        f.sides = clampInt(number("Frame.Typ", 0), 0, 15, 0);
        f.width = std::clamp(number("Frame.Width", 1), 0.0, 100.0);
        if (!value("Frame.Color").isNull())
            f.color = parseColor(value("Frame.Color").toString());
        // Qt has no pen style for a double line, so that one sets a flag of its own and leaves the
        // pen style alone. An unknown or missing style keeps FrameDef's default.
        const auto st = value("Frame.Style");
        if (st == QLatin1String("fsDash"))
            f.style = Qt::DashLine;
        else if (st == QLatin1String("fsDot"))
            f.style = Qt::DotLine;
        else if (st == QLatin1String("fsDashDot"))
            f.style = Qt::DashDotLine;
        else if (st == QLatin1String("fsDashDotDot"))
            f.style = Qt::DashDotDotLine;
        else if (st == QLatin1String("fsDouble"))
            f.dbl = true;
        return f;
    }

    // A conditional look: the older files write one as Highlight.*, the newer keep a list of items.
    static std::optional<HighlightDef> highlight(const QXmlStreamAttributes &a, const QString &prefix)
    {
        // The condition decides whether there is a look at all: without one the other attributes
        // are ignored. `prefix` is "Highlight." when they sit on the memo itself and empty for an
        // item of the list.
        const QString condition = a.value(prefix + QLatin1String("Condition")).toString().trimmed();
        if (condition.isEmpty())
            return std::nullopt;
        const auto on = [&](const char *n, bool def) {
            const auto v = a.value(prefix + QLatin1String(n));
            return v.isNull() ? def : parseBool(v.toString());
        };
        HighlightDef h;
        h.condition = condition;
        h.applyFont = on("ApplyFont", true);
        h.applyFill = on("ApplyFill", true);
        h.applyFrame = on("ApplyFrame", false);
        h.visible = on("Visible", true);
        h.font = font(a, h.font, prefix);
        // font() has already turned an unusable colour into black, so the attribute is read a
        // second time to tell that case apart and give it red here.
        if (!a.value(prefix + QLatin1String("Font.Color")).isNull())
            h.font.color = parseColor(a.value(prefix + QLatin1String("Font.Color")).toString());
        if (!h.font.color.isValid())
            h.font.color = Qt::red;
        // Color is consulted only when Fill.BackColor is missing. With neither written,
        // parseColor() gets empty text and returns the invalid colour, meaning no fill.
        const auto fill = a.value(prefix + QLatin1String("Fill.BackColor"));
        h.fill = parseColor((fill.isNull() ? a.value(prefix + QLatin1String("Color")) : fill).toString());
        h.frame = frame(a, prefix);
        return h;
    }

    // Builds an object from the attributes of its element alone; nested elements are left to
    // objectChildren(). The shared properties are read first, then those of its class. For a class
    // it does not handle, `ok` is false and the result must be discarded, but the caller still has
    // to consume the element.
    ObjectDef object(const QString &cls, const QXmlStreamAttributes &a, const FontDef &parentFont, bool *ok)
    {
        ObjectDef o;
        *ok = true;
        o.name = attr(a, "Name", cls);
        o.rect = QRectF(px(a, "Left", 0), px(a, "Top", 0), px(a, "Width", 0), px(a, "Height", 0));
        o.visible = flag(a, "Visible", true);
        o.frame = frame(a);
        // Fill.BackColor goes before Color, and the number used when both are missing is one that
        // parseColor() turns into "no colour".
        o.fill = parseColor(attr(a, "Fill.BackColor", attr(a, "Color", QStringLiteral("536870911"))));
        static const QStringList docks = {QStringLiteral("baNone"),  QStringLiteral("baLeft"),
                                          QStringLiteral("baRight"), QStringLiteral("baCenter"),
                                          QStringLiteral("baWidth"), QStringLiteral("baBottom"),
                                          QStringLiteral("baClient")};
        // The dock is the position in this list, so the order is part of the meaning: baNone is 0,
        // baLeft 1, baClient 6. An unknown word gives -1, which max() turns into 0, no docking.
        o.dock = std::max<int>(0, static_cast<int>(docks.indexOf(attr(a, "Align", QStringLiteral("baNone")))));
        o.font = font(a, parentFont);
        QSet<QString> known;
        if (cls == QLatin1String("TfrxMemoView") || cls == QLatin1String("TfrxSysMemoView")) {
            o.kind = ObjectKind::Memo;
            o.text = attr(a, "Text");
            // Line ends are reduced to a single newline, so that a carriage return is not left as
            // a character at the end of each line.
            o.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            // A memo bound to a field with no text prints the field.
            if (o.text.isEmpty() && a.hasAttribute(QLatin1String("DataField")))
                o.text = QStringLiteral("[%1.\"%2\"]").arg(attr(a, "DataSetName"), attr(a, "DataField"));
            const QString h = attr(a, "HAlign", QStringLiteral("haLeft"));
            // Codes are 0 left, 1 centre, 2 right and 3 justified; an unknown word falls to left.
            // The vertical ones below run the same way from top to bottom.
            o.hAlign = h == QLatin1String("haCenter") ? 1 : h == QLatin1String("haRight") ? 2 : h == QLatin1String("haBlock") ? 3 : 0;
            const QString v = attr(a, "VAlign", QStringLiteral("vaTop"));
            o.vAlign = v == QLatin1String("vaCenter") ? 1 : v == QLatin1String("vaBottom") ? 2 : 0;
            o.wordWrap = flag(a, "WordWrap", true);
            o.autoWidth = flag(a, "AutoWidth", false);
            o.rotation = integer(a, "Rotation", 0, -360, 360);
            o.gapX = std::clamp(num(a, "GapX", 2), -1000.0, 1000.0);
            o.gapY = std::clamp(num(a, "GapY", 1), -1000.0, 1000.0);
            o.lineSpacing = std::clamp(num(a, "LineSpacing", 2), -1000.0, 1000.0);
            const QString sm = attr(a, "StretchMode");
            o.stretchMode = sm == QLatin1String("smActualHeight") ? 1 : sm == QLatin1String("smMaxHeight") ? 2 : 0;
            o.shiftAlways = attr(a, "ShiftMode", QStringLiteral("smAlways")) == QLatin1String("smAlways");
            o.canShrink = flag(a, "CanShrink", false);
            o.hideZeros = flag(a, "HideZeros", false);
            o.allowExpressions = flag(a, "AllowExpressions", true);
            const QString delims = attr(a, "ExpressionDelimiters", QStringLiteral("[,]"));
            // The text left of the first comma opens an expression and the text right of it closes
            // it: "[,]" gives "[" and "]", "<%,%>" gives "<%" and "%>". With no comma, or nothing
            // before it, ObjectDef's own delimiters stay.
            const auto comma = delims.indexOf(QLatin1Char(','));
            if (comma > 0) {
                o.openDelimiter = delims.left(comma);
                o.closeDelimiter = delims.mid(comma + 1);
            }
            o.htmlTags = flag(a, "AllowHTMLTags", false);
            const QString kind = attr(a, "DisplayFormat.Kind", QStringLiteral("fkText"));
            o.displayFormat.kind = kind == QLatin1String("fkNumeric")    ? QLatin1Char('n')
                                   : kind == QLatin1String("fkDateTime") ? QLatin1Char('d')
                                   : kind == QLatin1String("fkBoolean")  ? QLatin1Char('b')
                                                                         : QChar();
            o.displayFormat.format = attr(a, "DisplayFormat.FormatStr");
            const QString ds = attr(a, "DisplayFormat.DecimalSeparator");
            // A separator longer than one character counts by its first.
            if (!ds.isEmpty())
                o.displayFormat.decimalSeparator = ds.front();
            known = {QStringLiteral("HAlign"), QStringLiteral("VAlign"), QStringLiteral("WordWrap"),
                     QStringLiteral("AutoWidth"), QStringLiteral("Rotation"), QStringLiteral("StretchMode"),
                     QStringLiteral("CanShrink"), QStringLiteral("HideZeros"), QStringLiteral("AllowExpressions"),
                     QStringLiteral("ExpressionDelimiters"), QStringLiteral("AllowHTMLTags"),
                     QStringLiteral("DisplayFormat.Kind"), QStringLiteral("DisplayFormat.FormatStr"),
                     QStringLiteral("DisplayFormat.DecimalSeparator"),
                     QStringLiteral("DisplayFormat.ThousandSeparator")};
            // This look enters the list before those from a nested Highlights element, because
            // objectChildren() runs after this method.
            if (auto lit = highlight(a, QStringLiteral("Highlight.")))
                o.highlights.push_back(std::move(*lit));
            // The names are gathered from the element itself, since listUnknown() compares whole
            // names and would otherwise report each Highlight.* attribute on its own.
            for (const auto &attribute : a) {
                if (attribute.name().startsWith(QLatin1String("Highlight.")))
                    known << attribute.name().toString();
            }
        } else if (cls == QLatin1String("TfrxLineView")) {
            o.kind = ObjectKind::Line;
            o.diagonal = flag(a, "Diagonal", false);
            known = {QStringLiteral("Diagonal")};
        } else if (cls == QLatin1String("TfrxShapeView")) {
            o.kind = ObjectKind::Shape;
            static const QStringList shapes = {QStringLiteral("skRectangle"), QStringLiteral("skRoundRectangle"),
                                               QStringLiteral("skEllipse"),   QStringLiteral("skTriangle"),
                                               QStringLiteral("skDiamond"),   QStringLiteral("skDiagonal1"),
                                               QStringLiteral("skDiagonal2")};
            // As with docking, the shape is the position in the list, and an unknown word becomes
            // 0, a rectangle.
            o.shape = std::max<int>(0, static_cast<int>(shapes.indexOf(attr(a, "Shape", QStringLiteral("skRectangle")))));
            known = {QStringLiteral("Shape"), QStringLiteral("Curve")};
        } else if (cls == QLatin1String("TfrxPictureView")) {
            o.kind = ObjectKind::Picture;
            o.center = flag(a, "Center", false);
            o.stretched = flag(a, "Stretched", true);
            o.keepAspect = flag(a, "KeepAspectRatio", true);
            o.dataSet = attr(a, "DataSetName");
            o.dataField = attr(a, "DataField");
            o.fileLink = attr(a, "FileLink");
            const QString pd = attr(a, "Picture.PropData");
            if (!pd.isEmpty()) {
                // A picture that cannot be decoded leaves a null image and a note. The object
                // itself is kept, so its frame and place on the page are not lost.
                o.picture = decodePropPicture(QByteArray::fromHex(pd.toLatin1()));
                if (o.picture.isNull())
                    unsupported(QStringLiteral("%1: Picture.PropData (picture kind)").arg(o.name));
            }
            known = {QStringLiteral("Center"), QStringLiteral("KeepAspectRatio"), QStringLiteral("FileLink"),
                     QStringLiteral("Picture.PropData")};
        } else if (cls == QLatin1String("TfrxBarCodeView") || cls == QLatin1String("TfrxBarcode2DView")) {
            o.kind = ObjectKind::Barcode;
            o.twoD = cls == QLatin1String("TfrxBarcode2DView");
            o.barType = attr(a, "BarType", o.twoD ? QStringLiteral("bcCodeQR") : QStringLiteral("bcCode39"));
            o.expression = attr(a, "Expression");
            // A field alone becomes an expression in angle brackets, for example <Goods."Code">,
            // whereas a memo's field is put in square ones.
            if (o.expression.isEmpty() && a.hasAttribute(QLatin1String("DataField")))
                o.expression = QStringLiteral("<%1.\"%2\">").arg(attr(a, "DataSetName"), attr(a, "DataField"));
            o.text = attr(a, "Text");
            o.showText = flag(a, "ShowText", true);
            o.checksum = flag(a, "CalcCheckSum", true);
            o.rotation = integer(a, "Rotation", 0, -360, 360);
            // The newer 2D object may carry its text as UTF-16 hex.
            if (o.twoD && o.text.isEmpty() && a.hasAttribute(QLatin1String("HexData"))) {
                const QByteArray bytes = QByteArray::fromHex(attr(a, "HexData").toLatin1());
                // Two bytes make one UTF-16 unit in the machine's byte order: on a little-endian
                // one the hex 41004200 is 4 bytes, thus 2 units, "AB". An odd byte at the end is
                // dropped by the division.
                o.text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
            }
            known = {QStringLiteral("BarType"), QStringLiteral("Expression"), QStringLiteral("ShowText"),
                     QStringLiteral("CalcCheckSum"), QStringLiteral("Rotation"), QStringLiteral("HexData")};
            for (const auto &attribute : a) {
                if (attribute.name().startsWith(QLatin1String("BarProperties.")))
                    known << attribute.name().toString();
            }
        } else if (cls == QLatin1String("TfrxSubreport")) {
            o.kind = ObjectKind::Subreport;
            // Just the page's name is kept; readTemplate() looks the page up once all pages are
            // read, so it may stand later in the file.
            o.subPage = attr(a, "Page");
            known = {QStringLiteral("Page")};
        } else {
            *ok = false;
            unsupported(QStringLiteral("%1: object %2").arg(o.name, cls));
            return o;
        }
        // `known` was filled by the branch of the object's class, so a property that belongs to
        // another class is still reported here.
        o.onBeforePrint = listUnknown(o.name, a, known).value(QStringLiteral("OnBeforePrint"));
        return o;
    }

    static QImage decodePropPicture(const QByteArray &prop)
    {
        // 04 'Data' 0A <uint32 length> <picture stream>
        if (prop.size() < 10 || static_cast<unsigned char>(prop[0]) != 4 || prop.mid(1, 4) != "Data" ||
            static_cast<unsigned char>(prop[5]) != 0x0A)
            return {};
        // The length is copied out because it starts at byte 6, where a direct 32-bit read could
        // be misaligned. The header is 1 + 4 + 1 + 4 = 10 bytes, hence the minimum size above and
        // the offset below; a length beyond the data takes what is there.
        quint32 len = 0;
        std::memcpy(&len, prop.constData() + 6, 4);
        return decodeDelphiPicture(prop.mid(10, len));
    }

    // Reads children until the end of the current element, handing each start element to `f`.
    void children(QXmlStreamReader &x, const std::function<void(QXmlStreamReader &)> &f)
    {
        // `f` has to read its element to the end, with skipCurrentElement() or a nested
        // children(). Otherwise the next step would take a grandchild for a child. The loop also
        // stops on damaged XML without a word, so the reader's error must be checked afterwards.
        while (x.readNextStartElement())
            f(x);
    }

    // What an object holds inside its element: the list of a memo's conditional looks.
    void objectChildren(QXmlStreamReader &x, ObjectDef &o)
    {
        // This runs for objects that will be thrown away too, since it is what moves the reader
        // past their element.
        children(x, [&](QXmlStreamReader &c) {
            if (o.kind == ObjectKind::Memo && c.name() == QLatin1String("Highlights")) {
                items(c, [&](const QXmlStreamAttributes &ia) {
                    if (auto h = highlight(ia, QString()))
                        o.highlights.push_back(std::move(*h));
                });
                return;
            }
            c.skipCurrentElement();
        });
    }

    BandDef band(QXmlStreamReader &x, BandKind kind, const FontDef &pageFont)
    {
        // The attributes belong to the current start element, so they are taken and used up before
        // children() moves the reader on.
        const auto a = x.attributes();
        BandDef b;
        b.kind = kind;
        b.name = attr(a, "Name");
        b.top = px(a, "Top", 0);
        b.height = px(a, "Height", 0);
        b.width = px(a, "Width", 0);
        b.dataSetName = attr(a, "DataSetName");
        b.condition = attr(a, "Condition");
        b.filter = attr(a, "Filter");
        b.childName = attr(a, "Child");
        // The count is compared as a double before it becomes an int, so a huge number is refused
        // with its value in the message rather than being cut to the limit quietly.
        const double rows = num(a, "RowCount", 0);
        if (rows > limits::rowCount)
            throw TemplateError(QStringLiteral("band %1: RowCount %2 is more than the %3 rows a band without data may print")
                                    .arg(b.name)
                                    .arg(rows, 0, 'g', 12)
                                    .arg(limits::rowCount)
                                    .toStdString());
        b.rowCount = clampInt(rows, 0, limits::rowCount);
        b.visible = flag(a, "Visible", true);
        b.stretched = flag(a, "Stretched", false);
        b.startNewPage = flag(a, "StartNewPage", false);
        b.keepTogether = flag(a, "KeepTogether", false);
        b.keepChild = flag(a, "KeepChild", false);
        b.printOnFirstPage = flag(a, "PrintOnFirstPage", true);
        b.printOnLastPage = flag(a, "PrintOnLastPage", true);
        b.reprintOnNewPage = flag(a, "ReprintOnNewPage", false);
        b.printIfDetailEmpty = flag(a, "PrintIfDetailEmpty", false);
        b.printChildIfInvisible = flag(a, "PrintChildIfInvisible", false);
        b.columns = integer(a, "Columns", 0, 0, limits::columns);
        b.columnWidth = px(a, "ColumnWidth", 0);
        b.columnGap = px(a, "ColumnGap", 0);
        const auto handlers = listUnknown(b.name, a,
                    {QStringLiteral("Condition"), QStringLiteral("Filter"), QStringLiteral("Child"),
                     QStringLiteral("RowCount"), QStringLiteral("StartNewPage"), QStringLiteral("KeepTogether"),
                     QStringLiteral("KeepChild"), QStringLiteral("PrintOnFirstPage"), QStringLiteral("PrintOnLastPage"),
                     QStringLiteral("ReprintOnNewPage"), QStringLiteral("PrintIfDetailEmpty"),
                     QStringLiteral("PrintChildIfInvisible"), QStringLiteral("Columns"), QStringLiteral("ColumnWidth"),
                     QStringLiteral("ColumnGap")});
        b.onBeforePrint = handlers.value(QStringLiteral("OnBeforePrint"));
        b.onAfterData = handlers.value(QStringLiteral("OnAfterData"));
        // The band's own font attributes go over the page's font, and the result is what its
        // objects inherit.
        const FontDef bandFont = font(a, pageFont);
        children(x, [&](QXmlStreamReader &c) {
            bool ok = false;
            // object() must come before objectChildren(): it reads the attributes of the element
            // that the second call then leaves.
            auto o = object(c.name().toString(), c.attributes(), bandFont, &ok);
            objectChildren(c, o);
            if (ok)
                b.objects.push_back(std::move(o));
        });
        return b;
    }

    void page(QXmlStreamReader &x)
    {
        const auto a = x.attributes();
        PageDef p;
        p.name = attr(a, "Name");
        p.landscape = attr(a, "Orientation") == QLatin1String("poLandscape");
        // The defaults are A4 in millimetres, with the sides swapped for landscape. A size that is
        // written is taken as it stands, whatever the orientation says.
        p.paperWidth = num(a, "PaperWidth", p.landscape ? 297 : 210);
        p.paperHeight = num(a, "PaperHeight", p.landscape ? 210 : 297);
        // This check comes before the margins because they are clamped to half a side, and
        // std::clamp needs an upper bound that is not below its lower one.
        for (const double side : {p.paperWidth, p.paperHeight}) {
            if (!(side >= 1 && side <= limits::paperMm))
                throw TemplateError(QStringLiteral("page %1: paper %2 × %3 mm is not between 1 and %4 mm a side")
                                        .arg(p.name)
                                        .arg(p.paperWidth, 0, 'g', 12)
                                        .arg(p.paperHeight, 0, 'g', 12)
                                        .arg(limits::paperMm)
                                        .toStdString());
        }
        // Margins stay on the paper.
        p.leftMargin = std::clamp(num(a, "LeftMargin", 10), 0.0, p.paperWidth / 2);
        // Half the paper is the most one margin may take, so a pair never exceeds the sheet: on a
        // width of 210 mm each stops at 105.
        p.rightMargin = std::clamp(num(a, "RightMargin", 10), 0.0, p.paperWidth / 2);
        p.topMargin = std::clamp(num(a, "TopMargin", 10), 0.0, p.paperHeight / 2);
        p.bottomMargin = std::clamp(num(a, "BottomMargin", 10), 0.0, p.paperHeight / 2);
        p.endlessHeight = flag(a, "EndlessHeight", false);
        p.titleBeforeHeader = flag(a, "TitleBeforeHeader", true);
        p.printIfEmpty = flag(a, "PrintIfEmpty", true);
        // The chain of inherited fonts starts here from FontDef's defaults.
        p.font = font(a, FontDef{});
        if (num(a, "Columns", 1) > 1)
            unsupported(QStringLiteral("%1: Columns").arg(p.name));
        // DataSetName is in harmless(), so listUnknown() would let it pass; for a page it has to
        // be reported by hand.
        if (a.hasAttribute(QLatin1String("DataSetName")))
            unsupported(QStringLiteral("%1: DataSetName").arg(p.name));
        // The returned handlers are not used for a page, yet the call still notes them for the
        // check in finishScript().
        listUnknown(p.name, a,
                    {QStringLiteral("Orientation"), QStringLiteral("PaperWidth"), QStringLiteral("PaperHeight"),
                     QStringLiteral("LeftMargin"), QStringLiteral("RightMargin"), QStringLiteral("TopMargin"),
                     QStringLiteral("BottomMargin"), QStringLiteral("EndlessHeight"), QStringLiteral("TitleBeforeHeader"),
                     QStringLiteral("Columns"), QStringLiteral("ColumnWidth"), QStringLiteral("ColumnPositions.Text"),
                     QStringLiteral("EndlessWidth")});
        children(x, [&](QXmlStreamReader &c) {
            const QString cls = c.name().toString();
            bool isBand = false;
            const BandKind kind = bandKindOf(cls, &isBand);
            // Elements of a page are either bands or objects that stand on the page itself; the
            // latter inherit the page's font directly.
            if (isBand) {
                p.bands.push_back(band(c, kind, p.font));
                return;
            }
            bool ok = false;
            auto o = object(cls, c.attributes(), p.font, &ok);
            objectChildren(c, o);
            if (ok)
                p.freeObjects.push_back(std::move(o));
        });
        // The file keeps bands in the order they were made; they print in the order they stand.
        std::stable_sort(p.bands.begin(), p.bands.end(), [](const BandDef &l, const BandDef &r) { return l.top < r.top; });
        // Pages keep the order of the file. The sort just above is stable, so bands with an equal
        // Top keep theirs as well.
        t_.pages.push_back(std::move(p));
    }

    void items(QXmlStreamReader &x, const std::function<void(const QXmlStreamAttributes &)> &f)
    {
        // `f` sees the attributes only; whatever an item holds inside is skipped, which also
        // brings the reader to its end as children() requires.
        children(x, [&](QXmlStreamReader &c) {
            f(c.attributes());
            c.skipCurrentElement();
        });
    }

    // Takes variables from both the XML list and the binary stream, in the order they come. A
    // repeated name is added again rather than replaced.
    void addVariable(const QString &name, const QString &value)
    {
        // A name starting with a blank is a category heading.
        if (name.isEmpty() || name.startsWith(QLatin1Char(' ')))
            return;
        t_.variables.push_back(VariableDef{name, value});
    }

    // The older files keep data sets and variables in a binary property stream.
    void propData(const QByteArray &blob)
    {
        // One cursor is shared by the small readers below. Each checks that enough bytes are left
        // before it moves the cursor, and throws if not, so a stream that is cut short ends the
        // whole read.
        qsizetype i = 0;
        auto byte = [&]() -> int {
            if (i >= blob.size())
                throw TemplateError("the root PropData ends too early");
            return static_cast<unsigned char>(blob[i++]);
        };
        auto u32 = [&]() -> quint32 {
            if (i + 4 > blob.size())
                throw TemplateError("the root PropData ends too early");
            quint32 v = 0;
            // Copied rather than read in place, as the cursor may stand at any offset. The bytes
            // are taken in the machine's order.
            std::memcpy(&v, blob.constData() + i, 4);
            i += 4;
            return v;
        };
        auto bytes = [&](qsizetype n) {
            if (n < 0 || i + n > blob.size())
                throw TemplateError("the root PropData ends too early");
            const QByteArray b = blob.mid(i, n);
            i += n;
            return b;
        };
        int depth = 0;
        // Reads one value: a kind byte, then contents whose size depends on the kind. Kinds that
        // are of no use here are still read over and returned empty, since the next property
        // starts right behind them.
        std::function<QVariant()> value = [&]() -> QVariant {
            const int type = byte();
            switch (type) {
            case 0x01: { // list
                // Lists call this function again for their items, so the depth is limited to keep
                // a crafted nesting from exhausting the stack.
                if (++depth > limits::propDataDepth)
                    throw TemplateError(QStringLiteral("the root PropData nests lists deeper than %1 levels")
                                            .arg(limits::propDataDepth)
                                            .toStdString());
                QVariantList list;
                // A zero byte ends the list and is not one of its values. The byte() after the
                // loop consumes it, and throws when the data ran out before it came.
                while (i < blob.size() && blob[i] != 0)
                    list << value();
                byte();
                --depth;
                return list;
            }
            case 0x02:
                return static_cast<qint8>(byte());
            case 0x03: {
                const QByteArray b = bytes(2);
                qint16 v = 0;
                std::memcpy(&v, b.constData(), 2);
                return v;
            }
            case 0x04:
                return static_cast<qint32>(u32());
            case 0x05:
                bytes(10);
                return {};
            case 0x06:
            case 0x07:
                // This string has a one-byte length, so it holds 255 bytes at most; the longer
                // strings below carry four bytes of length. Text goes through repairUtf8() because
                // QString takes the bytes as UTF-8.
                return QString(repairUtf8(bytes(byte()), opt_.legacyCodec));
            case 0x08:
                return false;
            case 0x09:
                return true;
            case 0x0A:
                return bytes(u32());
            case 0x0C:
            case 0x14:
                return QString(repairUtf8(bytes(u32()), opt_.legacyCodec));
            case 0x12:
                return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes(qsizetype(u32()) * 2).constData()));
            case 0x13:
                bytes(8);
                return {};
            case 0x0D:
            case 0x00:
                return {};
            default:
                // Without knowing the kind there is no telling how long the value is, so the rest
                // of the stream cannot be read either.
                throw TemplateError("the root PropData holds a value of an unknown kind");
            }
        };
        // Items are text with attributes inside: Name="Total" Value="0" yields two matches, which
        // become the pairs Name/Total and Value/0.
        static const QRegularExpression pair(QStringLiteral(R"re((\w+)="([^"]*)")re"));
        while (i < blob.size()) {
            // A property is a length byte, a name of that length and a value. A length of zero
            // ends the stream's properties.
            const int len = byte();
            if (len == 0)
                break;
            const QString name = QString::fromLatin1(bytes(len));
            // The value is read even when the name is of no interest, because that is what moves
            // the cursor to the next property.
            const QVariant v = value();
            if (name != QLatin1String("Datasets") && name != QLatin1String("Variables"))
                continue;
            for (const auto &item : v.toList()) {
                QHash<QString, QString> attrs;
                for (auto it = pair.globalMatch(item.toString()); it.hasNext();) {
                    const auto m = it.next();
                    attrs.insert(m.captured(1), m.captured(2));
                }
                if (name == QLatin1String("Datasets"))
                    t_.datasets << attrs.value(QStringLiteral("DataSetName"));
                else
                    addVariable(attrs.value(QStringLiteral("Name")), attrs.value(QStringLiteral("Value")));
            }
        }
    }

    // Reads the report element: its own attributes, then its pages and lists. PropData goes first,
    // so the data sets and variables it holds stand ahead of those listed as elements.
    void root(QXmlStreamReader &x)
    {
        const auto a = x.attributes();
        t_.doublePass = flag(a, "EngineOptions.DoublePass", false);
        script_ = attr(a, "ScriptText.Text");
        if (const QString pd = attr(a, "PropData"); !pd.isEmpty())
            propData(QByteArray::fromHex(pd.toLatin1()));
        children(x, [&](QXmlStreamReader &c) {
            const QString cls = c.name().toString();
            if (cls == QLatin1String("TfrxReportPage")) {
                page(c);
            } else if (cls == QLatin1String("Datasets")) {
                items(c, [&](const QXmlStreamAttributes &ia) { t_.datasets << attr(ia, "DataSetName"); });
            } else if (cls == QLatin1String("Variables")) {
                items(c, [&](const QXmlStreamAttributes &ia) { addVariable(attr(ia, "Name"), attr(ia, "Value")); });
            } else if (cls == QLatin1String("TfrxDataPage")) {
                children(c, [&](QXmlStreamReader &d) {
                    // Components of a data page are named in the report one by one, so the user
                    // sees which are not carried over.
                    unsupported(QStringLiteral("%1: data component %2").arg(attr(d.attributes(), "Name"), d.name().toString()));
                    d.skipCurrentElement();
                });
            } else {
                // Styles are passed over without a note; other unknown elements are listed.
                if (cls != QLatin1String("Styles"))
                    unsupported(QStringLiteral("%1: %2").arg(attr(c.attributes(), "Name", cls), cls));
                c.skipCurrentElement();
            }
        });
    }

    // The script, once every object has named its handlers.
    void finishScript()
    {
        // The parser gets the same list of unsupported features, so its notes join those of the
        // layout. A script that counts as empty leaves the template without one.
        if (!scriptIsEmpty(script_))
            t_.script = parseScript(script_, t_.unsupported);
        for (const auto &[use, handler] : handlerUses_) {
            // With no script at all, each handler named by an object is reported as missing.
            if (!t_.script || !t_.script->handlers.contains(handler))
                unsupported(QStringLiteral("%1: no procedure %2 in the script").arg(use, handler));
        }
    }

private:
    Template &t_;
    const ReadOptions &opt_;
    // Set by root() and held as text until finishScript() parses it.
    QString script_;
};

} // namespace

// Reads a picture stream that begins with a class name: one length byte, the name, then the data.
// Returns a null image for empty or unreadable input, which callers test with isNull().
QImage decodeDelphiPicture(const QByteArray &stream)
{
    if (stream.isEmpty())
        return {};
    const int nameLen = static_cast<unsigned char>(stream[0]);
    const QByteArray cls = stream.mid(1, nameLen);
    QByteArray data = stream.mid(1 + nameLen);
    // For these two classes four more bytes stand between the name and the image and must be
    // dropped. With "TBitmap" the name ends after 1 + 7 = 8 bytes, so the image begins at byte 12;
    // other classes are taken from right behind the name.
    if ((cls == "TBitmap" || cls == "TJPEGImage") && data.size() >= 4)
        data = data.mid(4);
    QImage img;
    // No format is given, so Qt recognises it by the content and not by the class name.
    img.loadFromData(data);
    return img;
}

namespace {

// The bytes of a template as XML: no byte order mark, valid UTF-8, nothing after the root's end.
QByteArray cleanXml(const QByteArray &raw, const ReadOptions &options)
{
    // Checked before the copies and the repair below, each of which costs memory in step with the
    // input.
    if (raw.size() > limits::templateBytes)
        throw TemplateError(QStringLiteral("the template is larger than %1 MB").arg(limits::templateBytes / (1024 * 1024)).toStdString());
    QByteArray data = raw;
    // The mark has to go first, as it would fail the test below that the text begins with "<".
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    qsizetype start = 0;
    while (start < data.size() && std::isspace(static_cast<unsigned char>(data[start])))
        ++start;
    if (start >= data.size() || data[start] != '<')
        throw TemplateError("not a report template: the file does not start with XML");
    // Repaired before parsing because the XML reader stops with an error at bytes that are not
    // valid UTF-8.
    data = repairUtf8(data.mid(start), options.legacyCodec);
    // Text after the root's end (a designer's settings dump) is not part of the report.
    for (const char *end : {"</TfrxReport>", "</inherited>"}) {
        // The last match is needed: in an inheriting template, elements inside the root are named
        // "inherited" too, and the first closing tag would cut the root short.
        const auto pos = data.lastIndexOf(end);
        if (pos >= 0) {
            data.truncate(pos + static_cast<qsizetype>(std::strlen(end)));
            break;
        }
    }
    return data;
}

// An element with its attributes in file order, for putting an inherited template together.
struct XmlNode {
    // Children are held by value, so copying a node copies its whole subtree. Text between
    // elements is not kept, which suits templates whose data is in attributes.
    QString name;
    QList<QPair<QString, QString>> attrs;
    std::vector<XmlNode> children;

    QString attr(const QString &n) const
    {
        // Names are compared with letter case, and a missing attribute gives a null string.
        for (const auto &[k, v] : attrs) {
            if (k == n)
                return v;
        }
        return {};
    }
    void set(const QString &n, const QString &v)
    {
        // An existing attribute is changed in its place, so the order in the file stays; a new one
        // goes to the end.
        for (auto &[k, old] : attrs) {
            if (k == n) {
                old = v;
                return;
            }
        }
        attrs.append({n, v});
    }
};

// Far deeper than a template's report, page, band, object and list items.
constexpr int kXmlDepth = 32;

// Builds the tree by recursion, with the root at depth 0; the limit keeps deep nesting from using
// up the stack.
XmlNode readElement(QXmlStreamReader &x, int depth)
{
    if (depth > kXmlDepth)
        throw TemplateError(QStringLiteral("the template nests elements deeper than %1 levels").arg(kXmlDepth).toStdString());
    XmlNode n;
    n.name = x.name().toString();
    for (const auto &a : x.attributes())
        n.attrs.append({a.name().toString(), a.value().toString()});
    // Damaged XML ends this loop just as a closing tag does, so the calls return a partial tree
    // and parseXml() has to look for the error.
    while (x.readNextStartElement())
        n.children.push_back(readElement(x, depth + 1));
    return n;
}

// Parses a whole template into a tree, where `what` names the document in messages. Either root
// name is accepted, as the document may be a plain report or one that inherits.
XmlNode parseXml(const QByteArray &data, const QString &what)
{
    QXmlStreamReader x(data);
    if (!x.readNextStartElement())
        throw TemplateError(QStringLiteral("%1 is no report template: %2").arg(what, x.errorString()).toStdString());
    XmlNode root = readElement(x, 0);
    if (x.hasError())
        throw TemplateError(QStringLiteral("%1 is damaged at line %2: %3").arg(what).arg(x.lineNumber()).arg(x.errorString()).toStdString());
    if (root.name != QLatin1String("TfrxReport") && root.name != QLatin1String("inherited"))
        throw TemplateError(QStringLiteral("%1 is no report template: the root element is %2").arg(what, root.name).toStdString());
    return root;
}

// Writes the tree as XML again. The writer escapes the values, line breaks included, so multi-line
// texts survive being parsed a second time.
void writeXml(QXmlStreamWriter &w, const XmlNode &n)
{
    w.writeStartElement(n.name);
    for (const auto &[k, v] : n.attrs)
        w.writeAttribute(k, v);
    for (const auto &c : n.children)
        writeXml(w, c);
    w.writeEndElement();
}

// Searches all levels below `n`, depth first, but not `n` itself; the first match wins. An empty
// name finds nothing, or it would match any element without a Name. The pointer goes into a vector
// of children and is void once that vector grows.
XmlNode *findNamed(XmlNode &n, const QString &name)
{
    for (auto &c : n.children) {
        if (c.attr(QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) == 0 && !name.isEmpty())
            return &c;
        if (XmlNode *inner = findNamed(c, name))
            return inner;
    }
    return nullptr;
}

// Lists of data sets, variables and styles: an item names the one it keeps (InheritedName) or is new.
bool isList(const QString &name)
{
    return name == QLatin1String("Datasets") || name == QLatin1String("Variables") || name == QLatin1String("Styles");
}

// The key is the Name, or for an item without one the DataSetName. List items are compared with
// letter case, unlike objects.
QString itemKey(const XmlNode &item)
{
    const QString name = item.attr(QStringLiteral("Name"));
    return name.isEmpty() ? item.attr(QStringLiteral("DataSetName")) : name;
}

// The child's attributes over the parent's; its <inherited Name="X"> elements change the parent's
// object X, its other elements are new ones or replace the parent's of the same name.
void mergeInto(XmlNode &parent, const XmlNode &child, QStringList &notes)
{
    // ParentReport is left out, so the merged report does not name a parent any more.
    for (const auto &[k, v] : child.attrs) {
        if (k != QLatin1String("ParentReport"))
            parent.set(k, v);
    }
    for (const auto &c : child.children) {
        const QString name = c.attr(QStringLiteral("Name"));
        // The parent's object is sought at any depth, and the same rules then apply to it:
        // <inherited Name="Memo1" Left="20"/> moves Memo1 and leaves its text alone. If it is not
        // found, the element and all it holds are dropped with a note.
        if (c.name == QLatin1String("inherited")) {
            if (XmlNode *target = findNamed(parent, name))
                mergeInto(*target, c, notes);
            else
                notes << QStringLiteral("%1: not in the parent template").arg(name);
            continue;
        }
        if (isList(c.name)) {
            auto list = std::find_if(parent.children.begin(), parent.children.end(), [&](const XmlNode &p) { return p.name == c.name; });
            // A parent without such a list takes the child's list whole.
            if (list == parent.children.end()) {
                parent.children.push_back(c);
                continue;
            }
            for (const auto &item : c.children) {
                if (!item.attr(QStringLiteral("InheritedName")).isEmpty())
                    continue; // the parent's item, kept as it is
                // A new item replaces the parent's with an equal key, in the same position, or is
                // added at the end. Items without a key match none and are added.
                const QString key = itemKey(item);
                auto same = std::find_if(list->children.begin(), list->children.end(), [&](const XmlNode &p) { return !key.isEmpty() && itemKey(p) == key; });
                if (same != list->children.end())
                    *same = item;
                else
                    list->children.push_back(item);
            }
            continue;
        }
        // Only direct children are compared here. A match is replaced with everything inside it,
        // not merged; a new element goes to the end, and page() later sorts bands by position.
        auto same = std::find_if(parent.children.begin(), parent.children.end(),
                                 [&](const XmlNode &p) { return !name.isEmpty() && p.attr(QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) == 0; });
        if (same != parent.children.end())
            *same = c;
        else
            parent.children.push_back(c);
    }
}

// The parent file a template inherits from, beside it whatever folder the template names.
QString parentPath(const QString &named, const QString &folder)
{
    // Backslashes count as separators too, so "..\base\Main.fr3" comes down to "Main.fr3". Empty
    // text and the two dot names are refused because they would name a folder.
    const QString fileName = QString(named).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1).trimmed();
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        throw TemplateError(QStringLiteral("the template inherits from \"%1\", which names no file").arg(named).toStdString());
    // Bytes passed to readTemplate() without a folder in the options have no place to look for a
    // parent; loadTemplate() fills the folder in.
    if (folder.isEmpty())
        throw TemplateError(QStringLiteral("the template inherits from %1, but it was not read from a folder to look for it in")
                                .arg(fileName)
                                .toStdString());
    const QString path = QDir(folder).filePath(fileName);
    if (!QFileInfo(path).isFile())
        throw TemplateError(QStringLiteral("the parent template %1 is not beside the template in %2").arg(fileName, folder).toStdString());
    return path;
}

// An inherited template put together with its parents into one report.
XmlNode resolveInherited(const QByteArray &data, const ReadOptions &options, QStringList &seen, QStringList &notes)
{
    // `seen` holds the parents opened so far, so its last entry is the document being parsed, and
    // an empty list means the template itself.
    XmlNode child = parseXml(data, seen.isEmpty() ? QStringLiteral("the template") : seen.back());
    if (child.name != QLatin1String("inherited"))
        return child;
    const QString path = parentPath(child.attr(QStringLiteral("ParentReport")), options.folder);
    // The canonical path gives one spelling for a file reached through links, so the comparison
    // below holds. The first template is not in the list, so one that inherits from itself is read
    // once more as its own parent and caught on the next round.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (seen.contains(canonical))
        throw TemplateError(QStringLiteral("the template inherits from itself through %1").arg(QFileInfo(path).fileName()).toStdString());
    if (seen.size() >= limits::inheritanceDepth)
        throw TemplateError(QStringLiteral("the template inherits through more than %1 parents").arg(limits::inheritanceDepth).toStdString());
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TemplateError(QStringLiteral("cannot open the parent template %1: %2").arg(path, f.errorString()).toStdString());
    if (f.size() > limits::templateBytes)
        throw TemplateError(QStringLiteral("the parent template %1 is larger than %2 MB").arg(path).arg(limits::templateBytes / (1024 * 1024)).toStdString());
    seen << canonical;
    // The parent is completed with its own parents first and the child's changes go on top, so the
    // template nearest the user has the last word.
    XmlNode parent = resolveInherited(cleanXml(f.readAll(), options), options, seen, notes);
    mergeInto(parent, child, notes);
    parent.name = QStringLiteral("TfrxReport");
    return parent;
}

} // namespace

// Reads a template from memory in fixed steps: clean the bytes, resolve inheritance, read the
// elements, finish the script, then link subreports to their pages. Throws TemplateError when the
// result would not be a usable report.
Template readTemplate(const QByteArray &raw, const ReadOptions &options)
{
    QByteArray data = cleanXml(raw, options);
    QStringList notes;
    {
        // A separate reader looks at the root's name alone. If the template inherits, the merged
        // tree is written back into `data`, so that Reader has one kind of input whether or not
        // there were parents.
        QXmlStreamReader peek(data);
        if (peek.readNextStartElement() && peek.name() == QLatin1String("inherited")) {
            QStringList seen;
            const XmlNode merged = resolveInherited(data, options, seen, notes);
            data.clear();
            QXmlStreamWriter w(&data);
            writeXml(w, merged);
        }
    }
    Template t;
    // Notes from merging come first in the list that Reader then adds to.
    t.unsupported = notes;
    Reader reader(t, options);
    QXmlStreamReader x(data);
    if (!x.readNextStartElement())
        throw TemplateError(QStringLiteral("not a report template: %1").arg(x.errorString()).toStdString());
    if (x.name() != QLatin1String("TfrxReport"))
        throw TemplateError(QStringLiteral("not a report template: the root element is %1").arg(x.name()).toStdString());
    reader.root(x);
    reader.finishScript();
    // The walk stops quietly at damaged XML, so this check is what keeps a half-read template from
    // being returned.
    if (x.hasError())
        throw TemplateError(QStringLiteral("the template is damaged at line %1: %2")
                                .arg(x.lineNumber())
                                .arg(x.errorString())
                                .toStdString());
    if (t.pages.empty())
        throw TemplateError("the template has no report page");
    // Pages a subreport prints in its box do not print on their own.
    for (auto &page : t.pages) {
        for (const auto &b : page.bands) {
            for (const auto &o : b.objects) {
                if (o.kind != ObjectKind::Subreport)
                    continue;
                // Page names are compared without letter case, and a subreport that names no page
                // matches none.
                auto body = std::find_if(t.pages.begin(), t.pages.end(), [&](const PageDef &p) {
                    return !o.subPage.isEmpty() && p.name.compare(o.subPage, Qt::CaseInsensitive) == 0;
                });
                // A page that names itself is reported like a missing one, since it would have to
                // print inside its own box.
                if (body == t.pages.end() || &*body == &page)
                    reader.unsupported(QStringLiteral("%1: no page %2 to print").arg(o.name, o.subPage));
                else
                    body->subreportBody = true;
            }
        }
    }
    return t;
}

// Reads a template file and makes its folder known, both for finding parents during the read and
// in the returned template.
Template loadTemplate(const QString &path, const ReadOptions &options)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TemplateError(QStringLiteral("cannot open %1: %2").arg(path, f.errorString()).toStdString());
    // The size is tested before readAll(), so a file over the limit is not loaded into memory
    // first.
    if (f.size() > limits::templateBytes)
        throw TemplateError(QStringLiteral("%1 is larger than %2 MB").arg(path).arg(limits::templateBytes / (1024 * 1024)).toStdString());
    // The options are copied because the caller's are constant; a folder set there gives way to
    // the one the file lies in.
    ReadOptions withFolder = options;
    withFolder.folder = QFileInfo(path).absolutePath();
    Template t = readTemplate(f.readAll(), withFolder);
    t.folder = withFolder.folder;
    return t;
}

} // namespace velmar::reporting
