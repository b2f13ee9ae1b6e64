// bankbaker: renders the instrument sample banks from a General MIDI SoundFont.
//
//   bankbaker --banks banks.txt --out ASSETS_DIR [--soundfont FILE] [--threads N]
//             [--only FOLDER] [--stamp FILE [--if-needed]] [--report]
//
// Every file is written complete or not at all; the stamp is written only after the whole
// bake succeeded, so a build that stopped half-way bakes again. With --if-needed nothing is
// baked while the stamp is newer than this program, the bank table and the SoundFont, says
// they were baked with the same table, and every file it promises exists (BakeStamp.h).

#include "BakeStamp.h"
#include "BankBaker.h"
#include "BankSettings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace tonvale::bankbaker;

namespace {

int usage(const char* why) {
    std::cerr << "bankbaker: " << why << "\n"
              << "usage: bankbaker --banks FILE --out DIR [--soundfont FILE] [--threads N]\n"
              << "                 [--only FOLDER] [--stamp FILE [--if-needed]] [--report]\n";
    return 2;
}

void printSummary(const BakeSettings& settings, const std::vector<SampleReport>& reports) {
    struct Range {
        int count = 0;
        double loudMin = 1e9, loudMax = -1e9, peakMax = -1e9, lenMin = 1e9, lenMax = 0;
    };
    std::map<std::string, Range> byBank;
    for (const auto& r : reports) {
        auto& b = byBank[r.path.substr(0, r.path.rfind('/'))];
        ++b.count;
        b.loudMin = std::min(b.loudMin, r.loudnessDb);
        b.loudMax = std::max(b.loudMax, r.loudnessDb);
        b.peakMax = std::max(b.peakMax, r.peakDb);
        b.lenMin = std::min(b.lenMin, r.seconds);
        b.lenMax = std::max(b.lenMax, r.seconds);
    }
    std::printf("%-24s %5s %17s %8s %13s\n", "bank", "files", "loudness dB", "peak dB", "length s");
    for (const auto& bank : settings.banks) {
        const auto& b = byBank[bank.folder];
        std::printf("%-24s %5d %8.2f..%6.2f %8.2f %5.2f..%5.2f\n", bank.folder.c_str(), b.count,
                    b.loudMin, b.loudMax, b.peakMax, b.lenMin, b.lenMax);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string banksFile, outDir, stamp, only;
    std::string soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    bool report = false;
    bool ifNeeded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                throw std::runtime_error(arg + " needs a value");
            }
            return argv[++i];
        };
        try {
            if (arg == "--banks") {
                banksFile = value();
            } else if (arg == "--out") {
                outDir = value();
            } else if (arg == "--soundfont") {
                soundFont = value();
            } else if (arg == "--threads") {
                threads = std::stoi(value());
            } else if (arg == "--only") {
                only = value();
            } else if (arg == "--stamp") {
                stamp = value();
            } else if (arg == "--if-needed") {
                ifNeeded = true;
            } else if (arg == "--report") {
                report = true;
            } else {
                return usage(("unknown argument " + arg).c_str());
            }
        } catch (const std::exception& e) {
            return usage(e.what());
        }
    }
    if (banksFile.empty() || outDir.empty()) {
        return usage("--banks and --out are required");
    }
    if (ifNeeded && stamp.empty()) {
        return usage("--if-needed needs --stamp");
    }
    if (!only.empty() && !stamp.empty()) {
        return usage("a stamp vouches for every bank; --only cannot write one");
    }
    try {
        BakeSettings settings = loadBakeSettings(banksFile);
        if (!only.empty()) {
            std::erase_if(settings.banks, [&](const BankSettings& b) { return b.folder != only; });
            if (settings.banks.empty()) {
                return usage(("no bank " + only).c_str());
            }
        }
        const std::string expected = bakeFingerprint(banksFile, soundFont);
        if (ifNeeded) {
            std::error_code ec;
            auto self = std::filesystem::canonical("/proc/self/exe", ec);
            if (ec) {
                self = argv[0];
            }
            if (bakeIsCurrent(stamp, expected, {self, banksFile, soundFont}, settings, outDir)) {
                return 0;
            }
        }
        if (!stamp.empty()) {
            // A bake that fails half-way must not leave the old stamp vouching for it.
            std::filesystem::remove(stamp);
        }
        const auto start = std::chrono::steady_clock::now();
        const auto reports = bakeAll(settings, soundFont, outDir, threads);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (report) {
            printSummary(settings, reports);
        }
        std::printf("bankbaker: %zu samples in %s, %.1f s with %d threads\n", reports.size(),
                    outDir.c_str(), seconds, threads);
        if (!stamp.empty()) {
            writeBakeStamp(stamp, expected);
        }
    } catch (const std::exception& e) {
        std::cerr << "bankbaker: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
