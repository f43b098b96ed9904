#pragma once

#include <QStringList>

namespace velmar::store {

// Every rights key of a user (TCONFIG rows written by the administration tool,
// read by the client at sign-in), in the order the administration tool writes them.
const QStringList &rightKeys();

// The parts of that list: the main window's commands, the document window's
// tool bar, and the other rights.
const QStringList &mainToolBarRightKeys();
const QStringList &documentBarRightKeys();
const QStringList &otherRightKeys();

} // namespace velmar::store
