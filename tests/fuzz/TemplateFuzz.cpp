// Report templates as a shop's files bring them: any bytes are read into a layout or refused with
// a TemplateError, never a crash; every memo text and band condition either parses or is refused
// with an ExpressionError; and a text written as a constant of the language reads back the same.
#include "reporting/Expression.h"
#include "reporting/Template.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QByteArray>

using namespace velmar::reporting;

namespace {

class NoData : public EvalContext {
public:
    QVariant field(const QString &, const QString &) override { return {}; }
    QVariant name(const QString &) override { return {}; }
    QVariant aggregate(const Node &) override { return {}; }
    const FormatSettings &formatSettings() const override { return fs; }
    FormatSettings fs;
};

void parses(const QString &text, bool memo)
{
    try {
        if (memo)
            parseMemoText(text);
        else
            parseExpression(text);
    } catch (const ExpressionError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const Template t = readTemplate(bytes);
        for (const auto &page : t.pages) {
            for (const auto &band : page.bands) {
                parses(band.condition, false);
                for (const auto &o : band.objects)
                    parses(o.text, true);
            }
        }
    } catch (const TemplateError &) {
    }

    velmar::fuzz::Input input(data, size);
    const QString text = input.text();
    parses(text, true);
    parses(text, false);
    NoData ctx;
    FUZZ_CHECK(evaluate(*parseExpression(quoteText(text)), ctx).toString() == text);
    return 0;
}
