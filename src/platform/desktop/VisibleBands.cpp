#include "platform/desktop/VisibleBands.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

namespace tonvale::desktop {

VisibleBands::VisibleBands(const std::uint32_t* argb, int width, int height, int slack,
                           int maxBands) {
    if (!argb || width <= 0 || height <= 0)
        return;
    // Each row's first and last texel that is not fully transparent (none: last < 0).
    std::vector<int> first(std::size_t(height), width), last(std::size_t(height), -1);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = argb + std::size_t(y) * std::size_t(width);
        int x = 0;
        while (x < width && (row[x] >> 24) == 0)
            ++x;
        if (x == width)
            continue;
        int end = width - 1;
        while ((row[end] >> 24) == 0)
            --end;
        first[std::size_t(y)] = x;
        last[std::size_t(y)] = end;
    }
    // Grown by a texel on every side: the rows above and below count, and a column either way.
    std::vector<int> x0(std::size_t(height), width), x1(std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int near = std::max(0, y - 1); near <= std::min(height - 1, y + 1); ++near)
            if (last[std::size_t(near)] >= 0) {
                x0[std::size_t(y)] = std::min(x0[std::size_t(y)], first[std::size_t(near)] - 1);
                x1[std::size_t(y)] = std::max(x1[std::size_t(y)], last[std::size_t(near)] + 2);
            }
    Band band;
    bool open = false;
    for (int y = 0; y < height; ++y) {
        const int from = std::max(0, x0[std::size_t(y)]), to = std::min(width, x1[std::size_t(y)]);
        if (from >= to) {
            if (open)
                bands_.push_back(band);
            open = false;
            continue;
        }
        if (open && std::abs(from - band.x0) <= slack && std::abs(to - band.x1) <= slack) {
            band.x0 = std::min(band.x0, from);
            band.x1 = std::max(band.x1, to);
            band.y1 = y + 1;
            continue;
        }
        if (open)
            bands_.push_back(band);
        band = Band{from, y, to, y + 1};
        open = true;
    }
    if (open)
        bands_.push_back(band);
    if (int(bands_.size()) > maxBands)
        bands_ = {Band{0, 0, width, height}};
    buildMesh();
}

long VisibleBands::area() const {
    long sum = 0;
    for (const Band& b : bands_)
        sum += b.area();
    return sum;
}

void VisibleBands::buildMesh() {
    std::map<std::pair<int, int>, int> index;
    auto point = [&](int x, int y) {
        auto [at, added] = index.try_emplace({x, y}, int(points_.size()));
        if (added)
            points_.push_back(Point{x, y});
        return at->second;
    };
    std::vector<int> top, bottom;
    // One edge of a band: its own ends, and the ends of the touching band's edge that fall
    // inside it, where the two bands' triangles must meet at a shared vertex.
    auto edge = [](const Band& b, const Band* touching, std::vector<int>& xs) {
        xs = {b.x0, b.x1};
        if (touching)
            for (int x : {touching->x0, touching->x1})
                if (x > b.x0 && x < b.x1)
                    xs.push_back(x);
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    };
    for (std::size_t k = 0; k < bands_.size(); ++k) {
        const Band& b = bands_[k];
        const Band* above = k > 0 && bands_[k - 1].y1 == b.y0 ? &bands_[k - 1] : nullptr;
        const Band* below =
            k + 1 < bands_.size() && bands_[k + 1].y0 == b.y1 ? &bands_[k + 1] : nullptr;
        edge(b, above, top);
        edge(b, below, bottom);
        // Both edges run from x0 to x1: triangles zip them together left to right.
        std::size_t i = 0, j = 0;
        while (i + 1 < top.size() || j + 1 < bottom.size()) {
            const int t = point(top[i], b.y0), d = point(bottom[j], b.y1);
            if (j + 1 == bottom.size() || (i + 1 < top.size() && top[i + 1] <= bottom[j + 1])) {
                triangles_.insert(triangles_.end(), {t, point(top[i + 1], b.y0), d});
                ++i;
            } else {
                triangles_.insert(triangles_.end(), {t, point(bottom[j + 1], b.y1), d});
                ++j;
            }
        }
    }
}

} // namespace tonvale::desktop
