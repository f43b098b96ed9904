#pragma once

#include <QString>
#include <QVector>
#include <cstdint>
#include <optional>

class QByteArray;

namespace velmar::client {

// The kind of a print form; the numbers are positions the catalogue's type
// names map to.
enum TBlankTypes : std::uint8_t {
    btNone,
    btSupply,
    btSale,
    btCheck,
    btLabel,
    btSticker,
    btNonCash,
    btYearContract,
    btDocumContract,
    btJournal,
    btJournalSale
};

// One print form of the catalogue.
struct TBlank {
    QString BlankName;
    QString BlankFile; // relative to the template folder
    TBlankTypes BlankType = btNone;

    friend bool operator==(const TBlank &, const TBlank &) = default;
};

// The kind named in the catalogue, compared exactly (case and all); btNone
// for any other text.
TBlankTypes BlankTypeByName(const QString &name);

// Every print form, in the order of the catalogue file, read once at start-up.
// The settings' default print forms and the print-form lists refer to a form
// by its position here, so the order is kept exactly as the file gives it.
const QVector<TBlank> &Blanks();
void setBlanks(QVector<TBlank> blanks); // tests

// Parses the catalogue. Every child node of the root makes one entry, in
// document order: a stray comment still takes a position (empty, btNone), so
// positions stored by earlier runs keep pointing at the same forms. An entry's
// missing element reads as an empty text. Nothing when the text is not XML;
// error then says where it failed.
std::optional<QVector<TBlank>> parseBlanks(const QByteArray &xml, QString *error = nullptr);

// The full path of a template file: the shop's own copy in the user's data
// folder (Reports/ under platform::userDataFolder()) when there is one, else
// the shipped one (/usr/share/velmar/Reports, or "Reports/" beside the program
// in a build tree).
QString templatePath(const QString &fileName);
// Tests look only in the given folder; empty: back to the usual places.
void setReportsFolder(const QString &folder);

// Reads "blanks.xml" of the template folder into Blanks(). A missing file is
// reported in a box and leaves the list empty; start-up goes on either way.
void LoadBlanks();

// Makes the main window load the catalogue while it is created.
void registerPrintForms();

} // namespace velmar::client
