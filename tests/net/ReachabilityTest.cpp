// When the content server counts as reachable: a network interface up besides loopback, or a
// server that needs no network (on this machine, or files).
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

namespace tonvale::net {
namespace {

using Interface = Reachability::Interface;

const Interface LOOPBACK{"lo", true, true, true};
const Interface WIFI_UP{"wlan0", true, false, true};
const Interface WIFI_DOWN{"wlan0", false, false, true};
const Interface CABLE_NO_ADDRESS{"eth0", true, false, false};

TEST(Reachability, ANetworkBesidesLoopbackOrALocalServer) {
    const struct {
        std::vector<Interface> interfaces;
        const char* baseUrl;
        bool reachable;
    } cases[] = {
        {{LOOPBACK, WIFI_UP}, "https://songs.example.org", true},
        {{LOOPBACK}, "https://songs.example.org", false},
        {{LOOPBACK, WIFI_DOWN}, "https://songs.example.org", false},
        {{LOOPBACK, CABLE_NO_ADDRESS}, "https://songs.example.org", false},
        {{}, "https://songs.example.org", false},
        // A server on this machine needs no network.
        {{LOOPBACK}, "http://127.0.0.1:8080", true},
        {{LOOPBACK}, "http://127.1.2.3", true},
        {{LOOPBACK}, "http://localhost:9000/base", true},
        {{LOOPBACK}, "http://LocalHost", true},
        {{LOOPBACK}, "http://[::1]:8080", true},
        {{LOOPBACK}, "http://user:secret@localhost:8080/", true},
        {{}, "file:///usr/share/tonvale/catalogue", true},
        {{}, "", true}, // the packaged catalogue
        // Not loopback, however it looks.
        {{LOOPBACK}, "http://128.0.0.1", false},
        {{LOOPBACK}, "http://localhost.example.org", false},
        {{LOOPBACK}, "http://127.0.0.1.example.org", false},
        {{LOOPBACK}, "http://[::2]", false},
        {{LOOPBACK}, "http://127.0.0.1@songs.example.org", false}, // a user name, not the host
        {{LOOPBACK}, "http://songs.example.org/127.0.0.1", false},
        {{LOOPBACK}, "http://[::1", false},
        {{LOOPBACK}, "not a url", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reachability::decide(c.interfaces, c.baseUrl), c.reachable)
            << c.baseUrl << " with " << c.interfaces.size() << " interfaces";
}

TEST(Reachability, TheMachinesOwnInterfacesIncludeLoopback) {
    const auto list = Reachability::interfaces();
    bool loopback = false;
    for (const auto& i : list)
        loopback = loopback || (i.loopback && i.up && i.hasAddress);
    EXPECT_TRUE(loopback) << "every Linux machine has an address on lo";
}

} // namespace
} // namespace tonvale::net
