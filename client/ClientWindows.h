#pragma once

namespace velmar::client {

// Registers every window and command of the client with the main window's
// registry. The program calls it once, before the main window is made.
void registerClientWindows();

} // namespace velmar::client
