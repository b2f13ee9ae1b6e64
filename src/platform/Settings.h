#pragma once
// Settings: persistent integer settings kept between launches (the app's one stored value,
// "TrainValue", lives here). Implementations: the desktop's file in the private data folder,
// MemorySettings for tests.

#include <string>

namespace tonvale {

class Settings {
  public:
    virtual ~Settings() = default;

    // The stored value of `key`, or `defaultValue` when the key was never set.
    virtual int getInt(const std::string& key, int defaultValue) const = 0;
    // Stores `value` under `key`; a desktop implementation makes it durable before returning.
    virtual void setInt(const std::string& key, int value) = 0;
};

} // namespace tonvale
