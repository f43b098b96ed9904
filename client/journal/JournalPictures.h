#pragma once

#include <QIcon>
#include <map>

// The pictures of the journal's and the payments' grids, by the value of
// their calculated picture fields.
namespace velmar::client::journal {

// VVIEW = type * 3 + state: the type's picture, greyed and crossed when
// deleted, ticked when executed.
const std::map<qint64, QIcon> &documViewPictures();
// VSETTLEMENTVIEW = settlement * 3 + payment status.
const std::map<qint64, QIcon> &settlementViewPictures();
// A payment's VVIEW = type * 3 + in / out / removed.
const std::map<qint64, QIcon> &paymentViewPictures();

} // namespace velmar::client::journal
