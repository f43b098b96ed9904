// The credential file: whatever its text, reading never fails, gives values the
// file can hold, and those values written again read back the same.
#include "tests/fuzz/FuzzSupport.h"
#include "ziduvodev/Credentials.h"

using namespace velmar::ziduvodev;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const TCredentials read = decodeCredentials(text.split(u'\n'));
    FUZZ_CHECK(!credentialsProblem(read).has_value());

    QRandomGenerator random{quint32(size)};
    const QStringList lines = encodeCredentials(read, random);
    FUZZ_CHECK(lines.size() == kCredentialLines);
    const TCredentials again = decodeCredentials(lines);
    FUZZ_CHECK(again.cpPass == read.cpPass && again.fpLogin == read.fpLogin && again.fpPass == read.fpPass);
    return 0;
}
