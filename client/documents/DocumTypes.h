#pragma once

#include "client/core/ChildRegistry.h"

#include <QString>

namespace velmar::client {

// The store code of a document type (TDOCUMTITLES.FTYPE); -1 for the windows
// that hold no document (none, catalogue, price labels).
int DocumTypeCode(TDocumType type);
// The inverse of DocumTypeCode; a code outside 0..6 opens the catalogue.
TDocumType CodeToDocumType(int code);
// -1, 0, 1, 2 are new, saved, deleted, executed; anything else is none.
TDocumState CodeToDocumState(int code);
// The window caption of a type.
QString DocumTypeName(TDocumType type);
// Goods enter stock with these (supply, return): lots are made, not chosen.
bool IsIncoming(TDocumType type);

// The picture of a document type in the main window's type list; -1 for none.
int DocumTypeIcon(TDocumType type);
// The counterparty group a document type lists (suppliers, buyers, own
// organisation); -1 for the windows without a counterparty.
int DocumPersonGroup(TDocumType type);

} // namespace velmar::client
