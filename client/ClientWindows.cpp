#include "client/ClientWindows.h"


namespace velmar::client {

void registerClientWindows()
{
}

} // namespace velmar::client
