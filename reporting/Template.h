#pragma once

#include "reporting/Script.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace velmar::reporting {

// A template that cannot be read at all.
class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Geometry is in the format's own unit, pixels at 96 dpi; paper and margins in millimetres.
constexpr double kPxPerMm = 96.0 / 25.4;

struct FontDef {
    QString family = QStringLiteral("Arial");
    double sizePt = 10;
    int style = 0; // 1 bold, 2 italic, 4 underline, 8 strike out
    QColor color = Qt::black;
};

struct FrameDef {
    int sides = 0; // 1 left, 2 right, 4 top, 8 bottom
    double width = 1;
    QColor color = Qt::black;
    Qt::PenStyle style = Qt::SolidLine;
    bool dbl = false;
};

enum class ObjectKind { Memo, Line, Shape, Picture, Barcode, Subreport };

// A memo's conditional look: when the condition holds, its font, fill and frame replace the memo's
// (as far as ApplyFont, ApplyFill, ApplyFrame say) and Visible decides whether it prints at all.
struct HighlightDef {
    QString condition;
    bool applyFont = true, applyFill = true, applyFrame = false;
    FontDef font{QStringLiteral("Arial"), 10, 0, Qt::red}; // what the designer leaves out is red Arial 10
    QColor fill;                                          // invalid: transparent
    FrameDef frame;
    bool visible = true;
};

struct DisplayFormatDef {
    QChar kind;     // 'n', 'd', 'b' or null for text
    QString format; // as an inline format tag would carry it
    QChar decimalSeparator;
};

struct ObjectDef {
    ObjectKind kind = ObjectKind::Memo;
    QString name;
    QRectF rect;
    bool visible = true;
    FrameDef frame;
    QColor fill; // invalid: transparent
    // Memo
    QString text;
    FontDef font;
    int hAlign = 0; // 0 left, 1 centre, 2 right, 3 justify
    int vAlign = 0; // 0 top, 1 centre, 2 bottom
    bool wordWrap = true;
    bool autoWidth = false;
    int rotation = 0;
    double gapX = 2, gapY = 1, lineSpacing = 2;
    int stretchMode = 0; // 0 none, 1 actual height, 2 the band's tallest
    bool shiftAlways = true;
    bool canShrink = false;
    bool hideZeros = false;
    bool allowExpressions = true;
    QString openDelimiter = QStringLiteral("["), closeDelimiter = QStringLiteral("]");
    bool htmlTags = false;
    DisplayFormatDef displayFormat;
    std::vector<HighlightDef> highlights; // in order: each that holds is applied over the ones before
    int dock = 0; // 0 none, 1 left, 2 right, 3 centre, 4 width, 5 bottom, 6 client
    QString onBeforePrint; // the script's procedure for the event, lower case
    // Line and shape
    bool diagonal = false;
    int shape = 0; // 0 rectangle, 1 round rectangle, 2 ellipse, 3 triangle, 4 diamond, 5/6 diagonals
    // Picture
    QImage picture;
    QString dataSet, dataField, fileLink;
    bool center = false, stretched = true, keepAspect = true;
    // Barcode
    QString barType = QStringLiteral("bcCode128");
    QString expression;
    bool showText = true;
    bool checksum = true;
    bool twoD = false; // QR, DataMatrix, PDF417
    // Subreport: the page printed in its box
    QString subPage;
};

enum class BandKind {
    ReportTitle, ReportSummary, PageHeader, PageFooter, ColumnHeader, ColumnFooter, Header, Footer,
    MasterData, DetailData, SubdetailData, GroupHeader, GroupFooter, Child, Overlay
};

struct BandDef {
    BandKind kind = BandKind::MasterData;
    QString name;
    double top = 0, height = 0;
    double width = 0; // as the designer saved it; 0 when not written
    QString onBeforePrint, onAfterData; // the script's procedures, lower case
    QString dataSetName, condition, filter, childName;
    int rowCount = 0; // a data band with no data set prints this many times
    bool visible = true, stretched = false, startNewPage = false, keepTogether = false, keepChild = false;
    bool printOnFirstPage = true, printOnLastPage = true, reprintOnNewPage = false, printIfDetailEmpty = false;
    bool printChildIfInvisible = false;
    int columns = 0;
    double columnWidth = 0, columnGap = 0;
    std::vector<ObjectDef> objects;
};

struct PageDef {
    QString name;
    double paperWidth = 210, paperHeight = 297; // mm, already swapped for landscape
    double leftMargin = 10, rightMargin = 10, topMargin = 10, bottomMargin = 10;
    bool landscape = false;
    bool endlessHeight = false;
    bool titleBeforeHeader = true;
    bool printIfEmpty = true;
    FontDef font;
    std::vector<BandDef> bands; // sorted by their designer position
    std::vector<ObjectDef> freeObjects;
    bool subreportBody = false; // named by a subreport: printed only in its box
};

struct VariableDef {
    QString name;
    QString expression; // empty: the program supplies it
};

struct Template {
    std::vector<PageDef> pages;
    std::vector<VariableDef> variables;
    QStringList datasets;
    QStringList unsupported; // "object: what", each once
    bool doublePass = false;
    std::shared_ptr<const Script> script; // the part of the template's script the engine runs
    QString folder; // where the file was read from: pictures a script loads are looked for here
};

struct ReadOptions {
    // Decodes bytes that are not valid UTF-8 (files written with the author's code page).
    QByteArray legacyCodec = "windows-1251";
    // Where an inherited template's parent file is looked for, by its file name; empty: nowhere.
    QString folder;
};

// Throws TemplateError with a readable reason.
Template readTemplate(const QByteArray &data, const ReadOptions &options = {});
Template loadTemplate(const QString &path, const ReadOptions &options = {});

// Bytes of a Delphi picture stream ("TPNGObject"/"TBitmap"/"TJPEGImage" + data), or a null image.
QImage decodeDelphiPicture(const QByteArray &stream);

} // namespace velmar::reporting
