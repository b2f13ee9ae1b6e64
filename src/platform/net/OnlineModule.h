#pragma once
// OnlineModule: the app's way to the online module (libtonvale-online.so): the HTTP client's
// transfers and the locale's text rules, with libcurl, its TLS stack and ICU behind them. The
// module is opened on the first call (the first request, the first sort or search), never at
// launch. When it cannot be opened, or its entry is missing or from another build, api() is
// null for the rest of the run: requests fail with problem() as their reason, texts take the
// plain rules. The reason goes to the log once.

#include "platform/net/OnlineModuleApi.h"

#include <string>

namespace tonvale::net {

class OnlineModule {
  public:
    static constexpr const char* FILE_NAME = "libtonvale-online.so";

    // The module's table; null when the module cannot be had.
    static const OnlineModuleApi* api();
    // Why api() is null; empty when it is not.
    static const std::string& problem();
};

} // namespace tonvale::net
