/*
 * Folds draw items into one 64-bit value, passing the running hash from each helper to the next.
 * drawListHash() starts from the fixed seed, chains the items in order and finishes with their
 * count.
 */
#include "platform/scene/DrawList.h"

#include <cstring>

namespace tonvale::scene {

namespace {

// A multiply-xorshift step per 32-bit word: a few cycles a word, so hashing a frame's list
// costs little next to building it, and good enough to tell frames apart (a collision would
// cost one missed redraw, and the next change redraws anyway).
std::uint64_t step(std::uint64_t h, std::uint32_t word) {
    // Multiplication carries changes only towards higher bits; the shift below brings them back
    // down for the next word.
    h = (h ^ word) * 0x9e3779b97f4a7c15ULL;
    return h ^ (h >> 29);
}

std::uint64_t mix(std::uint64_t h, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, p + i, 4);
        h = step(h, word);
    }
    // The 0 to 3 leftover bytes are packed lowest first: of 6 bytes, the last two fill bits 0 to
    // 15. Zero padding hides the length, so callers with variable data must hash it separately.
    std::uint32_t tail = 0;
    for (std::size_t k = 0; i < n; ++i, ++k)
        tail |= std::uint32_t(p[i]) << (8 * k);
    return step(h, tail);
}

template <class T> std::uint64_t mixValue(std::uint64_t h, const T& v) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    return mix(h, bytes, sizeof(T));
}

std::uint64_t mixString(std::uint64_t h, const std::string* s) {
    // Null hashes as the largest size, which keeps it distinct from an empty string.
    if (!s)
        return mixValue(h, std::size_t(-1));
    h = mixValue(h, s->size());
    return mix(h, s->data(), s->size());
}

} // namespace

std::uint64_t drawItemHash(const DrawItem& item, std::uint64_t seed) {
    std::uint64_t h = mixValue(seed, int(item.kind));
    // The other fields of a PopClip are ignored, so leftovers in them cannot change the hash.
    if (item.kind == DrawItem::Kind::PopClip)
        return h;
    const Affine2& t = item.transform;
    // An array of floats has no padding, so no indeterminate bytes enter the hash. Bits are
    // compared, not values: 0.0 and -0.0 differ.
    const float numbers[] = {t.a,
                             t.b,
                             t.c,
                             t.d,
                             t.tx,
                             t.ty,
                             item.rect.x,
                             item.rect.y,
                             item.rect.width,
                             item.rect.height,
                             item.color.r,
                             item.color.g,
                             item.color.b,
                             item.color.a,
                             item.fontSize};
    h = mix(h, numbers, sizeof(numbers));
    h = mixValue(h, item.alignment);
    h = mixValue(h, item.preserveAspect);
    h = mixString(h, item.imageKey);
    return mixString(h, item.text);
}

std::uint64_t drawListHash(const DrawList& list) {
    std::uint64_t h = DRAW_HASH_SEED;
    for (const DrawItem& item : list)
        h = drawItemHash(item, h);
    return mixValue(h, list.size());
}

} // namespace tonvale::scene
