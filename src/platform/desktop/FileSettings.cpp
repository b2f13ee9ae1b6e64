#include "platform/desktop/FileSettings.h"

#include "platform/Files.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace tonvale::desktop {

FileSettings::FileSettings(std::string path) : path_(std::move(path)) {
    auto bytes = files::readWholeFile(path_);
    if (!bytes)
        return;
    auto json =
        nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, /*allow_exceptions=*/false);
    if (!json.is_object())
        return;
    for (const auto& [key, value] : json.items()) {
        // Only whole numbers that fit an int are settings; anything else in the file is ignored.
        if (value.is_number_integer()) {
            auto v = value.get<long long>();
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                values_[key] = static_cast<int>(v);
        }
    }
}

int FileSettings::getInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void FileSettings::setInt(const std::string& key, int value) {
    values_[key] = value;
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [k, v] : values_)
        json[k] = v;
    // Keys come from code, but a key that is not valid UTF-8 must not throw out of here.
    std::string text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    lastWriteOk_ = files::writeFileAtomic(path_, text);
}

} // namespace tonvale::desktop
