#pragma once
// VisibleBands: the part of a picture that can show, as a few horizontal bands. A blended pixel
// of zero alpha changes nothing below it, yet a GL driver's fragment program runs on it all the
// same; a mallet is a round head on a thin stick, three quarters of its rectangle empty.
//
// A band is a run of rows and one run of columns holding every texel of those rows that is not
// fully transparent, and every texel next to one: a filtered sample takes the texels on both
// sides of its position, so a pixel whose sample lies outside every band blends nothing. The
// bands are drawn in place of the whole picture, as rectangle copies where it is copied 1:1 and
// as a mesh where it is turned. The mesh has a vertex wherever an edge of one band ends on the
// edge of the band next to it, so that neighbouring triangles share whole edges: a rasteriser
// then covers every pixel of the bands exactly once.

#include <cstdint>
#include <vector>

namespace tonvale::desktop {

class VisibleBands {
  public:
    struct Band { // texels [x0, x1) x [y0, y1)
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        long area() const { return long(x1 - x0) * long(y1 - y0); }
        bool operator==(const Band&) const = default;
    };
    struct Point { // a mesh vertex, in texels
        int x = 0, y = 0;
        bool operator==(const Point&) const = default;
    };

    // `argb`: `width` x `height` ARGB8888 texels, rows top first. A row joins the band above it
    // while its own run of columns lies within `slack` columns of the band's at either end;
    // past `maxBands` bands the picture is one band, the whole of it.
    VisibleBands(const std::uint32_t* argb, int width, int height, int slack = 6,
                 int maxBands = 16);

    // Top first; none for a picture with no visible texel.
    const std::vector<Band>& bands() const { return bands_; }
    long area() const; // texels the bands cover
    // Triangles covering the bands: three indices into `points` each.
    const std::vector<Point>& points() const { return points_; }
    const std::vector<int>& triangles() const { return triangles_; }

  private:
    void buildMesh();

    std::vector<Band> bands_;
    std::vector<Point> points_;
    std::vector<int> triangles_;
};

} // namespace tonvale::desktop
