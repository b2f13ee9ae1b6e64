#pragma once
// MemorySettings: Settings held in memory only, for tests and for runs that must not touch disk.

#include "platform/Settings.h"

#include <map>
#include <string>

namespace tonvale {

class MemorySettings : public Settings {
  public:
    int getInt(const std::string& key, int defaultValue) const override {
        auto it = values_.find(key);
        return it == values_.end() ? defaultValue : it->second;
    }
    void setInt(const std::string& key, int value) override { values_[key] = value; }

  private:
    std::map<std::string, int> values_;
};

} // namespace tonvale
