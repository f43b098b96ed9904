/*
 * Keeps a single process-wide pointer without owning it; registering again replaces it.
 */
#include "client/core/MainContext.h"

namespace velmar::client {

namespace {
MainContext *g_context = nullptr;
}

MainContext *mainContext()
{
    return g_context;
}

void setMainContext(MainContext *context)
{
    g_context = context;
}

} // namespace velmar::client
