// The status bar's mini-HTML: the text and colour ShowStatus writes come back
// as they were; any other text is shown as it is.
#include "client/core/FunctionSet.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace velmar::client;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    velmar::fuzz::Input input(data, size);
    const auto color = input.value<std::uint32_t>();
    const QString text = input.text();

    const StatusMessage shown = parseStatusHtml(statusHtml(text, color));
    FUZZ_CHECK(shown.text == text);
    FUZZ_CHECK(shown.color == windowsColor(color));

    // The input as panel text read from elsewhere: markup or not, it reads
    // again the same once written back.
    const StatusMessage other = parseStatusHtml(text);
    const std::uint32_t windows =
        std::uint32_t(other.color.red()) | std::uint32_t(other.color.green()) << 8 | std::uint32_t(other.color.blue()) << 16;
    const StatusMessage again = parseStatusHtml(statusHtml(other.text, windows));
    FUZZ_CHECK(again.text == other.text && again.color == other.color);
    return 0;
}
