/*
 * Writes prepared pages as PDF, pictures, HTML or RTF, from coordinates at 96 units to the inch.
 * PDF and pictures are painted through renderPage(); HTML and RTF translate each item into markup
 * and take barcodes as PNG from itemImage(). PdfExport and HtmlExport receive pages one by one
 * through addPage(), then finish() completes the file and returns the paths written. exportRtf()
 * gathers its whole body in memory instead, because the font and colour tables that precede it are
 * known only after the last item. A file that cannot be written is reported by throwing
 * ExportError.
 */
#include "reporting/Export.h"

#include "reporting/Limits.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velmar::reporting {

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves an earlier file at this path as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw ExportError(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()).toStdString());
}

QString pagePath(const QString &path, int index, int count)
{
    // A single page keeps the path as given. Otherwise pages count from 1 before the last suffix:
    // report.v2.png becomes report.v2_1.png, report.v2_2.png.
    if (count == 1)
        return path;
    const QFileInfo fi(path);
    return fi.dir().filePath(QStringLiteral("%1_%2.%3").arg(fi.completeBaseName()).arg(index + 1).arg(fi.suffix()));
}

// The pixel size of `size` (96 dpi units) drawn at `scale`, the scale lowered when the picture would
// take more than limits::imagePixels: memory stays bounded whatever the paper says.
QSize boundedPixels(QSizeF size, double &scale)
{
    const double w = std::max(1.0, std::fabs(size.width())), h = std::max(1.0, std::fabs(size.height()));
    const double wanted = scale;
    // The area grows with the square of the scale, hence the root. If the budget were 100 million
    // pixels, a 20000 by 20000 picture would get a scale of 0.5. The caller's scale is changed
    // too, so that it draws at the size really allocated.
    scale = std::min(scale, std::sqrt(static_cast<double>(limits::imagePixels) / (w * h)));
    scale = std::min({scale, 65535.0 / w, 65535.0 / h}); // the largest side a JPEG holds
    // Rounded up, a partly covered pixel is kept; on a lowered scale rounding down keeps the budget.
    const auto side = [&](double v) { return clampInt(scale < wanted ? std::floor(v * scale) : std::ceil(v * scale), 1, 65535); };
    return QSize(side(w), side(h));
}

// A picture or a barcode as it is drawn, for formats that take pictures only.
QImage itemImage(const PreparedItem &it, double scale)
{
    // A picture goes out at its own resolution and ignores the scale; a missing one gives a null
    // image, which callers rule out beforehand.
    if (it.kind == PreparedItem::Image)
        return it.picture ? it.picture->image : QImage();
    const QSize size = boundedPixels(it.rect.size(), scale);
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(scale, scale);
    // Without a pen the bars get no outline, which would widen them and narrow the gaps a reader
    // measures.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    if (it.picture) {
        for (const auto &b : it.picture->bars)
            p.drawRect(b);
    }
    return img;
}

QByteArray pngBytes(const QImage &img)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

QString cssColor(const QColor &c) { return c.name(QColor::HexRgb); }

// QString::number() uses a decimal point whatever the locale, as CSS requires: 10 gives 10.00px.
QString px(double v) { return QString::number(v, 'f', 2) + QStringLiteral("px"); }

QString cssBorder(const FrameDef &f)
{
    // A double line takes precedence over the pen style, and styles other than dash and dot come
    // out solid. The width is held to at least 0.5 so that a hairline frame does not vanish.
    const QString style = f.dbl ? QStringLiteral("double") : f.style == Qt::DashLine ? QStringLiteral("dashed")
                                                         : f.style == Qt::DotLine    ? QStringLiteral("dotted")
                                                                                     : QStringLiteral("solid");
    return QStringLiteral("%1 %2 %3").arg(px(std::max(0.5, f.width)), style, cssColor(f.color));
}

} // namespace

// Qt's PDF writer takes and frees large buffers for every page it compresses. With the allocator's
// defaults each of them goes back to the system and comes again (a third of a long report's time
// spent in page faults); while a PDF is written, freed memory is kept for the next page, and it is
// returned when the file is done.
class KeepFreedMemory {
public:
    KeepFreedMemory()
    {
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
        // mallopt() acts on the whole process, not just on this writer. Free memory at the top of
        // the heap now goes back to the system only beyond 128 MB.
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
    }
    ~KeepFreedMemory()
    {
#ifdef __GLIBC__
        // 128 KB is glibc's starting value for both thresholds. Resetting them does not release
        // what has piled up, so malloc_trim() does that.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        malloc_trim(0);
#endif
    }
    KeepFreedMemory(const KeepFreedMemory &) = delete;
    KeepFreedMemory &operator=(const KeepFreedMemory &) = delete;
};

struct PdfExport::Writer {
    explicit Writer(const QString &path) : pdf(path) {}
    KeepFreedMemory keep; // outlives the writer's buffers
    QPdfWriter pdf;
    // Declared after pdf and so destroyed before it: a painter must not outlive the device it
    // paints on.
    QPainter painter;
};

PdfExport::PdfExport(const QString &path, const QString &title) : path_(path), title_(title) {}
// Defined here because deleting the Writer needs its complete type.
PdfExport::~PdfExport() = default;

void PdfExport::addPage(PreparedPage page, const QString &)
{
    // Page units are our own 96 dpi: no scaling, so fonts keep one engine per size.
    const QPageSize size(QSizeF(page.size.width() / kPxPerMm, page.size.height() / kPxPerMm), QPageSize::Millimeter,
                         QString(), QPageSize::ExactMatch);
    // The writer is made with the first page, since that page's size must be set before begin()
    // starts it.
    if (!w_) {
        w_ = std::make_unique<Writer>(path_);
        w_->pdf.setResolution(96);
        w_->pdf.setTitle(title_);
        w_->pdf.setCreator(QStringLiteral("VELMAR"));
        w_->pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        w_->pdf.setPageSize(size);
        if (!w_->painter.begin(&w_->pdf))
            throw ExportError(QStringLiteral("cannot write %1").arg(path_).toStdString());
    } else {
        // The size applies to pages begun afterwards, so it is set before newPage(). This lets
        // pages of different sizes follow each other.
        w_->pdf.setPageSize(size);
        w_->pdf.newPage();
    }
    QPainter &p = w_->painter;
    // The painter lives across pages; without save() and restore() the scale and whatever
    // renderPage() sets would carry over to the next one.
    p.save();
    p.scale(w_->pdf.resolution() / 96.0, w_->pdf.resolution() / 96.0);
    renderPage(p, page);
    p.restore();
}

QStringList PdfExport::finish()
{
    if (!w_) // a report without pages is still a file
        addPage(PreparedPage{QSizeF(210 * kPxPerMm, 297 * kPxPerMm), {}}, {});
    // The result of end() is taken before reset(), which destroys the painter and the writer and
    // lets the kept memory go. The error is thrown after that, so a failure also leaves nothing
    // open.
    const bool ok = w_->painter.end();
    w_.reset();
    if (!ok)
        throw ExportError(QStringLiteral("cannot finish %1").arg(path_).toStdString());
    return {path_};
}

QStringList exportPdf(const PreparedReport &report, const QString &path, const QString &title)
{
    PdfExport pdf(path, title);
    for (const auto &page : report.pages)
        pdf.addPage(page, {});
    return pdf.finish();
}

QImage renderImage(const PreparedPage &page, int dpi)
{
    // 300 dpi gives a scale of 3.125. boundedPixels() may lower it, so everything below uses the
    // scale and not dpi.
    double scale = std::clamp(dpi, 1, 2400) / 96.0;
    QImage img(boundedPixels(page.size, scale), QImage::Format_RGB32);
    if (img.isNull())
        throw ExportError("not enough memory for the page's picture");
    // The stored density follows the scale really used, so a picture with fewer pixels still
    // prints at the page's size. A scale of 1 is about 3780 dots per metre.
    const int dpm = clampInt(scale * 96.0 / 0.0254, 1, 1000000);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    // A new QImage holds undefined pixels, so the paper has to be painted first.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(scale, scale);
    renderPage(p, page);
    p.end();
    return img;
}

QStringList exportImages(const PreparedReport &report, const QString &path, const char *format, int dpi)
{
    QStringList files;
    const int count = static_cast<int>(report.pages.size());
    for (int i = 0; i < count; ++i) {
        const QString file = pagePath(path, i, count);
        // Each page's picture is freed before the next is drawn, so memory holds one at a time.
        // Files already saved stay on disk if a later page fails.
        if (!renderImage(report.pages[static_cast<size_t>(i)], dpi).save(file, format, 90))
            throw ExportError(QStringLiteral("cannot write %1").arg(file).toStdString());
        files << file;
    }
    return files;
}

// What the HTML writer keeps between pages: the open page file, the picture folder beside it and
// the pictures already written. Markup goes to the file page by page rather than being collected.
struct HtmlExport::State {
    QString path, folderName;
    QDir folder;
    QStringList files;
    QHash<qint64, QString> written; // picture cache key -> file name
    int pictureCount = 0;
    QSaveFile file;

    explicit State(const QString &p) : path(p), file(p) {}

    void write(const QString &text)
    {
        const QByteArray bytes = text.toUtf8();
        if (file.write(bytes) != bytes.size())
            throw ExportError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    }

    QString pictureFile(const PreparedItem &it)
    {
        const QImage img = itemImage(it, 3.0);
        // QImage copies that share pixels have the same cache key, so a logo repeated on 50 pages
        // is written once. Barcodes get -1 and therefore a new file each time.
        const qint64 key = it.kind == PreparedItem::Image && it.picture ? it.picture->image.cacheKey() : -1;
        if (key != -1) {
            if (auto f = written.find(key); f != written.end())
                return *f;
        }
        // The folder is made when the first picture needs it, so a report without pictures leaves
        // none behind.
        if (!folder.exists() && !QDir().mkpath(folder.path()))
            throw ExportError(QStringLiteral("cannot make the folder %1").arg(folder.path()).toStdString());
        const QString name = QStringLiteral("img%1.png").arg(++pictureCount);
        writeFile(folder.filePath(name), pngBytes(img));
        files << folder.filePath(name);
        // The link is relative, so the page and its folder can be moved together.
        const QString rel = folderName + QLatin1Char('/') + name;
        if (key != -1)
            written.insert(key, rel);
        return rel;
    }
};

HtmlExport::HtmlExport(const QString &path, const QString &title) : s_(std::make_unique<State>(path))
{
    const QFileInfo fi(path);
    // For report.html the pictures go into report_files in the same directory.
    s_->folderName = fi.completeBaseName() + QStringLiteral("_files");
    s_->folder = QDir(fi.dir().filePath(s_->folderName));
    s_->files << path;
    if (!s_->file.open(QIODevice::WriteOnly))
        throw ExportError(QStringLiteral("cannot write %1: %2").arg(path, s_->file.errorString()).toStdString());
    // Items are placed absolutely inside their page's div. With border-box, padding and borders
    // count within the width and height given, so a framed item keeps its rectangle.
    s_->write(QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                             "<style>body{background:#ddd;margin:0;padding:8px}"
                             ".p{position:relative;background:#fff;margin:0 auto 8px auto;overflow:hidden}"
                             ".p div,.p img{position:absolute;box-sizing:border-box}"
                             ".t{white-space:pre-wrap;overflow:hidden;line-height:1.15}</style></head><body>\n")
                  .arg(title.toHtmlEscaped()));
}

HtmlExport::~HtmlExport() = default;

void HtmlExport::addPage(PreparedPage page, const QString &)
{
    QString h;
    auto pictureFile = [this](const PreparedItem &it) { return s_->pictureFile(it); };
    h += QStringLiteral("<div class=\"p\" style=\"width:%1;height:%2\">\n")
             .arg(px(page.size.width()), px(page.size.height()));
    for (const auto &it : page.items) {
        // CSS takes no negative width or height, so a rectangle drawn backwards is turned round
        // here. Sloping lines use the original rectangle, because its corners carry their
        // direction.
        const QRectF r = it.rect.normalized();
        const ItemStyle &st = it.style();
        const QString box = QStringLiteral("left:%1;top:%2;width:%3;height:%4")
                                .arg(px(r.left()), px(r.top()), px(r.width()), px(r.height()));
        switch (it.kind) {
        case PreparedItem::Text: {
            QString style = box;
            style += QStringLiteral(";padding:%1 %2").arg(px(st.gapY), px(st.gapX));
            style += QStringLiteral(";font-family:'%1';font-size:%2pt;color:%3")
                         .arg(st.font.family)
                         .arg(st.font.sizePt)
                         .arg(cssColor(st.font.color));
            if (st.font.style & 1)
                style += QStringLiteral(";font-weight:bold");
            if (st.font.style & 2)
                style += QStringLiteral(";font-style:italic");
            // The mask 12 covers bits 4 (underline) and 8 (line-through); bit 4 is tested first.
            if (st.font.style & 12)
                style += QStringLiteral(";text-decoration:%1")
                             .arg(st.font.style & 4 ? QStringLiteral("underline") : QStringLiteral("line-through"));
            static const char *aligns[] = {"left", "center", "right", "justify"};
            // The mask keeps the index within the four entries.
            style += QStringLiteral(";text-align:%1").arg(QLatin1String(aligns[st.hAlign & 3]));
            if (!st.wordWrap)
                style += QStringLiteral(";white-space:pre");
            // The box's own layout is already top-aligned, so 0 needs nothing; 1 is the middle and
            // other values go to the bottom.
            if (st.vAlign != 0)
                style += QStringLiteral(";display:flex;flex-direction:column;justify-content:%1")
                             .arg(st.vAlign == 1 ? QStringLiteral("center") : QStringLiteral("flex-end"));
            if (st.fill.isValid())
                style += QStringLiteral(";background:%1").arg(cssColor(st.fill));
            const char *sides[] = {"left", "right", "top", "bottom"};
            for (int s = 0; s < 4; ++s) {
                // Bits 1, 2, 4 and 8 stand for left, right, top and bottom: a value of 5 draws
                // left and top. exportRtf() reads them in the same order.
                if (st.frame.sides & (1 << s))
                    style += QStringLiteral(";border-%1:%2").arg(QLatin1String(sides[s]), cssBorder(st.frame));
            }
            // CSS turns clockwise for positive angles, so a rotation of 90 is written as -90deg.
            if (st.rotation != 0)
                style += QStringLiteral(";transform:rotate(%1deg)").arg(-st.rotation);
            const QString text = it.text.toHtmlEscaped();
            // Style and text go in through one two-argument arg(), so a %1 inside the text is not
            // taken for a place marker. The span makes the text a single item for the flex layout.
            h += QStringLiteral("<div class=\"t\" style=\"%1\">%2</div>\n")
                     .arg(style, st.vAlign != 0 ? QStringLiteral("<span>%1</span>").arg(text) : text);
            break;
        }
        case PreparedItem::Line: {
            const QLineF line(it.rect.topLeft(), it.rect.bottomRight());
            // A straight line is a div with one border: from (10,20) to (110,20) it is 100 wide, 0
            // high, with a top border. A sloping line needs SVG, sized as the whole page so that
            // page coordinates can be used unchanged.
            if (line.dx() == 0 || line.dy() == 0) {
                const bool horizontal = line.dy() == 0;
                h += QStringLiteral("<div style=\"%1;border-%2:%3\"></div>\n")
                         .arg(QStringLiteral("left:%1;top:%2;width:%3;height:%4")
                                  .arg(px(r.left()), px(r.top()), px(horizontal ? r.width() : 0),
                                       px(horizontal ? 0 : r.height())),
                              horizontal ? QStringLiteral("top") : QStringLiteral("left"), cssBorder(st.frame));
            } else {
                h += QStringLiteral("<svg style=\"position:absolute;left:0;top:0\" width=\"%1\" height=\"%2\">"
                                    "<line x1=\"%3\" y1=\"%4\" x2=\"%5\" y2=\"%6\" stroke=\"%7\" stroke-width=\"%8\"/></svg>\n")
                         .arg(page.size.width())
                         .arg(page.size.height())
                         .arg(line.x1())
                         .arg(line.y1())
                         .arg(line.x2())
                         .arg(line.y2())
                         .arg(cssColor(st.frame.color))
                         .arg(st.frame.width);
            }
            break;
        }
        case PreparedItem::Rect:
        case PreparedItem::Ellipse: {
            QString style = box + QStringLiteral(";border:%1").arg(cssBorder(st.frame));
            if (st.fill.isValid())
                style += QStringLiteral(";background:%1").arg(cssColor(st.fill));
            if (it.kind == PreparedItem::Ellipse)
                style += QStringLiteral(";border-radius:50%");
            h += QStringLiteral("<div style=\"%1\"></div>\n").arg(style);
            break;
        }
        case PreparedItem::Image:
        case PreparedItem::Bars:
            // Nothing to show means no img element and no file, and pictureFile() is not handed a
            // null image.
            if (!it.picture || (it.kind == PreparedItem::Image && it.picture->image.isNull()) ||
                (it.kind == PreparedItem::Bars && it.picture->bars.empty()))
                break;
            h += QStringLiteral("<img src=\"%1\" style=\"%2\" alt=\"\">\n").arg(pictureFile(it), box);
            break;
        }
    }
    h += QStringLiteral("</div>\n");
    s_->write(h);
}

QStringList HtmlExport::finish()
{
    // The closing tags must precede commit(), which ends writing and puts the page at its path. An
    // export abandoned before this leaves an earlier page there untouched, though pictures are
    // written as they come.
    s_->write(QStringLiteral("</body></html>\n"));
    if (!s_->file.commit())
        throw ExportError(QStringLiteral("cannot write %1: %2").arg(s_->path, s_->file.errorString()).toStdString());
    return s_->files;
}

QStringList exportHtml(const PreparedReport &report, const QString &path, const QString &title)
{
    HtmlExport html(path, title);
    for (const auto &page : report.pages)
        html.addPage(page, {});
    return html.finish();
}

namespace {

// A twip is 1/1440 inch, so one unit of 1/96 inch is 15 twips: 96 becomes 1440. The clamp bounds
// what a broken coordinate can put into the file.
int twips(double pxValue) { return clampInt(std::round(pxValue * 15.0), -30000000, 30000000); }

QByteArray rtfText(const QString &s)
{
    QByteArray out;
    for (const QChar c : s) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\n'))
            out += "\\line ";
        else if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += '\\', out += static_cast<char>(u);
        else if (u < 0x80)
            out += static_cast<char>(u);
        else
            out += "\\u" + QByteArray::number(static_cast<short>(u)) + '?';
    }
    return out;
}

} // namespace

QStringList exportRtf(const PreparedReport &report, const QString &path)
{
    QStringList fonts;
    QList<QColor> colors{Qt::black};
    auto fontIndex = [&](const QString &f) {
        auto i = fonts.indexOf(f);
        if (i < 0) {
            fonts << f;
            i = fonts.size() - 1;
        }
        return i;
    };
    auto colorIndex = [&](const QColor &c) {
        auto i = colors.indexOf(c);
        if (i < 0) {
            colors << c;
            i = colors.size() - 1;
        }
        // Colour 0 is the empty entry that opens the table, so the list's first colour, black, is
        // number 1. Fonts have no such entry and count from 0.
        return i + 1;
    };
    QByteArray body;
    for (size_t pi = 0; pi < report.pages.size(); ++pi) {
        const auto &page = report.pages[pi];
        // The break goes between pages, so there is no blank one at the start or end.
        if (pi > 0)
            body += "\\page\n";
        for (const auto &it : page.items) {
            const QRectF r = it.rect.normalized();
            const ItemStyle &st = it.style();
            switch (it.kind) {
            case PreparedItem::Text: {
                // An empty text matters here only for its frame.
                if (it.text.isEmpty() && st.frame.sides == 0)
                    break;
                // Each text is a paragraph positioned from the page's corner. The minus after absh
                // asks for an exact height; a positive number would let the paragraph grow.
                body += QStringLiteral("{\\pard\\pvpg\\phpg\\posx%1\\posy%2\\absw%3\\absh-%4\\nowrap\\dxfrtext0\\dfrmtxtx0\\dfrmtxty0")
                            .arg(twips(r.left()))
                            .arg(twips(r.top()))
                            .arg(twips(r.width()))
                            .arg(twips(r.height()))
                            .toLatin1();
                body += st.hAlign == 1 ? "\\qc" : st.hAlign == 2 ? "\\qr" : st.hAlign == 3 ? "\\qj" : "\\ql";
                const char *sides[] = {"\\brdrl", "\\brdrr", "\\brdrt", "\\brdrb"};
                for (int s = 0; s < 4; ++s) {
                    if (st.frame.sides & (1 << s))
                        body += QStringLiteral("%1\\brdrs\\brdrw%2\\brdrcf%3")
                                    .arg(QLatin1String(sides[s]))
                                    .arg(std::max(1, twips(st.frame.width)))
                                    .arg(colorIndex(st.frame.color))
                                    .toLatin1();
                }
                // RTF counts font sizes in half points: 10.5 pt is written as 21.
                body += QStringLiteral("\\f%1\\fs%2\\cf%3")
                            .arg(fontIndex(st.font.family))
                            .arg(clampInt(std::round(st.font.sizePt * 2), 2, 3000))
                            .arg(colorIndex(st.font.color))
                            .toLatin1();
                if (st.font.style & 1)
                    body += "\\b";
                if (st.font.style & 2)
                    body += "\\i";
                if (st.font.style & 4)
                    body += "\\ul";
                // The space ends the last control word; without it, \b followed by the text ar
                // would read as \bar.
                body += ' ' + rtfText(it.text) + "\\par}\n";
                break;
            }
            case PreparedItem::Line:
            case PreparedItem::Rect:
            case PreparedItem::Ellipse: {
                const int type = it.kind == PreparedItem::Line ? 20 : it.kind == PreparedItem::Rect ? 1 : 3;
                const QLineF line(it.rect.topLeft(), it.rect.bottomRight());
                body += QStringLiteral("{\\shp{\\*\\shpinst\\shpleft%1\\shptop%2\\shpright%3\\shpbottom%4"
                                       "\\shpbxpage\\shpbypage\\shpwr3\\shpfblwtxt1\\shpz0"
                                       "{\\sp{\\sn shapeType}{\\sv %5}}{\\sp{\\sn fFilled}{\\sv %6}}"
                                       "{\\sp{\\sn lineWidth}{\\sv %7}}")
                            .arg(twips(r.left()))
                            .arg(twips(r.top()))
                            .arg(twips(r.right()))
                            .arg(twips(r.bottom()))
                            .arg(type)
                            .arg(st.fill.isValid() ? 1 : 0)
                            .arg(clampInt(std::round(st.frame.width * 9525), 0, 10000000))
                            .toLatin1();
                // The box's edges lose the line's direction and by themselves mean top left to
                // bottom right. From (0,50) to (100,0) the product is 100 × -50, below zero, so
                // the shape is flipped.
                if (it.kind == PreparedItem::Line && line.dx() * line.dy() < 0)
                    body += "{\\sp{\\sn fFlipV}{\\sv 1}}";
                // Shape colours are one number with red in the lowest byte: red 255, green 128,
                // blue 0 gives 33023.
                if (st.fill.isValid())
                    body += QStringLiteral("{\\sp{\\sn fillColor}{\\sv %1}}")
                                .arg(st.fill.red() | (st.fill.green() << 8) | (st.fill.blue() << 16))
                                .toLatin1();
                body += "}}\n";
                break;
            }
            case PreparedItem::Image:
            case PreparedItem::Bars: {
                if (!it.picture || (it.kind == PreparedItem::Image && it.picture->image.isNull()) ||
                    (it.kind == PreparedItem::Bars && it.picture->bars.empty()))
                    break;
                // The PNG's pixels and its size on paper are given separately. A barcode 100 units
                // wide is drawn 300 pixels wide but shown at 1500 twips, three times finer than
                // the layout.
                const QImage img = itemImage(it, 3.0);
                body += QStringLiteral("{\\pard\\pvpg\\phpg\\posx%1\\posy%2\\absw%3\\absh-%4\\dxfrtext0"
                                       "{\\pict\\pngblip\\picw%5\\pich%6\\picwgoal%3\\pichgoal%4\n")
                            .arg(twips(r.left()))
                            .arg(twips(r.top()))
                            .arg(twips(r.width()))
                            .arg(twips(r.height()))
                            .arg(img.width())
                            .arg(img.height())
                            .toLatin1();
                const QByteArray hex = pngBytes(img).toHex();
                // Breaks the hex into lines of 128 digits, 64 bytes each; the last may be shorter.
                // Readers skip the line breaks.
                for (qsizetype k = 0; k < hex.size(); k += 128)
                    body += hex.mid(k, 128) + '\n';
                body += "}\\par}\n";
                break;
            }
            }
        }
    }
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n{\\fonttbl";
    // The list position is the number already used in the body, so the order must not change.
    for (int i = 0; i < fonts.size(); ++i)
        rtf += QStringLiteral("{\\f%1\\fnil\\fcharset204 %2;}").arg(i).arg(fonts[i]).toUtf8();
    rtf += "}\n{\\colortbl;";
    for (const auto &c : colors)
        rtf += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue()).toLatin1();
    rtf += "}\n";
    // The paper size is set once, from the first page, with landscape when it is wider than high.
    // A report without pages leaves the size to the reader.
    if (!report.pages.empty()) {
        const QSizeF s = report.pages.front().size;
        rtf += QStringLiteral("\\paperw%1\\paperh%2\\margl0\\margr0\\margt0\\margb0%3\n")
                   .arg(twips(s.width()))
                   .arg(twips(s.height()))
                   .arg(s.width() > s.height() ? QStringLiteral("\\landscape") : QString())
                   .toLatin1();
    }
    // The last brace closes the group opened by \rtf1.
    rtf += body + "}\n";
    writeFile(path, rtf);
    return {path};
}

} // namespace velmar::reporting
