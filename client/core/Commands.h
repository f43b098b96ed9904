#pragma once

#include "client/core/ChildRegistry.h"

#include <QString>
#include <vector>

namespace velmar::client {

// What a command of the main window does.
enum class CommandAction {
    OpenChild,  // shows a child window: re-uses an open one or creates it
    RunCommand, // a dialog or a report registered by another part of the client
    LockUser,   // the session lock
    RunCalc     // the system calculator
};

// One command of the main window, with everything about it in one place:
// adding a window is one row here and one registration in ChildRegistry.
struct MainCommand {
    const char *action = "";         // "acSale"
    const char *hint = "";           // the hint; "short | long" where it has a long part
    const char *shortcut = "";       // "" for none
    const char *picture = "";        // the picture's name in the client's resources
    const char *page = nullptr;      // the pager page; null: not on the pager
    const char *toolBar = nullptr;   // "tbSale"
    const char *toolBarCaption = ""; // "Продажа", shown below the tool bar's buttons
    const char *right = nullptr;     // the rights key that shows it; null: always shown
    CommandAction does = CommandAction::OpenChild;
    ChildKind child = ChildKind::Document;    // OpenChild
    ChildRequest (*request)() = nullptr;      // OpenChild: a new window's parameters, made at each trigger
    CommandKind command = CommandKind::About; // RunCommand
};

// The commands in the order of the main window's action list.
const std::vector<MainCommand> &mainCommands();
// The row of an action; null for an unknown name.
const MainCommand *findCommand(const QString &action);

} // namespace velmar::client
