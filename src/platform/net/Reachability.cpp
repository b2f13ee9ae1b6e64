#include "platform/net/Reachability.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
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

bool Reachability::isLocal(const std::string& baseUrl) {
    if (baseUrl.empty())
        return true;
    CURLU* u = curl_url();
    if (!u)
        return false;
    bool local = false;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(u, CURLUPART_URL, baseUrl.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
        if (strcasecmp(scheme, "file") == 0) {
            local = true;
        } else if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            std::string h = host;
            in_addr v4{};
            if (strcasecmp(h.c_str(), "localhost") == 0)
                local = true;
            else if (::inet_pton(AF_INET, h.c_str(), &v4) == 1)
                local = (ntohl(v4.s_addr) >> 24) == 127;
            else if (h.size() > 2 && h.front() == '[' && h.back() == ']') {
                in6_addr v6{};
                local = ::inet_pton(AF_INET6, h.substr(1, h.size() - 2).c_str(), &v6) == 1 &&
                        IN6_IS_ADDR_LOOPBACK(&v6);
            }
        }
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(u);
    return local;
}

} // namespace tonvale::net
