/*
 * Shows a prepared report in a window where it can be browsed, zoomed, searched, printed,
 * exported, saved and reopened. ReportPreview owns the pages and PageView draws them through a
 * pointer, so a new report goes in through setPages, which also resets position and search.
 * goToPage sets current_ and moves the scroll bar, while scrolling by hand sets current_ through
 * the bar's handler; scrolling_ keeps the first from setting off the second. Screen and printer
 * both draw with renderPage, scaled from 96 dpi units to the device.
 */
#include "reporting/preview/ReportPreview.h"

#include "reporting/Export.h"
#include "reporting/Report.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace velmar::reporting {

namespace {
constexpr int kGap = 12;
}

// Pages one under the other; only those in sight are painted, so a report of thousands of
// pages scrolls as quickly as one of a few.
class PageView : public QWidget {
public:
    // With WA_OpaquePaintEvent Qt does not clear the widget first, so paintEvent must cover the
    // whole exposed area itself.
    explicit PageView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    // Keeps only the pointer: the report must stay alive at that address, and this must be called
    // again after its pages change, since tops_ is worked out here and paintEvent indexes it by
    // page.
    void setPages(const PreparedReport *pages)
    {
        pages_ = pages;
        relayout();
    }
    void setZoom(double z)
    {
        zoom_ = z;
        relayout();
    }
    double zoom() const { return zoom_; }
    void setHighlight(int page, QRectF rect)
    {
        hlPage_ = page;
        hlRect_ = rect;
        update();
    }
    int pageTop(int page) const { return page >= 0 && page < static_cast<int>(tops_.size()) ? tops_[static_cast<size_t>(page)] : 0; }
    // Takes the lowest page whose top is at or above y, so the gap under a page belongs to that
    // page. With tops 12 and 1147, y = 1140 gives page 0; a y above the first page gives 0 too.
    int pageAt(int y) const
    {
        for (size_t i = tops_.size(); i-- > 0;) {
            if (tops_[i] <= y)
                return static_cast<int>(i);
        }
        return 0;
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        p.fillRect(e->rect(), QColor(0x80, 0x80, 0x80));
        if (!pages_)
            return;
        for (size_t i = 0; i < pages_->pages.size(); ++i) {
            const auto &page = pages_->pages[i];
            const QRect r = pageRect(static_cast<int>(i));
            if (!r.intersects(e->rect()))
                continue;
            p.fillRect(r, Qt::white);
            p.save();
            // From here to restore() the painter works in the page's own units from its top left
            // corner, as the clip and the highlight need.
            p.translate(r.topLeft());
            p.scale(zoom_ * logicalDpiX() / 96.0, zoom_ * logicalDpiY() / 96.0);
            p.setClipRect(QRectF(QPointF(0, 0), page.size));
            renderPage(p, page);
            if (hlPage_ == static_cast<int>(i) && !hlRect_.isNull())
                p.fillRect(hlRect_, QColor(255, 200, 0, 110));
            p.restore();
        }
    }

private:
    QRect pageRect(int i) const
    {
        const auto &page = pages_->pages[static_cast<size_t>(i)];
        const int w = static_cast<int>(std::ceil(page.size.width() * scale()));
        const int h = static_cast<int>(std::ceil(page.size.height() * scale()));
        return QRect((width() - w) / 2, tops_[static_cast<size_t>(i)], w, h);
    }
    double scale() const { return zoom_ * logicalDpiX() / 96.0; }
    // Works out tops_ and the widget's size, so it must run whenever the pages or the zoom change.
    // At zoom 1 on a 96 dpi screen an A4 page of 793.7 by 1122.5 units takes 794 by 1123 pixels:
    // the first top is 12, the second 12 + 1123 + 12 = 1147, and the least width 794 + 24 = 818.
    void relayout()
    {
        tops_.clear();
        int y = kGap, w = 0;
        if (pages_) {
            for (const auto &page : pages_->pages) {
                tops_.push_back(y);
                y += static_cast<int>(std::ceil(page.size.height() * scale())) + kGap;
                w = std::max(w, static_cast<int>(std::ceil(page.size.width() * scale())));
            }
        }
        setMinimumSize(w + 2 * kGap, y);
        resize(std::max(w + 2 * kGap, parentWidget() ? parentWidget()->width() : 0), y);
        update();
    }

    const PreparedReport *pages_ = nullptr;
    std::vector<int> tops_;
    double zoom_ = 1.0;
    int hlPage_ = -1;
    QRectF hlRect_;
};

// Prepares the report while a window-modal dialog shows the page count; the callback answers false
// once the user has cancelled. An exception from prepare() is passed on to the caller.
PreparedReport prepareWithProgress(Report &report, QWidget *parent, const QString &title)
{
    QProgressDialog progress(QStringLiteral("Подготовка отчета..."), QStringLiteral("Отмена"), 0, 0, parent);
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    QElapsedTimer clock;
    clock.start();
    report.setProgress([&](int pages) {
        // Limits the dialog's updates to about ten a second, so that handling events does not slow
        // down the preparation. processEvents is what lets a click on the cancel button arrive.
        if (clock.elapsed() > 100) {
            progress.setLabelText(QStringLiteral("Подготовка отчета: страниц %1").arg(pages));
            progress.setValue(0);
            QCoreApplication::processEvents();
            clock.restart();
        }
        return !progress.wasCanceled();
    });
    PreparedReport pages;
    try {
        pages = report.prepare();
    } catch (...) {
        // The callback holds references to progress and clock, which end with this function, so it
        // is removed on both ways out.
        report.setProgress({});
        throw;
    }
    report.setProgress({});
    return pages;
}

ReportPreview::ReportPreview(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    resize(1000, 800);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignHCenter);
    view_ = new PageView(scroll_);
    scroll_->setWidget(view_);
    setCentralWidget(scroll_);

    auto *bar = addToolBar(QStringLiteral("Просмотр"));
    bar->setObjectName(QStringLiteral("tbPreview"));
    bar->setMovable(false);
    auto add = [&](const QString &text, const QString &name, QKeySequence key, auto slot) {
        auto *a = bar->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("Печать"), QStringLiteral("acPrint"), QKeySequence::Print, &ReportPreview::print);
    add(QStringLiteral("Открыть"), QStringLiteral("acOpen"), QKeySequence::Open, &ReportPreview::openFile);
    add(QStringLiteral("Сохранить"), QStringLiteral("acSave"), QKeySequence::Save, &ReportPreview::saveFile);
    auto *exportButton = new QToolButton(bar);
    exportButton->setText(QStringLiteral("Экспорт"));
    exportButton->setObjectName(QStringLiteral("btnExport"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto *exportMenu = new QMenu(exportButton);
    for (const char *format : {"PDF", "HTML", "RTF", "PNG", "JPEG"}) {
        const QString f = QString::fromLatin1(format);
        exportMenu->addAction(f, this, [this, f] { exportTo(f); })->setObjectName(QStringLiteral("acExport") + f);
    }
    exportButton->setMenu(exportMenu);
    bar->addWidget(exportButton);
    bar->addSeparator();

    zoomBox_ = new QComboBox(bar);
    zoomBox_->setObjectName(QStringLiteral("cboZoom"));
    for (int z : {25, 50, 75, 100, 150, 200, 300})
        zoomBox_->addItem(QStringLiteral("%1 %").arg(z), z / 100.0);
    // Chosen before the connection, so setZoom is not called here; index 3 is 100 %, the same as
    // PageView's starting zoom_ of 1.0.
    zoomBox_->setCurrentIndex(3);
    connect(zoomBox_, &QComboBox::currentIndexChanged, this, [this](int i) { setZoom(zoomBox_->itemData(i).toDouble()); });
    bar->addWidget(zoomBox_);
    bar->addSeparator();

    findEdit_ = new QLineEdit(bar);
    findEdit_->setObjectName(QStringLiteral("edFind"));
    findEdit_->setPlaceholderText(QStringLiteral("Найти"));
    findEdit_->setMaximumWidth(180);
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] {
        if (!findNext(findEdit_->text()))
            statusBar()->showMessage(QStringLiteral("Текст не найден"), 4000);
    });
    bar->addWidget(findEdit_);
    add(QStringLiteral("Найти далее"), QStringLiteral("acFind"), QKeySequence::FindNext, [this] {
        if (!findNext(findEdit_->text()))
            statusBar()->showMessage(QStringLiteral("Текст не найден"), 4000);
    });
    bar->addSeparator();

    auto *outlineDock = new QDockWidget(QStringLiteral("Структура"), this);
    outlineDock->setObjectName(QStringLiteral("dockOutline"));
    outline_ = new QListWidget(outlineDock);
    outline_->setObjectName(QStringLiteral("lstOutline"));
    outlineDock->setWidget(outline_);
    addDockWidget(Qt::LeftDockWidgetArea, outlineDock);
    outlineDock->hide();
    // Clearing the list in setPages leaves no current row, which is reported as -1 and must not be
    // taken for a page.
    connect(outline_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            goToPage(row);
    });
    auto *outlineAction = outlineDock->toggleViewAction();
    outlineAction->setText(QStringLiteral("Структура"));
    outlineAction->setObjectName(QStringLiteral("acOutline"));
    bar->addAction(outlineAction);
    add(QStringLiteral("Параметры страницы"), QStringLiteral("acPageSetup"), QKeySequence(), &ReportPreview::pageSetup);
    bar->addSeparator();

    add(QStringLiteral("|<"), QStringLiteral("acFirstPage"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { goToPage(0); });
    add(QStringLiteral("<"), QStringLiteral("acPriorPage"), QKeySequence(Qt::Key_PageUp), [this] { goToPage(currentPage() - 1); });
    pageSpin_ = new QSpinBox(bar);
    pageSpin_->setObjectName(QStringLiteral("sedPage"));
    pageSpin_->setMinimum(1);
    // editingFinished waits for Enter or loss of focus, so typing 12 does not go to page 1 on the
    // way.
    connect(pageSpin_, &QSpinBox::editingFinished, this, [this] { goToPage(pageSpin_->value() - 1); });
    bar->addWidget(pageSpin_);
    pageCount_ = new QLabel(bar);
    bar->addWidget(pageCount_);
    add(QStringLiteral(">"), QStringLiteral("acNextPage"), QKeySequence(Qt::Key_PageDown), [this] { goToPage(currentPage() + 1); });
    add(QStringLiteral(">|"), QStringLiteral("acLastPage"), QKeySequence(Qt::CTRL | Qt::Key_End),
        [this] { goToPage(static_cast<int>(pages_.pages.size()) - 1); });
    // Esc closes the preview, as every preview of a shop's programs does.
    auto *closeAction = new QAction(QStringLiteral("Закрыть"), this);
    closeAction->setObjectName(QStringLiteral("acClose"));
    closeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);
    // Follows scrolling by hand. goToPage stops kGap / 2 above a page, so kGap is added to make
    // that page count as current: for a top of 1147 the bar stands at 1141, and 1141 + 12 = 1153
    // falls in page 1.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (scrolling_)
            return;
        current_ = view_->pageAt(value + kGap);
        updateNavigation();
    });
    statusBar();
}

ReportPreview::~ReportPreview() = default;

// An empty title leaves the window caption as it was, but title_ still changes, and saving,
// exporting and the print job take their names from it.
void ReportPreview::setPages(PreparedReport pages, const QString &title)
{
    pages_ = std::move(pages);
    title_ = title;
    if (!title.isEmpty())
        setWindowTitle(QStringLiteral("Предварительный просмотр - %1").arg(title));
    view_->setPages(&pages_);
    outline_->clear();
    for (size_t i = 0; i < pages_.pages.size(); ++i) {
        const QString text = i < static_cast<size_t>(pages_.outline.size()) ? pages_.outline[static_cast<qsizetype>(i)] : QString();
        outline_->addItem(QStringLiteral("Страница %1  %2").arg(i + 1).arg(text));
    }
    pageSpin_->setMaximum(std::max<int>(1, static_cast<int>(pages_.pages.size())));
    // The new layout can move the scroll bar and with it current_, and goToPage does nothing for
    // an empty report, so the page is reset here. A findItem_ of -1 makes the next search start at
    // item 0.
    current_ = 0;
    findPage_ = 0;
    findItem_ = -1;
    goToPage(0);
}

int ReportPreview::currentPage() const { return current_; }

// Pages count from 0 and are clamped, so the buttons need no checks of their own: with 5 pages, -1
// goes to 0 and 5 to 4.
void ReportPreview::goToPage(int page)
{
    const int count = static_cast<int>(pages_.pages.size());
    if (count == 0)
        return;
    current_ = std::clamp(page, 0, count - 1);
    // The last pages cannot all come to the top of the window: the page asked for stays current.
    scrolling_ = true;
    scroll_->verticalScrollBar()->setValue(view_->pageTop(current_) - kGap / 2);
    scrolling_ = false;
    updateNavigation();
}

double ReportPreview::zoom() const { return view_->zoom(); }

void ReportPreview::setZoom(double zoom)
{
    // Remembered first, because the new layout can move the scroll bar; the handler is held off
    // meanwhile, and goToPage then returns to the same page at its new top.
    const int page = currentPage();
    scrolling_ = true;
    view_->setZoom(std::clamp(zoom, 0.1, 8.0));
    scrolling_ = false;
    goToPage(page);
}

// Finds the next item containing the text, ignoring case, then highlights it and goes to its page.
// The starting page is visited twice, hence step <= count: with 3 pages and the last find at page
// 1, item 4, it searches page 1 from item 5, then pages 2 and 0, then page 1 from item 0. A sole
// match is therefore found again.
bool ReportPreview::findNext(const QString &text)
{
    if (text.isEmpty() || pages_.pages.empty())
        return false;
    const int count = static_cast<int>(pages_.pages.size());
    // One round through every page from just after the last find.
    for (int step = 0; step <= count; ++step) {
        const int p = (findPage_ + step) % count;
        const auto &items = pages_.pages[static_cast<size_t>(p)].items;
        const int from = step == 0 ? findItem_ + 1 : 0;
        for (int i = from; i < static_cast<int>(items.size()); ++i) {
            if (items[static_cast<size_t>(i)].text.contains(text, Qt::CaseInsensitive)) {
                findPage_ = p;
                findItem_ = i;
                view_->setHighlight(p, items[static_cast<size_t>(i)].rect);
                goToPage(p);
                return true;
            }
        }
        // The rest of the starting page held nothing, so if the whole round fails, the next search
        // begins at the top of that page.
        if (step == 0)
            findItem_ = -1;
    }
    return false;
}

void ReportPreview::updateNavigation()
{
    const QSignalBlocker block(pageSpin_);
    pageSpin_->setValue(currentPage() + 1);
    pageCount_->setText(QStringLiteral(" из %1 ").arg(pages_.pages.size()));
}

// fileChooser_, when set, replaces the system dialogs. The callers take an empty path as a
// cancelled choice and do nothing.
QString ReportPreview::chooseFile(FileMode mode, const QString &caption, const QString &filter, const QString &suggested)
{
    if (fileChooser_)
        return fileChooser_(mode, caption, filter, suggested);
    return mode == FileMode::Open ? QFileDialog::getOpenFileName(this, caption, suggested, filter)
                                  : QFileDialog::getSaveFileName(this, caption, suggested, filter);
}

void ReportPreview::showError(const QString &text)
{
    QMessageBox::critical(this, QStringLiteral("Ошибка"), text);
}

bool ReportPreview::printTo(QPrinter &printer) const
{
    QPainter p;
    if (!p.begin(&printer))
        return false;
    const int count = static_cast<int>(pages_.pages.size());
    // fromPage and toPage count from 1, and 0 means no choice. Pages 2 to 4 of 10 give from = 1
    // and to = 3; no choice gives 0 to 9.
    int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    int to = printer.toPage() > 0 ? std::min(printer.toPage(), count) - 1 : count - 1;
    for (int i = from; i <= to; ++i) {
        if (i > from)
            printer.newPage();
        const auto &page = pages_.pages[static_cast<size_t>(i)];
        // Pages keep their size: the printer's own margins are not added to the template's.
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
        p.save();
        // Moves the origin from the corner of the printable area to that of the sheet; in
        // full-page mode, which print() sets, the two coincide and the shift is zero. At 1200 dpi
        // the scale is 1200 / 96 = 12.5.
        p.translate(paper.left() - printable.left(), paper.top() - printable.top());
        p.scale(printer.resolution() / 96.0, printer.resolution() / 96.0);
        renderPage(p, page);
        p.restore();
    }
    return p.end();
}

void ReportPreview::print()
{
    if (pages_.pages.empty())
        return;
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The paper size comes from the first page, turned from pixels into millimetres: 793.7 / 3.78
    // is about 210 mm.
    const auto &first = pages_.pages.front();
    printer_->setFullPage(true);
    printer_->setPageSize(QPageSize(QSizeF(first.size.width() / kPxPerMm, first.size.height() / kPxPerMm), QPageSize::Millimeter));
    printer_->setDocName(title_);
    const int count = static_cast<int>(pages_.pages.size());
    bool ok = false;
    // printerChooser_, when set, takes the place of the dialog. Declining ends quietly; an error
    // is shown only when printTo returns false.
    if (printerChooser_) {
        ok = printerChooser_(*printer_, count);
    } else {
        QPrintDialog dialog(printer_.get(), this);
        dialog.setMinMax(1, count);
        ok = dialog.exec() == QDialog::Accepted;
    }
    if (ok && !printTo(*printer_))
        showError(QStringLiteral("Не удалось начать печать на принтере %1").arg(printer_->printerName()));
}

void ReportPreview::pageSetup()
{
    // The same printer_ serves print(), and whichever of the two runs first creates it.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPageSetupDialog dialog(printer_.get(), this);
    dialog.exec();
}

void ReportPreview::openFile()
{
    const QString path = chooseFile(FileMode::Open, QStringLiteral("Открыть отчет"),
                                    QStringLiteral("Подготовленный отчет (*.vrp)"), QString());
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        showError(QStringLiteral("Не удалось открыть файл %1").arg(path));
        return;
    }
    try {
        // loadPrepared finishes before setPages begins, so when it throws, the report on screen
        // stays as it was.
        setPages(loadPrepared(f), QFileInfo(path).completeBaseName());
    } catch (const std::exception &e) {
        showError(QStringLiteral("Файл %1 не прочитан: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

void ReportPreview::saveFile()
{
    const QString path = chooseFile(FileMode::Save, QStringLiteral("Сохранить отчет"),
                                    QStringLiteral("Подготовленный отчет (*.vrp)"), title_ + QStringLiteral(".vrp"));
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        showError(QStringLiteral("Не удалось записать файл %1").arg(path));
        return;
    }
    savePrepared(f, pages_);
}

void ReportPreview::exportTo(const QString &format)
{
    // JPEG files get the extension jpg; the other formats use their own name in lower case, as PDF
    // gives pdf.
    const QString ext = format == QLatin1String("JPEG") ? QStringLiteral("jpg") : format.toLower() == QLatin1String("html")
                                                                                   ? QStringLiteral("html")
                                                                                   : format.toLower();
    const QString path = chooseFile(FileMode::Save, QStringLiteral("Экспорт в %1").arg(format),
                                    QStringLiteral("%1 (*.%2)").arg(format, ext), title_ + QLatin1Char('.') + ext);
    if (path.isEmpty())
        return;
    // The status message is reached only if the exporter returns without throwing; a
    // std::exception is shown as an error instead.
    try {
        if (format == QLatin1String("PDF"))
            exportPdf(pages_, path, title_);
        else if (format == QLatin1String("HTML"))
            exportHtml(pages_, path, title_);
        else if (format == QLatin1String("RTF"))
            exportRtf(pages_, path);
        else
            exportImages(pages_, path, format == QLatin1String("JPEG") ? "JPEG" : "PNG", 150);
        statusBar()->showMessage(QStringLiteral("Сохранено: %1").arg(path), 5000);
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
}

} // namespace velmar::reporting
