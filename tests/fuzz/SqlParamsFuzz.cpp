// Named parameters: every marker stands for one parameter found, and nothing
// but the ":NAME" texts changes.
#include "database/Errors.h"
#include "database/SqlParams.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>

using velmar::db::parseNamedParams;

namespace {

bool isNameChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
}

// The text with the k-th ":NAME" put back for the k-th new "?", walking both
// texts together: anything else must be the same character.
bool sameOutsideMarkers(const QString &in, const velmar::db::ParsedSql &out)
{
    qsizetype i = 0, j = 0;
    qsizetype k = 0;
    while (i < in.size() && j < out.sql.size()) {
        if (out.sql[j] == u'?' && in[i] == u':') {
            if (k >= out.names.size())
                return false;
            const QString &name = out.names[k++];
            if (in.mid(i + 1, name.size()).toUpper() != name)
                return false;
            i += 1 + name.size();
            ++j;
        } else if (in[i] == out.sql[j]) {
            ++i;
            ++j;
        } else {
            return false;
        }
    }
    return i == in.size() && j == out.sql.size() && k == out.names.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    velmar::fuzz::Input input(data, size);
    const QString sql = input.text();
    velmar::db::ParsedSql parsed;
    try {
        parsed = parseNamedParams(sql);
    } catch (const velmar::db::UsageError &) {
        return 0; // refused: nothing is bound wrongly
    }

    for (const QString &name : parsed.names) {
        FUZZ_CHECK(!name.isEmpty() && !name[0].isDigit() && name[0] != u'$');
        FUZZ_CHECK(std::all_of(name.begin(), name.end(), isNameChar));
    }
    FUZZ_CHECK(parsed.sql.count(u'?') == sql.count(u'?') + parsed.names.size());
    FUZZ_CHECK(sameOutsideMarkers(sql, parsed));

    // What was rewritten holds no more parameters, and the rest reads the same.
    const auto again = parseNamedParams(parsed.sql);
    FUZZ_CHECK(again.names.isEmpty());
    FUZZ_CHECK(again.sql == parsed.sql);
    FUZZ_CHECK(again.positional == parsed.positional + parsed.names.size());
    return 0;
}
