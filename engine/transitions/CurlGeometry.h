#pragma once

#include <optional>
#include <vector>

namespace engine {

// The page curl's geometry, as pure functions. In: the size of one page (W x H), the corner being
// turned and the position of the lifted corner, in spread coordinates (the spread covers 0..2W by
// 0..H, y down, the spine at x = W). Out, for a soft page (curlFrame): where the turning page's
// origin goes and its rotation, the fold line's points, the clip polygons of the turning page and
// of the page it uncovers, the placements of the two curl shadows (in their pages' own
// coordinates) and the alphas of the shadows and of the dark box on the facing page. For a hard
// page (hardFrame): the shear, scale and place of the board and which of the pair it shows. No
// display objects and no clock: the transition draws what comes out.

struct CurlPoint {
    double x = 0;
    double y = 0;
    bool operator==(const CurlPoint&) const = default;
};

// A corner of the spread: corners 0 to 3 are top left, top right, bottom right, bottom left;
// "even" are 0 and 2.
struct CornerLocation {
    bool top = true;
    bool right = false;
    bool even = true;

    bool bottom() const { return !top; }
    bool left() const { return !right; }
    static CornerLocation ofButton(int id);
    bool operator==(const CornerLocation&) const = default;
};

// A shadow strip's origin and rotation (degrees).
struct ShadowPlacement {
    double x = 0;
    double y = 0;
    double rotation = 0;
};

struct CurlFrame {
    // Which way the fold runs: out through the corner's outer edge, through the far horizontal
    // edge (corner pulled past an edge), pivoting on the spine (spine limit), with the corner held
    // on the circle of radius W about the spine's end (spine circle), or vertical (flat).
    enum class Fold { OuterEdge, FarEdge, SpineLimit, SpineCircle, Flat };
    Fold fold = Fold::OuterEdge;
    CurlPoint page;       // the turning page's origin
    double rotation = 0;  // degrees, in -180..180
    CurlPoint corner;     // C: the page corner being lifted
    CurlPoint edge1;      // E1: the fold on the corner's own horizontal edge
    CurlPoint edge2;      // E2: where the fold leaves the page
    std::optional<CurlPoint> edge3;
    CurlPoint pagePoint[4];  // outline of the region beyond the fold
    // Clip of the turning page (also of the front page when nothing lies beneath it).
    std::vector<CurlPoint> upperPolygon;
    // Clip of the uncovered page: C, E1, E2 and E3 when set.
    std::vector<CurlPoint> lowerPolygon;
    ShadowPlacement topShadow;     // on the curled flap, in the turning page's content coordinates
    ShadowPlacement bottomShadow;  // on the uncovered page, in its own coordinates
    double shadowAlpha = 1;
    double darkAlpha = 0;
};

// One frame of a soft turn with the lifted corner at `at`.
CurlFrame curlFrame(double W, double H, CornerLocation loc, CurlPoint at);

// Rotations as the display keeps them: -180..180.
double normaliseDegrees(double degrees);

// The shadow and dark-box alphas for the turning page's x.
double curlShadowAlpha(double W, CornerLocation loc, double x);
double curlDarkAlpha(double W, CornerLocation loc, double x);

// One frame of a hard page: a board hinged at the spine, narrowing and sheared while it stands.
struct HardFrame {
    double skew = 0;   // the perspective value, before the transform's limit
    double scale = 1;  // horizontal scale, before the transform's floor
    bool wrapsFront = true;  // the front page is in the wrapper, else the turning page
    double x = 0;      // the wrapper's place
    double y = 0;
    double darkAlpha = 0;
    // The wrapper's matrix parts: a = scale (at least 0.01), b = atan(skew within +-0.54).
    double a() const;
    double b() const;
};

// `d`: the corner's x (clamped to 0..2W).
HardFrame hardFrame(double W, double H, CornerLocation loc, double d);
// The x of a hard page's free edge, from the wrapper's x and matrix parts; `rightFront`: the
// wrapper holds the right front page.
double hardFlipPos(double W, CornerLocation loc, bool rightFront, double wrapperX, double a, double b);

}  // namespace engine
