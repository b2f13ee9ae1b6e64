// The visible bands of a picture: which texels they must hold, how few they are, and a mesh
// that covers them exactly once.
#include "platform/desktop/VisibleBands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using tonvale::desktop::VisibleBands;
using Band = VisibleBands::Band;

namespace {

constexpr std::uint32_t SEEN = 0x80ffffffu, CLEAR = 0x00ffffffu; // alpha 128 / 0, white

struct Picture {
    int width, height;
    std::vector<std::uint32_t> texels;
    Picture(int w, int h) : width(w), height(h), texels(std::size_t(w) * h, CLEAR) {}
    void fill(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                texels[std::size_t(y) * width + x] = SEEN;
    }
    VisibleBands bands(int slack = 6, int maxBands = 16) const {
        return VisibleBands(texels.data(), width, height, slack, maxBands);
    }
};

// A head on a stick: rows 0..19 seen at columns 10..29, rows 20..89 at 18..21, the rest clear.
Picture mallet() {
    Picture p(40, 100);
    p.fill(10, 0, 30, 20);
    p.fill(18, 20, 22, 90);
    return p;
}

// A staircase whose steps move both edges, so that bands meet edges they only partly share.
Picture stairs() {
    Picture p(64, 60);
    p.fill(20, 0, 40, 12);
    p.fill(4, 12, 30, 24);
    p.fill(24, 24, 60, 36);
    p.fill(30, 36, 36, 48);
    p.fill(0, 48, 64, 60);
    return p;
}

TEST(VisibleBands, HoldEverySeenTexelAndItsNeighbours) {
    // Worked by hand: each row's run grown by a texel on both sides and by the rows next to it;
    // rows 0..20 all reach 9..30, row 21 starts the stick's band, which ends a row after it.
    EXPECT_EQ(mallet().bands().bands(), (std::vector<Band>{{9, 0, 31, 21}, {17, 21, 23, 91}}));
    EXPECT_EQ(mallet().bands().area(), 22 * 21 + 6 * 70);

    for (const Picture& p : {mallet(), stairs()}) {
        const VisibleBands v = p.bands();
        auto inside = [&](int x, int y) {
            for (const Band& b : v.bands())
                if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1)
                    return true;
            return false;
        };
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                if (p.texels[std::size_t(y) * p.width + x] != SEEN)
                    continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < p.width && ny < p.height) {
                            EXPECT_TRUE(inside(nx, ny)) << nx << "," << ny;
                        }
                    }
            }
    }
}

TEST(VisibleBands, WholeEmptyAndTooManyBands) {
    Picture full(30, 20);
    full.fill(0, 0, 30, 20);
    EXPECT_EQ(full.bands().bands(), (std::vector<Band>{{0, 0, 30, 20}}));
    EXPECT_TRUE(Picture(30, 20).bands().bands().empty());
    EXPECT_TRUE(Picture(30, 20).bands().triangles().empty());
    // Five steps, four bands allowed: the whole picture is one band.
    EXPECT_EQ(stairs().bands(6, 4).bands(), (std::vector<Band>{{0, 0, 64, 60}}));
}

TEST(VisibleBands, TheMeshCoversTheBandsOnceWithoutHalfSharedEdges) {
    for (const Picture& p : {mallet(), stairs()}) {
        const VisibleBands v = p.bands();
        const auto& pts = v.points();
        const auto& tri = v.triangles();
        ASSERT_EQ(tri.size() % 3, 0u);
        // Twice the area of each triangle, summed: the bands', when none overlaps another.
        long twice = 0;
        for (std::size_t t = 0; t < tri.size(); t += 3) {
            const auto a = pts[std::size_t(tri[t])], b = pts[std::size_t(tri[t + 1])],
                       c = pts[std::size_t(tri[t + 2])];
            const long cross = long(b.x - a.x) * (c.y - a.y) - long(c.x - a.x) * (b.y - a.y);
            EXPECT_NE(cross, 0) << "no empty triangle";
            twice += cross < 0 ? -cross : cross;
            // Within one band.
            bool within = false;
            for (const Band& band : v.bands()) {
                auto in = [&](VisibleBands::Point q) {
                    return q.x >= band.x0 && q.x <= band.x1 && q.y >= band.y0 && q.y <= band.y1;
                };
                within = within || (in(a) && in(b) && in(c));
            }
            EXPECT_TRUE(within);
        }
        EXPECT_EQ(twice, 2 * v.area());
        // No vertex lies inside another triangle's edge: neighbours share whole edges.
        for (std::size_t t = 0; t < tri.size(); t += 3)
            for (int e = 0; e < 3; ++e) {
                const auto a = pts[std::size_t(tri[t + e])],
                           b = pts[std::size_t(tri[t + (e + 1) % 3])];
                for (const auto& q : pts) {
                    const long cross =
                        long(b.x - a.x) * (q.y - a.y) - long(q.x - a.x) * (b.y - a.y);
                    const long dot = long(q.x - a.x) * (b.x - a.x) + long(q.y - a.y) * (b.y - a.y);
                    const long length =
                        long(b.x - a.x) * (b.x - a.x) + long(b.y - a.y) * (b.y - a.y);
                    EXPECT_FALSE(cross == 0 && dot > 0 && dot < length)
                        << q.x << "," << q.y << " on " << a.x << "," << a.y << "-" << b.x << ","
                        << b.y;
                }
            }
    }
}

} // namespace
