/*
 * Drives the report preview with a prepared list of sixty rows: moving, zooming and searching,
 * closing by Esc, and saving, exporting and printing. longList() builds the same report for each
 * test, and pageOf() finds where a text landed, so the tests need not fix page numbers for rows.
 * The file and printer choices go through callbacks that must be installed before the action that
 * asks. The printing test reads its result back with the external program pdftotext, which has to
 * be on the path.
 */
#include "Fixtures.h"

#include "reporting/preview/ReportPreview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

namespace velmar::reporting {
namespace {

using namespace test;

// Sixty rows on pages 100 mm high, each row naming itself so a search can find it.
PreparedReport longList()
{
    // Static, so the address given to setDataset stays valid after the return. The data set is
    // therefore shared between calls and must be cleared, or the second call would hold 120 rows.
    static TableDataset ds({QStringLiteral("VGOODSNAME")});
    ds.clear();
    for (int i = 1; i <= 60; ++i)
        ds.addRow({QStringLiteral("Позиция %1").arg(i)});
    // One data band repeats per row, and the footer prints the page number, which the printing
    // test looks for. The name frxDBDocum must be the same in the band, in the field expression
    // and in setDataset.
    const QString bands =
        bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 20,
                memoXml(QStringLiteral("N"), QStringLiteral("[frxDBDocum.\"VGOODSNAME\"]")), QStringLiteral("DataSetName=\"frxDBDocum\"")) +
        bandXml(QStringLiteral("TfrxPageFooter"), QStringLiteral("F"), 100, 20, memoXml(QStringLiteral("P"), QStringLiteral("Лист [Page]")));
    Report r;
    r.setTemplate(readTemplate(templateXml(pageXml(bands, 100))));
    r.setDataset(QStringLiteral("frxDBDocum"), &ds);
    return prepareWithProgress(r, nullptr, QStringLiteral("Список"));
}

// Gives the zero-based index of the first page holding the text, or -1 when no page has it.
int pageOf(const PreparedReport &r, const QString &text)
{
    for (size_t p = 0; p < r.pages.size(); ++p) {
        if (findText(r.pages[p], text))
            return static_cast<int>(p);
    }
    return -1;
}

TEST(Preview, NavigatesZoomsAndFinds)
{
    ReportPreview preview;
    preview.setPages(longList(), QStringLiteral("Список"));
    preview.show();
    const int count = static_cast<int>(preview.pages().pages.size());
    // At least five pages, so that page 2, used below, is an inner page and not the last one.
    ASSERT_GT(count, 4);
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_DOUBLE_EQ(preview.zoom(), 1.0);

    // Actions are looked up by object name; after a rename findChild would return null and this
    // line would crash.
    preview.findChild<QAction *>(QStringLiteral("acNextPage"))->trigger();
    EXPECT_EQ(preview.currentPage(), 1);
    preview.findChild<QAction *>(QStringLiteral("acLastPage"))->trigger();
    EXPECT_EQ(preview.currentPage(), count - 1);
    preview.goToPage(2);
    preview.setZoom(2.0);
    EXPECT_EQ(preview.currentPage(), 2) << "zooming keeps the page in sight";

    const int target = pageOf(preview.pages(), QStringLiteral("Позиция 55"));
    // The target lies beyond the current page 2, so the search reaches it going forward. The check
    // also rejects the -1 of a text not found.
    ASSERT_GT(target, 2);
    // The lower-case query finds "Позиция 55", so the search ignores case.
    ASSERT_TRUE(preview.findNext(QStringLiteral("позиция 55")));
    EXPECT_EQ(preview.currentPage(), target);
    // Nothing after 55 holds "Позиция 1": the search wraps round to the first page.
    ASSERT_TRUE(preview.findNext(QStringLiteral("Позиция 1")));
    EXPECT_EQ(preview.currentPage(), pageOf(preview.pages(), QStringLiteral("Позиция 1")));
    EXPECT_FALSE(preview.findNext(QStringLiteral("нет такого")));
}

TEST(Preview, EscClosesItFromThePagesAndFromTheFindBox)
{
    for (const char *from : {"pages", "find box"}) {
        ReportPreview preview;
        preview.setPages(longList(), QStringLiteral("Список"));
        preview.show();
        // Keyboard focus works only in the active window, so the test waits for activation before
        // it sets the focus.
        QApplication::setActiveWindow(&preview);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
        // The cast gives both branches a common type: the two widget pointers do not convert to
        // each other, but each converts to QWidget.
        QWidget *target = qstrcmp(from, "pages") == 0 ? static_cast<QWidget *>(preview.findChild<QScrollArea *>())
                                                      : preview.findChild<QLineEdit *>(QStringLiteral("edFind"));
        ASSERT_NE(target, nullptr) << from;
        target->setFocus();
        // The key goes to the child itself and not to the window, so a child that kept Esc for
        // itself would fail the test.
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(preview.isVisible()) << from;
    }
}

TEST(Preview, SavesOpensExportsAndPrints)
{
    QTemporaryDir dir;
    ReportPreview preview;
    preview.setPages(longList(), QStringLiteral("Список"));
    // Both choosers capture these by reference: `answer` is read at the moment of asking, so
    // changing it steers the next action, and `asked` gathers the requests of both previews in
    // order.
    QString answer;
    QList<ReportPreview::FileMode> asked;
    preview.setFileChooser([&](ReportPreview::FileMode mode, const QString &, const QString &, const QString &) {
        asked << mode;
        return answer;
    });

    answer = dir.filePath(QStringLiteral("list.vrp"));
    preview.saveFile();
    // A second preview that was given no pages, so what it shows can only come from the saved
    // file.
    ReportPreview reopened;
    reopened.setFileChooser([&](ReportPreview::FileMode mode, const QString &, const QString &, const QString &) {
        asked << mode;
        return answer;
    });
    reopened.openFile();
    EXPECT_EQ(reopened.pages().pages.size(), preview.pages().pages.size());
    // Equal page counts alone would not show that content survived, so the texts of the last page
    // are compared too.
    EXPECT_EQ(texts(reopened.pages().pages.back()), texts(preview.pages().pages.back()));

    for (const QString &format : {QStringLiteral("PDF"), QStringLiteral("HTML"), QStringLiteral("RTF")}) {
        answer = dir.filePath(QStringLiteral("list.") + format.toLower());
        preview.exportTo(format);
        EXPECT_TRUE(QFile::exists(answer)) << format.toStdString();
    }
    // An empty name is what the chooser returns when the user cancels.
    answer.clear();
    preview.exportTo(QStringLiteral("PNG")); // cancelled: nothing written
    // Six requests: one save, one open, three exports and the cancelled PNG export, which still
    // asks.
    EXPECT_EQ(asked, (QList<ReportPreview::FileMode>{ReportPreview::FileMode::Save, ReportPreview::FileMode::Open,
                                                     ReportPreview::FileMode::Save, ReportPreview::FileMode::Save,
                                                     ReportPreview::FileMode::Save, ReportPreview::FileMode::Save}));

    // Printing goes through Qt's printer; a PDF printer shows what paper would get.
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    // The chooser sets up the printer and returns true to go on. Page ranges of QPrinter count
    // from 1, so 2 to 2 is the second page, whose footer reads "Лист 2".
    preview.setPrinterChooser([&](QPrinter &printer, int pages) {
        EXPECT_EQ(pages, static_cast<int>(preview.pages().pages.size()));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        printer.setFromTo(2, 2);
        return true;
    });
    preview.print();
    QProcess pdf;
    // The dash makes pdftotext write to standard output, where the test can read it.
    pdf.start(QStringLiteral("pdftotext"), {printed, QStringLiteral("-")});
    // Also fails when the program cannot be started.
    ASSERT_TRUE(pdf.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdf.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Лист 2"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Лист 1"))) << "only the page asked for";
}

} // namespace
} // namespace velmar::reporting
