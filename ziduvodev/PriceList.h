#pragma once

#include "ziduvodev/Context.h"

#include <QString>
#include <functional>
#include <optional>

namespace velmar::ziduvodev {

inline const QString kPriceListTemplate = QStringLiteral("Прайс-лист.fr3");
inline const QString kPriceListFile = QStringLiteral("price.htm");

// Makes the HTML page from the database with the template; the error text,
// or nothing when the page was written.
using PreparePriceList = std::function<std::optional<QString>(TZidContext &ctx, const QString &htmlFile)>;

// The template the page is made with: the shop's own (Reports/ in the user's
// data folder) first, then the installed one, or the program folder's when the
// program runs from a build tree.
QString priceListTemplate(const TZidContext &ctx);

// The price-list action. A page that could not be prepared is not uploaded:
// the page of an earlier run is removed before preparing, so a stale one never
// goes up. Without a preparer the action stops with the data error.
// A database that cannot be connected ends the action with the general error box.
TOutcome PriceListAction(TZidContext &ctx, const PreparePriceList &prepare);

// The shop's preparation: the whole catalogue, deleted goods left out, through the
// template (priceListTemplate()) into the HTML page (pictures beside it). Data and
// export errors come back as text; a failed connection throws db::DbError.
std::optional<QString> PreparePriceListPage(TZidContext &ctx, const QString &htmlFile);

// Uploads the page (the action's last step), under a temporary name renamed on
// the server; with its balloon.
TOutcome UploadPriceList(TZidContext &ctx, const QString &htmlFile);

} // namespace velmar::ziduvodev
