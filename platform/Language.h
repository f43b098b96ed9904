#pragma once

namespace velmar::platform {

// Qt's own texts (standard buttons, file and print dialogs, the calendar) in
// Russian whatever the system's locale: loads Qt's Russian translations and
// makes Russian the default locale. Call once, after the application object
// exists and before any window is made. False when Qt's translations were not
// found (the texts then stay in English; a warning is logged).
bool useRussianLanguage();

} // namespace velmar::platform
