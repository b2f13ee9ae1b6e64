#include "BankSettings.h"

#include "NoteName.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tonvale::bankbaker {

namespace {

[[noreturn]] void fail(int lineNo, const std::string& why) {
    throw std::runtime_error("banks settings, line " + std::to_string(lineNo) + ": " + why);
}

void check(bool ok, int lineNo, const std::string& why) {
    if (!ok) {
        fail(lineNo, why);
    }
}

} // namespace

BakeSettings parseBakeSettings(const std::string& text) {
    BakeSettings settings;
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        std::istringstream fields(line);
        std::string first;
        if (!(fields >> first) || first[0] == '#') {
            continue;
        }
        if (first == "target") {
            check(static_cast<bool>(fields >> settings.targetDb), lineNo,
                  "target needs a level in dB");
            check(settings.targetDb < 0 && settings.targetDb > -60, lineNo,
                  "target outside -60..0 dB");
            continue;
        }
        BankSettings bank;
        bank.folder = first;
        std::string names, style, tune, tame;
        fields >> bank.program >> bank.first >> bank.last >> names >> style >> bank.velocity >>
            bank.holdSeconds >> bank.lengthSeconds >> bank.fadeSeconds >> bank.top >> tune >> tame;
        check(static_cast<bool>(fields), lineNo, "expected 13 columns");
        std::string extra;
        check(!(fields >> extra), lineNo, "unexpected text after the last column: " + extra);
        check(bank.folder.find("..") == std::string::npos && bank.folder.front() != '/', lineNo,
              "folder must stay inside the assets folder");
        check(bank.program >= 0 && bank.program <= 127, lineNo, "program outside 0..127");
        check(bank.first >= 0 && bank.first <= bank.last && bank.last <= 127, lineNo,
              "pitch range must be 0 <= first <= last <= 127");
        check(names == "note" || names == "midi", lineNo, "names must be note or midi");
        check(style == "strike" || style == "roll", lineNo, "style must be strike or roll");
        bank.names = names == "note" ? NameStyle::Note : NameStyle::Midi;
        bank.style = style == "strike" ? StrokeStyle::Strike : StrokeStyle::Roll;
        check(bank.velocity >= 1 && bank.velocity <= 127, lineNo, "velocity outside 1..127");
        check(bank.style == StrokeStyle::Strike || bank.holdSeconds > 0, lineNo,
              "a roll needs a hold time");
        check(bank.lengthSeconds > bank.holdSeconds && bank.lengthSeconds <= 30, lineNo,
              "length must exceed the hold time and stay within 30 s");
        check(bank.fadeSeconds > 0 && bank.fadeSeconds < bank.lengthSeconds, lineNo,
              "fade must be shorter than the length");
        check(bank.top >= 0 && bank.top <= 127, lineNo, "top outside 0..127");
        check(tune == "yes" || tune == "no", lineNo, "tune must be yes or no");
        bank.tune = tune == "yes";
        check(tame == "yes" || tame == "no", lineNo, "tame must be yes or no");
        check(!(tame == "yes" && !bank.tune), lineNo,
              "tame needs tune: it holds partials against the fundamental at the note's pitch");
        bank.tame = tame == "yes";
        for (const auto& other : settings.banks) {
            check(other.folder != bank.folder, lineNo, "folder listed twice: " + bank.folder);
        }
        settings.banks.push_back(bank);
    }
    if (settings.banks.empty()) {
        throw std::runtime_error("banks settings: no bank listed");
    }
    return settings;
}

BakeSettings loadBakeSettings(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseBakeSettings(text.str());
}

std::string sampleName(const BankSettings& bank, int midi) {
    return bank.names == NameStyle::Midi ? std::to_string(midi) : midiFullName(midi);
}

} // namespace tonvale::bankbaker
