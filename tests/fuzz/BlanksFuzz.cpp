// The catalogue of print forms as a shop's file brings it: any bytes give a list or no list (with a
// reason), never a crash; the kinds read back the same from a catalogue written from the list.
#include "client/reports/Blanks.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QByteArray>
#include <QDomDocument>

using namespace velmar::client;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString error;
    const auto blanks = parseBlanks(bytes, &error);
    if (!blanks) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    static const char *const names[] = {"", "Supply", "Sale", "Check", "Label", "Sticker", "NonCash",
                                        "YearContract", "DocumContract", "Journal", "JournalSale"};
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("Blanks"));
    doc.appendChild(root);
    for (const TBlank &b : *blanks) {
        QDomElement entry = doc.createElement(QStringLiteral("Blank"));
        QDomElement type = doc.createElement(QStringLiteral("Type"));
        type.appendChild(doc.createTextNode(QString::fromLatin1(names[b.BlankType])));
        entry.appendChild(type);
        root.appendChild(entry);
    }
    const auto again = parseBlanks(doc.toByteArray());
    FUZZ_CHECK(again && again->size() == blanks->size());
    for (qsizetype i = 0; i < blanks->size(); ++i)
        FUZZ_CHECK((*again)[i].BlankType == (*blanks)[i].BlankType);
    return 0;
}
