#pragma once
// OnlineModuleApi: what the online module (libtonvale-online.so) offers the app, through its
// one entry function. The module links libcurl with its TLS stack and ICU; the app links
// neither, so that a run that never goes online never maps them.
//
// The app and the module are built together: C++ types cross between them, and the table is
// taken only when its ABI number and size are the app's own. Change ONLINE_MODULE_ABI with any
// change to this table or to the types it names.

#include "platform/net/HttpTransfers.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tonvale::net {

inline constexpr std::uint32_t ONLINE_MODULE_ABI = 1;

struct OnlineModuleApi {
    std::uint32_t abi;
    std::uint32_t size; // sizeof(OnlineModuleApi) in the module
    // The transfers of one CurlHttp; `readsFiles`: file:// URLs may be read.
    std::unique_ptr<HttpTransfers> (*makeTransfers)(bool readsFiles);
    // The user's locale's lower case, white space trim and collation (LocaleText).
    std::string (*toLower)(std::string_view s);
    std::string (*trim)(std::string_view s);
    int (*compare)(std::string_view a, std::string_view b);
};

// The module's entry function's name, resolved with dlsym.
inline constexpr const char* ONLINE_MODULE_ENTRY = "tonvale_online_module";
using OnlineModuleEntry = const OnlineModuleApi* (*)();

} // namespace tonvale::net
