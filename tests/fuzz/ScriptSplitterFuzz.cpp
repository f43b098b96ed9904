// The script splitter: every statement is the script's own text at the place
// and line it names, in order; a broken script names a line of the script.
#include "store/tool/ScriptSplitter.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace velmar::storedb;

namespace {

int lineAt(const QString &script, qsizetype offset)
{
    return int(QStringView(script).first(offset).count(u'\n')) + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    velmar::fuzz::Input input(data, size);
    const QString script = input.text();
    const int lines = lineAt(script, script.size());
    // Scripts from files, and what an administrator types (the last statement may lack its terminator).
    for (const bool typed : {false, true}) {
        try {
            qsizetype end = 0;
            for (const ScriptStatement &st : splitScript(script, typed)) {
                FUZZ_CHECK(st.offset >= end && st.offset + st.text.size() <= script.size());
                FUZZ_CHECK(!st.text.isEmpty() &&
                           QStringView(script).mid(st.offset, st.text.size()) == st.text);
                FUZZ_CHECK(st.line == lineAt(script, st.offset));
                end = st.offset + st.text.size();
                (void)isDdl(st.text);
            }
        } catch (const ScriptError &e) {
            FUZZ_CHECK(e.line() >= 1 && e.line() <= lines);
        }
    }
    return 0;
}
