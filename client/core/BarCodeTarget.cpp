#include "client/core/BarCodeTarget.h"

namespace velmar::client {

namespace {
TBarCodeTarget *g_openCard = nullptr;
}

TBarCodeTarget *openGoodsCard()
{
    return g_openCard;
}

OpenGoodsCardScope::OpenGoodsCardScope(TBarCodeTarget *card) : previous_(g_openCard)
{
    g_openCard = card;
}

OpenGoodsCardScope::~OpenGoodsCardScope()
{
    g_openCard = previous_;
}

} // namespace velmar::client
