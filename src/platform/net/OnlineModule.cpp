/*
 * Opens the online module at most once per process and hands out either its function table or the
 * reason there is none. Both accessors read one function-local static, so whichever is called
 * first does the loading, and later calls get the same outcome, a failure included.
 */
#include "platform/net/OnlineModule.h"

#include "platform/net/ModuleLoader.h"

#include <iostream>

namespace tonvale::net {

namespace {

struct Loaded {
    ModuleLoader* loader = nullptr; // kept (and so reachable) for the life of the process
    const OnlineModuleApi* api = nullptr;
    std::string problem;
};

Loaded load() {
    Loaded out;
    out.loader = new ModuleLoader(OnlineModule::FILE_NAME);
    ModuleLoader* loader = out.loader;
    if (auto entry = reinterpret_cast<OnlineModuleEntry>(loader->resolve(ONLINE_MODULE_ENTRY))) {
        const OnlineModuleApi* api = entry();
        // The size is compared as well as the number, so a table that grew without a new ABI
        // number is still refused.
        if (!api || api->abi != ONLINE_MODULE_ABI || api->size != sizeof(OnlineModuleApi))
            out.problem = loader->path() + " is from another build of the app";
        else
            out.api = api;
    } else {
        out.problem = loader->error();
    }
    if (!out.api) {
        out.problem = "the online module cannot be loaded: " + out.problem;
        std::cerr << "tonvale: " << out.problem << '\n';
    }
    return out;
}

const Loaded& loaded() {
    static const Loaded once = load();
    return once;
}

} // namespace

const OnlineModuleApi* OnlineModule::api() {
    return loaded().api;
}

const std::string& OnlineModule::problem() {
    return loaded().problem;
}

} // namespace tonvale::net
