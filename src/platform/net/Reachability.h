#pragma once
// Reachability: whether the platform has a network to reach the content server over. The
// server itself is not probed: a network interface that is up, other than loopback, with an
// address, counts. A server on this machine (a loopback address, or a file:// base URL; an
// empty one stands for the packaged catalogue, read from files) needs no network at all.

#include <string>
#include <vector>

namespace tonvale::net {

class Reachability {
  public:
    struct Interface {
        std::string name;
        bool up = false;       // administratively up and running
        bool loopback = false;
        bool hasAddress = false; // an IPv4 or IPv6 address
    };

    // The machine's interfaces now (getifaddrs); empty when they cannot be listed.
    static std::vector<Interface> interfaces();
    // The rule on a given list of interfaces.
    static bool decide(const std::vector<Interface>& interfaces, const std::string& baseUrl);
    static bool isReachable(const std::string& baseUrl) { return decide(interfaces(), baseUrl); }
    // True for a URL whose host is "localhost", in 127.0.0.0/8 or ::1; also for file:// and
    // for the empty base URL (the packaged catalogue).
    static bool isLocal(const std::string& baseUrl);
};

} // namespace tonvale::net
