/*
 * Decides whether the content server can be reached without sending anything to it. isLocal()
 * recognises base URLs that need no network, and decide() asks it first, looking at the interfaces
 * only for the others. Nothing is cached: isReachable() lists the interfaces afresh on each call.
 */
#include "platform/net/Reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <strings.h>

namespace tonvale::net {

std::vector<Reachability::Interface> Reachability::interfaces() {
    std::vector<Interface> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;
    // getifaddrs gives one entry per address (and one for the link itself): merge by name.
    std::map<std::string, Interface> byName;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name)
            continue;
        Interface& i = byName[a->ifa_name];
        i.name = a->ifa_name;
        i.up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
        i.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        // Only ever set, never cleared, so a later entry of the same name without an IP address
        // does not undo an earlier one. ifa_addr may be null.
        if (a->ifa_addr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6))
            i.hasAddress = true;
    }
    ::freeifaddrs(list);
    for (auto& [name, i] : byName)
        out.push_back(i);
    return out;
}

bool Reachability::decide(const std::vector<Interface>& interfaces, const std::string& baseUrl) {
    if (isLocal(baseUrl))
        return true;
    return std::any_of(interfaces.begin(), interfaces.end(), [](const Interface& i) {
        return i.up && !i.loopback && i.hasAddress;
    });
}

// The URL is read here rather than by libcurl's parser: deciding on reachability must not load
// the online module, which the first request does.
bool Reachability::isLocal(const std::string& baseUrl) {
    if (baseUrl.empty())
        return true;
    const std::size_t colon = baseUrl.find("://");
    if (colon == std::string::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(baseUrl[0])))
        return false;
    const std::string scheme = baseUrl.substr(0, colon);
    for (char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    if (strcasecmp(scheme.c_str(), "file") == 0)
        return true;

    std::string authority = baseUrl.substr(colon + 3);
    // The path is cut off before the search for '@', so an '@' in a path or query is not taken for
    // the end of a user name. Without a delimiter the search gives npos, which min() turns into
    // the size, as erase() throws for a start past the end.
    authority.erase(std::min(authority.find_first_of("/?#"), authority.size()));
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1); // user and password
    // Handled before the port is cut at the first colon, since an IPv6 address has colons of its
    // own: "[::1]:8080" yields "::1".
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        in6_addr v6{};
        return ::inet_pton(AF_INET6, authority.substr(1, close - 1).c_str(), &v6) == 1 &&
               IN6_IS_ADDR_LOOPBACK(&v6);
    }
    const std::string host = authority.substr(0, authority.find(':'));
    in_addr v4{};
    if (strcasecmp(host.c_str(), "localhost") == 0)
        return true;
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

} // namespace tonvale::net
