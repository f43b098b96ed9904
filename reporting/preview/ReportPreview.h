#pragma once

#include "reporting/Prepared.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QScrollArea;
class QSpinBox;

namespace velmar::reporting {

class Report;
class PageView;

// Prepares a report with a progress window that can cancel it (the engine's ReportCancelled then
// reaches the caller). A preparation that ends quickly shows no window.
PreparedReport prepareWithProgress(Report &report, QWidget *parent, const QString &title);

// The preview of prepared pages at 100 % zoom: print, open and save (our own file of pages),
// export (PDF, HTML, RTF, PNG, JPEG), zoom, find text, outline, page setup and page navigation.
class ReportPreview : public QMainWindow {
    Q_OBJECT
public:
    enum class FileMode { Open, Save };
    // Asks for a file name; empty means cancelled. Tests and the client replace the Qt dialog.
    using FileChooser = std::function<QString(FileMode mode, const QString &caption, const QString &filter,
                                              const QString &suggested)>;
    // Asks for the printer (the Qt print dialog by default); false cancels printing.
    using PrinterChooser = std::function<bool(QPrinter &printer, int pageCount)>;

    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    void setPages(PreparedReport pages, const QString &title);
    const PreparedReport &pages() const { return pages_; }

    void setFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }
    void setPrinterChooser(PrinterChooser chooser) { printerChooser_ = std::move(chooser); }

    int currentPage() const; // 0-based
    void goToPage(int page);
    double zoom() const;
    void setZoom(double zoom); // 1.0 = 100 %
    // Looks for the text from the last place found onwards; true when found (the page is shown).
    bool findNext(const QString &text);

    // Prints every page on `printer` as it is set up; false when it could not start.
    bool printTo(QPrinter &printer) const;

public Q_SLOTS:
    void print();
    void openFile();
    void saveFile();
    void exportTo(const QString &format); // "PDF", "HTML", "RTF", "PNG", "JPEG"
    void pageSetup();

private:
    void updateNavigation();
    QString chooseFile(FileMode mode, const QString &caption, const QString &filter, const QString &suggested);
    void showError(const QString &text);

    PreparedReport pages_;
    QString title_;
    PageView *view_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QSpinBox *pageSpin_ = nullptr;
    QLabel *pageCount_ = nullptr;
    QComboBox *zoomBox_ = nullptr;
    QLineEdit *findEdit_ = nullptr;
    QListWidget *outline_ = nullptr;
    FileChooser fileChooser_;
    PrinterChooser printerChooser_;
    std::unique_ptr<QPrinter> printer_;
    int findPage_ = 0, findItem_ = -1;
    int current_ = 0;
    bool scrolling_ = false;
};

} // namespace velmar::reporting
