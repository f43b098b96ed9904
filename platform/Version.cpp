/*
 * Reports the version numbers compiled into the program, unless an override held in one
 * function-local static takes their place.
 */
#include "platform/Version.h"

namespace velmar::platform {

namespace {

// Two fields give three states: inactive uses the build's numbers, active with a version reports
// that one, active without a version makes the read fail.
struct Override {
    bool active = false;
    std::optional<ProgramVersion> version;
};

Override &override_()
{
    static Override o;
    return o;
}

} // namespace

bool readProgramVersion(ProgramVersion &version)
{
    // Cleared first, so a false return leaves no old values with the caller.
    version = ProgramVersion{};
    if (override_().active) {
        if (!override_().version)
            return false;
        version = *override_().version;
        return true;
    }
#if defined(VELMAR_VERSION_MAJOR) && defined(VELMAR_VERSION_MINOR) && defined(VELMAR_VERSION_RELEASE)
    version.major = VELMAR_VERSION_MAJOR;
    version.minor = VELMAR_VERSION_MINOR;
    version.release = VELMAR_VERSION_RELEASE;
    version.full = QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.release);
    return true;
#else
    return false;
#endif
}

void setProgramVersionOverride(std::optional<ProgramVersion> version)
{
    override_().active = true;
    override_().version = std::move(version);
}

void resetProgramVersionOverride()
{
    override_() = Override{};
}

} // namespace velmar::platform
