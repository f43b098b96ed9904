#include "client/core/ChildRegistry.h"

#include <map>

namespace velmar::client {

bool childReusable(const ChildRequest &request, const ChildIdentity &open)
{
    if (request.kind != open.kind)
        return false;
    switch (request.kind) {
    case ChildKind::Journal:
        return true;
    case ChildKind::Units:
        return open.unitsType == request.unitsType;
    case ChildKind::Person:
        return open.personType == request.personType;
    case ChildKind::Document:
        switch (request.documParam.DocumType) {
        case dtCatalog:
        case dtPrintLabel:
            // The catalogue and the price-label list are re-used whatever their state.
            return open.documType == request.documParam.DocumType;
        case dtNone:
            return false;
        default:
            // At most one new document of each type is open: one the window
            // made for the command and nobody has put a position into yet.
            return request.documParam.DocumState == dsNew && open.documType == request.documParam.DocumType &&
                   (open.documState == dsNew || (open.documState == dsSaved && open.unusedNew));
        }
    }
    return false;
}

bool isUnexecutedDocument(const ChildIdentity &open)
{
    // A window whose document could not be created holds none (dsNone).
    return open.kind == ChildKind::Document && open.documType >= dtSupply && open.documType <= dtSample &&
           open.documState != dsApproved && open.documState != dsNone;
}

struct ChildRegistry::Entries {
    std::map<ChildKind, Factory> windows;
    std::map<CommandKind, Command> commands;
    std::map<StartupHook, Hook> hooks;
};

ChildRegistry &ChildRegistry::instance()
{
    static ChildRegistry registry;
    return registry;
}

ChildRegistry::ChildRegistry() : d_(std::make_unique<Entries>()) {}
ChildRegistry::~ChildRegistry() = default;

void ChildRegistry::registerWindow(ChildKind kind, Factory factory)
{
    entries().windows[kind] = std::move(factory);
    Q_EMIT changed();
}

void ChildRegistry::registerCommand(CommandKind kind, Command command)
{
    entries().commands[kind] = std::move(command);
    Q_EMIT changed();
}

void ChildRegistry::registerHook(StartupHook hook, Hook fn)
{
    entries().hooks[hook] = std::move(fn);
}

void ChildRegistry::unregisterAll()
{
    entries() = Entries{};
    Q_EMIT changed();
}

bool ChildRegistry::hasWindow(ChildKind kind) const
{
    const auto it = entries().windows.find(kind);
    return it != entries().windows.end() && it->second;
}

bool ChildRegistry::hasCommand(CommandKind kind) const
{
    const auto it = entries().commands.find(kind);
    return it != entries().commands.end() && it->second;
}

QWidget *ChildRegistry::createWindow(const ChildRequest &request, ClientSession &session,
                                     QWidget *mainWindow) const
{
    const auto it = entries().windows.find(request.kind);
    if (it == entries().windows.end() || !it->second)
        return nullptr;
    return it->second(request, session, mainWindow);
}

bool ChildRegistry::runCommand(CommandKind kind, ClientSession &session, QWidget *mainWindow) const
{
    const auto it = entries().commands.find(kind);
    if (it == entries().commands.end() || !it->second)
        return false;
    it->second(session, mainWindow);
    return true;
}

void ChildRegistry::runHook(StartupHook hook, QWidget *mainWindow) const
{
    const auto it = entries().hooks.find(hook);
    if (it != entries().hooks.end() && it->second)
        it->second(mainWindow);
}

} // namespace velmar::client
