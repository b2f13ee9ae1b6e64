#pragma once
// PictureStore: decoded pictures that came over the network, by image key, for the renderer to
// draw (a scene Image shows one when its key is an HttpImage's imageKey). It is also the
// download cache: the key of a picture is made from its URL, so a second download of the same
// URL is answered from here.
//
// The total of the pixels is bounded: putting a picture past the bound drops the least
// recently used ones. The renderer touches the keys it draws every frame, so the pictures on
// screen are the last to go. Plain memory, no textures: a headless run keeps pictures the same
// way. Main thread only.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tonvale::net {

class PictureStore {
  public:
    struct Picture {
        int width = 0;
        int height = 0;
        bool opaque = false;               // every pixel has full alpha
        std::vector<std::uint32_t> argb;   // ARGB8888 rows, top first: width * height
        std::size_t bytes() const { return argb.size() * sizeof(std::uint32_t); }
    };

    // About 40 video thumbnails (480 x 360) or a few hundred icons.
    static constexpr std::size_t DEFAULT_CAPACITY_BYTES = 32u << 20;
    // Keys of this store begin with this; no packaged picture's key does.
    static constexpr std::string_view KEY_PREFIX = "url:";

    explicit PictureStore(std::size_t capacityBytes = DEFAULT_CAPACITY_BYTES)
        : capacity_(capacityBytes) {}

    static std::string keyFor(const std::string& url) { return std::string(KEY_PREFIX) + url; }
    static bool isStoreKey(const std::string& key) { return key.starts_with(KEY_PREFIX); }

    // Adds or replaces the picture under `key` as the most recent one, then drops the least
    // recent ones until the total fits. A picture larger than the whole bound is not kept
    // (returns false).
    bool put(const std::string& key, std::shared_ptr<const Picture> picture) {
        if (!picture || picture->bytes() > capacity_)
            return false;
        erase(key);
        order_.push_front(key);
        entries_.emplace(key, Entry{std::move(picture), order_.begin()});
        bytes_ += entries_.at(key).picture->bytes();
        while (bytes_ > capacity_) {
            const std::string oldest = order_.back(); // erase() frees the list's copy
            erase(oldest);
        }
        ++revision_;
        return true;
    }

    // The picture under `key`, made the most recent; null when absent.
    std::shared_ptr<const Picture> find(const std::string& key) {
        auto it = entries_.find(key);
        if (it == entries_.end())
            return nullptr;
        order_.splice(order_.begin(), order_, it->second.position);
        return it->second.picture;
    }
    // The picture under `key`, leaving the order as it is; null when absent.
    std::shared_ptr<const Picture> peek(const std::string& key) const {
        auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : it->second.picture;
    }
    // Makes `key` the most recent, if present (allocates nothing).
    void touch(const std::string& key) {
        auto it = entries_.find(key);
        if (it != entries_.end())
            order_.splice(order_.begin(), order_, it->second.position);
    }
    bool contains(const std::string& key) const { return entries_.count(key) != 0; }

    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }
    std::size_t capacity() const { return capacity_; }
    // Changes whenever a picture is added or dropped (the renderer sweeps its textures then).
    std::uint64_t revision() const { return revision_; }

  private:
    struct Entry {
        std::shared_ptr<const Picture> picture;
        std::list<std::string>::iterator position;
    };
    void erase(const std::string& key) {
        auto it = entries_.find(key);
        if (it == entries_.end())
            return;
        bytes_ -= it->second.picture->bytes();
        order_.erase(it->second.position);
        entries_.erase(it);
        ++revision_;
    }

    std::size_t capacity_;
    std::size_t bytes_ = 0;
    std::uint64_t revision_ = 0;
    std::list<std::string> order_; // most recent first
    std::unordered_map<std::string, Entry> entries_;
};

} // namespace tonvale::net
