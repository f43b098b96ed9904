#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace velmar::client {

class ClientSession;

// What a document window shows, and in which state.
enum TDocumType : std::uint8_t {
    dtNone,
    dtCatalog,
    dtPrintLabel,
    dtSupply,
    dtSale,
    dtReturn,
    dtReValuation,
    dtWriteOff,
    dtPack,
    dtSample
};
enum TDocumState : std::uint8_t { dsNone, dsNew, dsSaved, dsDeleted, dsApproved };

// Opens a document window.
struct TDocumParam {
    TDocumType DocumType = dtNone;
    std::int64_t DocumID = 0;
    TDocumState DocumState = dsNone;
    std::int32_t PersonID = -1;
    QDate DocumDate;
    QString DocumComment;
    std::int8_t SettlementType = -1;
};

// Opens a journal view.
struct TJournalParam {
    QDate StartDate;
    QDate EndDate;
    std::int8_t FilterMethod = 0;
    std::int32_t FilterValue = 0;
};

enum TUnitsType : std::uint8_t { utUnits, utWarranty };
enum TPersonType : std::uint8_t { ptSuppliers, ptBuyers, ptMyOrg };

// The kinds of child window of the main window's MDI frame.
enum class ChildKind { Document, Journal, Units, Person };

// A request to show a child window: the kind and the parameters of a new one.
struct ChildRequest {
    ChildKind kind = ChildKind::Document;
    TDocumParam documParam;
    TJournalParam journalParam;
    TUnitsType unitsType = utUnits;
    TPersonType personType = ptSuppliers;
};

// What an open child window is showing now; child windows implement this so
// the main window can apply its re-use and closing rules.
struct ChildIdentity {
    ChildKind kind = ChildKind::Document;
    TDocumType documType = dtNone;
    TDocumState documState = dsNone;
    std::int64_t documID = 0; // the document shown; 0 for none (the journal finds an open one by it)
    // The window made this document for a new-document command, and it has no
    // positions yet: it still stands for "a new document of this type".
    bool unusedNew = false;
    TUnitsType unitsType = utUnits;
    TPersonType personType = ptSuppliers;
};

class TChildWindow {
public:
    virtual ~TChildWindow() = default;
    virtual ChildIdentity childIdentity() const = 0;
};

// The main window's rule: is this open window the one the request re-uses?
bool childReusable(const ChildRequest &request, const ChildIdentity &open);
// A document window whose document is not executed yet (asked about on closing).
bool isUnexecutedDocument(const ChildIdentity &open);

// Commands that show a modal dialog or run a report instead of a child window.
enum class CommandKind {
    PriceList,
    StoreAmount,
    ReportSale,
    ReportNeed,
    ReportMove,
    ReportCashdesk,
    Settings,
    BarCode,
    About
};

// Steps of the main window's creation that other parts of the client provide.
enum class StartupHook { LoadPrintForms, StartBarcodeReader };

// The windows and commands of the client that the main window's actions open.
// Each part of the client registers its windows at start-up (before the main
// window is created); an action whose window nobody registered stays disabled.
class ChildRegistry : public QObject {
    Q_OBJECT
public:
    // Creates the window on the session, gives it the request's parameters and
    // returns it (a QWidget that also implements TChildWindow); null when it
    // could not open.
    using Factory =
        std::function<QWidget *(const ChildRequest &request, ClientSession &session, QWidget *mainWindow)>;
    using Command = std::function<void(ClientSession &session, QWidget *mainWindow)>;
    using Hook = std::function<void(QWidget *mainWindow)>;

    static ChildRegistry &instance();

    void registerWindow(ChildKind kind, Factory factory);
    void registerCommand(CommandKind kind, Command command);
    void registerHook(StartupHook hook, Hook fn);
    void unregisterAll(); // tests

    bool hasWindow(ChildKind kind) const;
    bool hasCommand(CommandKind kind) const;
    QWidget *createWindow(const ChildRequest &request, ClientSession &session, QWidget *mainWindow) const;
    // False when nothing is registered for the kind.
    bool runCommand(CommandKind kind, ClientSession &session, QWidget *mainWindow) const;
    void runHook(StartupHook hook, QWidget *mainWindow) const;

Q_SIGNALS:
    void changed();

private:
    ChildRegistry();
    ~ChildRegistry() override;
    struct Entries;
    Entries &entries() const { return *d_; }
    std::unique_ptr<Entries> d_;
};

} // namespace velmar::client
