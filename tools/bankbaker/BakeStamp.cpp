#include "BakeStamp.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tonvale::bankbaker {

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

std::string bakeFingerprint(const fs::path& banksFile, const fs::path& soundFont) {
    std::error_code ec;
    const auto size = fs::file_size(soundFont, ec);
    return "soundfont " + soundFont.string() + " " + std::to_string(ec ? 0 : size) + "\n" +
           readAll(banksFile);
}

bool bakeIsCurrent(const fs::path& stamp, const std::string& fingerprint,
                   const std::vector<fs::path>& inputs, const BakeSettings& settings,
                   const fs::path& outDir) {
    std::error_code ec;
    const auto stampTime = fs::last_write_time(stamp, ec);
    if (ec) {
        return false;
    }
    for (const auto& input : inputs) {
        const auto t = fs::last_write_time(input, ec);
        if (ec || t > stampTime) {
            return false;
        }
    }
    if (readAll(stamp) != fingerprint) {
        return false;
    }
    for (const auto& bank : settings.banks) {
        for (int midi = bank.first; midi <= bank.last; ++midi) {
            if (!fs::exists(outDir / bank.folder / (sampleName(bank, midi) + ".wav"))) {
                return false;
            }
        }
    }
    return true;
}

void writeBakeStamp(const fs::path& stamp, const std::string& fingerprint) {
    std::ofstream out(stamp, std::ios::binary | std::ios::trunc);
    out << fingerprint;
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write the stamp " + stamp.string());
    }
}

} // namespace tonvale::bankbaker
