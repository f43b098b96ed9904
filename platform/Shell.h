#pragma once

#include <QString>

namespace velmar::platform {

// Shell services. Their settings live in the settings store under
// kPlatformKey ("Software\VELMAR\VELMARv2\Platform"), all strings:
//   Calculator    the calculator's command line (program and arguments);
//                 default "gnome-calculator" on Linux, "calc.exe" on Windows
//   NetProbeHost  the host NetConnect probes on port 80; default "example.com"
// A missing key or value means the default; nothing is ever written here.

// Opens a file with its default program or an address in the browser.
bool openDocument(const QString &fileOrUrl);
// Shows the folder that holds the file in the file manager.
bool revealFile(const QString &filePath);
// Starts the calculator, detached. False when it cannot be started.
bool runCalculator();
QString calculatorCommand(); // the setting or its default

// Whether the internet is reachable: a TCP connection to port 80 of the
// probe host within the time-out (2000 ms, as the original's read time-out).
bool netConnect();
bool netConnect(const QString &host, quint16 port, int timeoutMs);
QString netProbeHost(); // the setting or its default

inline const QString kCalculatorValue = QStringLiteral("Calculator");
inline const QString kNetProbeHostValue = QStringLiteral("NetProbeHost");

} // namespace velmar::platform
