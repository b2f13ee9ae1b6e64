// The online module's one exported symbol. Everything else in the module is hidden, so that
// nothing in it takes the place of the app's own symbols or the app's of its.

#include "online/LocaleTextIcu.h"
#include "platform/net/CurlTransfers.h"
#include "platform/net/OnlineModuleApi.h"

namespace {

using tonvale::net::HttpTransfers;

const tonvale::net::OnlineModuleApi api{
    tonvale::net::ONLINE_MODULE_ABI,
    sizeof(tonvale::net::OnlineModuleApi),
    [](bool readsFiles) -> std::unique_ptr<HttpTransfers> {
        return std::make_unique<tonvale::net::CurlTransfers>(readsFiles);
    },
    &LocaleTextIcu::toLower,
    &LocaleTextIcu::trim,
    &LocaleTextIcu::compare,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const tonvale::net::OnlineModuleApi*
tonvale_online_module() {
    return &api;
}
