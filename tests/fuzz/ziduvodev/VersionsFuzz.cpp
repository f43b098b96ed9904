// The update server's versions file: any bytes give either an error and no
// entries or entries, and the first entry of a version is the one found.
#include "tests/fuzz/FuzzSupport.h"
#include "ziduvodev/Update.h"

using namespace velmar::ziduvodev;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const TVersionsFile file = parseVersions(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    FUZZ_CHECK(file.error.isEmpty() || file.entries.empty());
    for (const TUpdateEntry &entry : file.entries) {
        const auto found = findUpdate(file.entries, entry.Current);
        FUZZ_CHECK(found.has_value() && found->Current == entry.Current);
    }
    return 0;
}
