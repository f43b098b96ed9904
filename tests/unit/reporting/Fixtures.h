/*
 * Builds report templates as XML text and reads prepared pages back for comparison. The builders
 * nest: memos go into a band, bands into a page, pages into the root element, whose bytes are
 * ready for readTemplate.
 */
#pragma once

#include "reporting/Prepared.h"
#include "reporting/Report.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace velmar::reporting::test {

// A template around the given pages' XML, with the attributes a designer writes on the root.
inline QByteArray templateXml(const QString &pages, const QString &rootExtra = {})
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TfrxReport Version=\"5.1\" %1>\r\n%2\r\n</TfrxReport>")
        .arg(rootExtra, pages)
        .toUtf8();
}

// An A4-sized page of the given height in mm with 10 mm margins.
inline QString pageXml(const QString &bands, double heightMm = 297, const QString &extra = {})
{
    // Height first, then the free texts in one call: arg with several strings fills its places in
    // a single pass, so a "%2" inside the bands is left alone.
    return QStringLiteral("<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"%1\" PaperSize=\"256\" "
                          "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\" %2>%3</TfrxReportPage>")
        .arg(heightMm)
        .arg(extra, bands);
}

// The text is escaped here; extra is raw XML attributes and must arrive escaped.
inline QString memoXml(const QString &name, const QString &text, double left = 0, double top = 0, double width = 200,
                       double height = 20, const QString &extra = {})
{
    // Line breaks are replaced after escaping, or their "&" would be escaped too. They need
    // character references because an XML parser turns a bare line break in an attribute into a
    // space.
    return QStringLiteral("<TfrxMemoView Name=\"%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"%5\" Text=\"%6\" %7/>")
        .arg(name)
        .arg(left)
        .arg(top)
        .arg(width)
        .arg(height)
        .arg(QString(text).toHtmlEscaped().replace(QLatin1String("\n"), QLatin1String("&#13;&#10;")), extra);
}

inline QString bandXml(const QString &cls, const QString &name, double top, double height, const QString &content,
                       const QString &extra = {})
{
    // The width, written with a decimal comma, is the 190 mm between pageXml's margins.
    return QStringLiteral("<%1 Name=\"%2\" Top=\"%3\" Height=\"%4\" Width=\"718,1107\" %5>%6</%1>")
        .arg(cls, name)
        .arg(top)
        .arg(height)
        .arg(extra, content);
}

// The texts of a page in reading order (top to bottom, then left to right).
inline std::vector<QString> texts(const PreparedPage &page)
{
    std::vector<const PreparedItem *> items;
    for (const auto &it : page.items) {
        if (it.kind == PreparedItem::Text && !it.text.isEmpty())
            items.push_back(&it);
    }
    // Tops within half a pixel count as one line, ordered by the left edge.
    std::stable_sort(items.begin(), items.end(), [](const PreparedItem *a, const PreparedItem *b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    std::vector<QString> out;
    for (const auto *it : items)
        out.push_back(it->text);
    return out;
}

// Matches the whole text and returns the first hit or null. The pointer leads into the page's
// items, so the page must outlive it.
inline const PreparedItem *findText(const PreparedPage &page, const QString &text)
{
    for (const auto &it : page.items) {
        if (it.kind == PreparedItem::Text && it.text == text)
            return &it;
    }
    return nullptr;
}

} // namespace velmar::reporting::test
