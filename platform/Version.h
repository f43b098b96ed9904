#pragma once

#include <QString>
#include <optional>

namespace velmar::platform {

struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int release = 0;
    QString full; // "major.minor.release"
};

// The program's version from the build (VELMAR_VERSION_MAJOR/MINOR/RELEASE),
// standing for the file's version resource. False, with zeros and an empty
// text, when the build carries none.
bool readProgramVersion(ProgramVersion &version);

// Test hook: makes readProgramVersion report this version, or fail when
// given std::nullopt; resetProgramVersionOverride() returns to the build's.
void setProgramVersionOverride(std::optional<ProgramVersion> version);
void resetProgramVersionOverride();

} // namespace velmar::platform
