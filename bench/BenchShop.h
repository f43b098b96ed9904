#pragma once

#include "store/server/PrivateServer.h"
#include "store/tool/StoreDb.h"

#include <QString>
#include <exception>
#include <functional>

namespace velmar::bench {

// The message of a database or store tool error, or the exception's text.
QString errorText(const std::exception &e);

// A whole number above 0 from the environment, or the fallback when unset.
int envCount(const char *name, int fallback);

// The server's database at `path`, as SYSDBA.
storedb::Target benchTarget(const fbserver::ServerInfo &server, const QString &path);

// The bench shop of `velmar-storedb seed bench` with these sizes, seeded once
// and kept in the server's root as benchdata/<stem>_g<goods>_d<documents>.fdb;
// seeded again when the kept one has another schema or cannot be read. Returns
// its path; `say` hears the progress.
QString seededBenchShop(const fbserver::ServerInfo &server, const QString &stem, int goods, int documents,
                        const std::function<void(const QString &)> &say);

} // namespace velmar::bench
