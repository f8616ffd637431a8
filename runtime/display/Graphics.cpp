/*
 * Records drawing calls as paths with fill and line styles, and replays them for painting, bounds
 * and point tests. The calls share one pen position and extend up to two open paths, one for the
 * current fill and one for the current line; a change of style closes the open path into the
 * element list. Lines closed during a fill wait until that fill ends, so that they are painted
 * over it. forEachElement hands out closed and open parts in paint order, and painting, measuring
 * and testing are built on it. Painting tries the polygon and raster helpers for some fills and
 * otherwise uses Cairo. Each recorded change drops the cached bounds and notifies the owner.
 */
#include "runtime/display/Graphics.h"

#include <algorithm>
#include <cairo.h>

#include "runtime/display/BitmapData.h"
#include "runtime/filters/Argb.h"
#include "runtime/paint/ClipPolygon.h"
#include "runtime/paint/DeviceRaster.h"
#include "runtime/paint/DeviceSpace.h"
#include "runtime/paint/GradientRaster.h"

namespace rt {

namespace {

// With a radius of 10, each control point lies about 5.52 along the tangent from its end of the
// arc.
constexpr double kArc = 0.5522847498307936;  // cubic control distance for a quarter ellipse

// NaN has to be caught first, since std::clamp would hand it back unchanged; it counts as fully
// opaque.
double clamp01(double v) { return std::isnan(v) ? 1 : std::clamp(v, 0.0, 1.0); }

void setRgba(cairo_t* cr, uint32_t rgb, double alpha) {
    // The top byte of rgb is ignored, as alpha comes separately: 0xFF8000 gives 1, about 0.5, and
    // 0.
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                          alpha);
}

cairo_extend_t extendOf(SpreadMethod s) {
    switch (s) {
        case SpreadMethod::Reflect: return CAIRO_EXTEND_REFLECT;
        case SpreadMethod::Repeat: return CAIRO_EXTEND_REPEAT;
        case SpreadMethod::Pad: break;
    }
    return CAIRO_EXTEND_PAD;
}

// Cairo's pattern matrix maps user space to pattern space, the inverse of the placement matrix.
bool setPatternPlacement(cairo_pattern_t* p, const Matrix& placement) {
    // A singular matrix has no inverse to give to Cairo. The caller still owns the pattern after a
    // false result and must release it.
    if (!placement.isInvertible()) return false;
    Matrix inv = placement.inverted();
    // a, b, c, d, tx, ty fall on Cairo's xx, yx, xy, yy, x0, y0 in this order.
    cairo_matrix_t m{inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty};
    cairo_pattern_set_matrix(p, &m);
    return true;
}

// nullptr when the gradient cannot be placed (a singular matrix) or has no stops.
cairo_pattern_t* gradientPattern(const Gradient& g, double alpha) {
    size_t n = g.stopCount();
    if (n == 0) return nullptr;
    // The gradient is laid out in its own square around the origin and placed by its matrix
    // afterwards. A linear one runs along x from -r to r; a radial one grows from a point at the
    // focal offset to the circle of radius r.
    const double r = Gradient::kHalfSize;
    cairo_pattern_t* p = g.type == GradientType::Linear
                             ? cairo_pattern_create_linear(-r, 0, r, 0)
                             : cairo_pattern_create_radial(g.focal() * r, 0, 0, 0, 0, r);
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = g.colors[i];
        // Ratios run from 0 to 255 and become offsets from 0 to 1: 51 gives 0.2, while -5 gives 0
        // and 300 gives 1.
        cairo_pattern_add_color_stop_rgba(p, std::clamp(g.ratios[i], 0, 255) / 255.0, ((c >> 16) & 0xFF) / 255.0,
                                          ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                          clamp01(g.alphas[i]) * alpha);
    }
    cairo_pattern_set_extend(p, extendOf(g.spread));
    if (!setPatternPlacement(p, g.matrix)) {
        cairo_pattern_destroy(p);
        return nullptr;
    }
    // The caller owns the returned pattern and must destroy it.
    return p;
}

// Sets the source for a fill; false when there is nothing to paint.
bool setFillSource(cairo_t* cr, const FillStyle& f, const PaintStyle& style) {
    switch (f.kind) {
        case FillStyle::Kind::Solid:
            setRgba(cr, f.rgb, f.alpha * style.alpha);
            return true;
        case FillStyle::Kind::Gradient: {
            cairo_pattern_t* p = gradientPattern(f.gradient, style.alpha);
            if (!p) return false;
            cairo_set_source(cr, p);
            // The context holds its own reference once the source is set, so this drops just ours.
            cairo_pattern_destroy(p);
            return true;
        }
        // The paint's alpha is not applied here, since a surface pattern has no place for it;
        // paintFill adds it when it paints.
        case FillStyle::Kind::Bitmap: {
            cairo_surface_t* s = f.bitmap ? f.bitmap->surface() : nullptr;
            if (!s) return false;
            cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
            cairo_pattern_set_extend(p, f.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
            // Smoothing needs the consent of both the fill and the paint.
            cairo_pattern_set_filter(p, f.smooth && style.smoothing ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
            bool placed = setPatternPlacement(p, f.bitmapMatrix);
            if (placed) cairo_set_source(cr, p);
            cairo_pattern_destroy(p);
            return placed;
        }
    }
    return false;
}

// Gradients over more device pixels than this are computed by GradientRaster rather than Pixman.
constexpr long kRasterArea = 4096;

// The path's outline on the device, cut by the paint's clip, when it is one convex loop of lines.
std::optional<ClipPolygon> devicePolygon(cairo_t* cr, const GraphicsPath& path, const PaintStyle& style) {
    auto corners = path.asPolygon();
    if (!corners) return std::nullopt;
    const Matrix ctm = DeviceSpace::matrix(cr);
    // The corners are moved to device space before the intersection, because the clip polygon is
    // given there.
    for (Point& p : *corners) p = ctm.transformPoint(p);
    auto polygon = ClipPolygon::convex(*corners);
    if (polygon && style.clip) return style.clip->intersection(*polygon);
    return polygon;
}

// False when the gradient is better left to Cairo (a small area).
bool paintRasterGradient(cairo_t* cr, const GraphicsPath& path, const Gradient& g, const PaintStyle& style) {
    const Matrix ctm = DeviceSpace::matrix(cr);
    // Takes gradient coordinates through the drawing's own space to device pixels.
    const Matrix toDevice = g.matrix.concat(ctm);
    if (!toDevice.isInvertible()) return true;  // a gradient squashed to nothing paints nothing
    const auto polygon = devicePolygon(cr, path, style);
    const GraphicsPath::Extents e = path.extents();
    // Without a polygon the box comes from the mapped extents of the path and may be larger than
    // the shape itself.
    const Rectangle device = polygon ? polygon->bounds()
                                     : ctm.transformRect({e.left, e.top, e.right - e.left, e.bottom - e.top});
    // One pixel on each side leaves room for soft edges. It counts towards the area as well: 62 by
    // 62 pixels pad to 64 by 64, which is 4096 and is computed here, while 61 by 62 gives 4032 and
    // goes to Cairo.
    const Rectangle padded{device.x - 1, device.y - 1, device.width + 2, device.height + 2};
    // Decided on the whole outline, not on what the clip lets show: a frame that draws only part of
    // the stage paints the same pixels as one that draws it all.
    if (padded.width * padded.height < double(kRasterArea)) return false;
    const auto box = DeviceRaster::visibleBox(cr, padded);
    const GradientRaster raster(g, style.alpha, toDevice);
    // The polygon asks for colours in runs of one row, so each run is wrapped as a buffer one
    // pixel high with four bytes per pixel. If there is no polygon or it declines, the buffered
    // way below takes over.
    if (polygon && polygon->paint(cr, ClipPolygon::Source::computed(box, [&](int x, int y, int width, uint32_t* out) {
            PixelBuffer row{out, width, 1, width * 4};
            raster.fill(x, y, row);
        }), 1, style.hidden))
        return true;
    // The first callback computes the colours for the box, and the second cuts them to the
    // even-odd inside of the path and to the clip.
    DeviceRaster::draw(
        cr, box, [&](PixelBuffer& out) { raster.fill(box.x, box.y, out); },
        [&](cairo_t* c) {
            if (style.clip) style.clip->clip(c);
            cairo_new_path(c);
            path.append(c);
            cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(c);
        });
    return true;
}

// A solid fill through the paint's clip polygon, composited by the span filler; false when it cannot be.
bool paintClippedSolid(cairo_t* cr, const GraphicsPath& path, const FillStyle& f, const PaintStyle& style) {
    const auto polygon = devicePolygon(cr, path, style);
    const double alpha = clamp01(f.alpha) * style.alpha;
    // The span filler takes premultiplied colour with an 8-bit alpha; 0.5 becomes 127.5 and rounds
    // to 128.
    const uint32_t color = Argb::premultiply(f.rgb & 0xFFFFFF, uint32_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
    return polygon && polygon->paint(cr, ClipPolygon::Source::solid(color), 1, style.hidden);
}

// Paints with the paint's clip polygon added to cr's clip, for what the span filler does not do.
template <typename Paint>
void throughCairoClip(cairo_t* cr, const PaintStyle& style, const Paint& paint) {
    // Needs a non-null style.clip. The clip is cleared in the copy handed to paint, so a painter
    // that calls itself through here does not come back a second time, and the save and restore
    // keep the clip from reaching later parts.
    cairo_save(cr);
    style.clip->clip(cr);
    PaintStyle plain = style;
    plain.clip = nullptr;
    paint(plain);
    cairo_restore(cr);
}

// Tries the ways to fill in order: computed gradient, clipped solid, Cairo with the clip added,
// plain Cairo. The first two deal with style.clip themselves, so they must run before the clip is
// handed to Cairo.
void paintFill(cairo_t* cr, const GraphicsPath& path, const FillStyle& f, const PaintStyle& style) {
    // A coverage paint needs just the shape, in opaque black, so the gradient's colours are left
    // out.
    const bool gradient = f.kind == FillStyle::Kind::Gradient && !style.coverage;
    if (gradient && paintRasterGradient(cr, path, f.gradient, style)) return;
    if (style.clip) {
        if (f.kind == FillStyle::Kind::Solid && !style.coverage && paintClippedSolid(cr, path, f, style)) return;
        throughCairoClip(cr, style, [&](const PaintStyle& plain) { paintFill(cr, path, f, plain); });
        return;
    }
    cairo_new_path(cr);
    path.append(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    if (style.coverage) {
        cairo_set_source_rgb(cr, 0, 0, 0);
    } else if (!setFillSource(cr, f, style)) {
        // Drops the outline, so that the unused path does not stay in the context.
        cairo_new_path(cr);
        return;
    }
    // The bitmap source carries no alpha, so the path becomes a clip and the bitmap is painted
    // through it with the paint's alpha. The restore removes that clip again.
    if (f.kind == FillStyle::Kind::Bitmap && style.alpha < 1 && !style.coverage) {
        cairo_save(cr);
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, style.alpha);
        cairo_restore(cr);
        return;
    }
    cairo_fill(cr);
}

cairo_line_cap_t capOf(CapsStyle c) {
    switch (c) {
        case CapsStyle::None: return CAIRO_LINE_CAP_BUTT;
        case CapsStyle::Square: return CAIRO_LINE_CAP_SQUARE;
        case CapsStyle::Round: break;
    }
    return CAIRO_LINE_CAP_ROUND;
}

cairo_line_join_t joinOf(JointStyle j) {
    switch (j) {
        case JointStyle::Bevel: return CAIRO_LINE_JOIN_BEVEL;
        case JointStyle::Miter: return CAIRO_LINE_JOIN_MITER;
        case JointStyle::Round: break;
    }
    return CAIRO_LINE_JOIN_ROUND;
}

void setLineShape(cairo_t* cr, const LineStyle& l) {
    cairo_set_line_cap(cr, capOf(l.caps));
    cairo_set_line_join(cr, joinOf(l.joints));
    // The limit is a ratio of miter length to line width, which cannot fall below 1.
    cairo_set_miter_limit(cr, std::max(1.0, l.miterLimit));
}

// When the pen follows the transform, the device width is an average that serves to choose the
// pixel hinting offset, and the stroke itself uses the thickness.
struct LineWidth {
    double device;     // width in device pixels
    bool inUserSpace;  // stroked in user space, so the pen follows the transform
};

LineWidth lineWidth(cairo_t* cr, const LineStyle& l) {
    if (l.isHairline()) return {1, false};
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Vertical leaves out the vertical scale and Horizontal the horizontal one. With thickness 4
    // under a scale of 3 by 2, None gives 4, Vertical 12, Horizontal 8, and Normal 4 times the
    // root of 6, about 9.8.
    switch (l.scaleMode) {
        case LineScaleMode::None: return {l.thickness, false};
        case LineScaleMode::Vertical: return {l.thickness * std::hypot(m.xx, m.yx), false};
        case LineScaleMode::Horizontal: return {l.thickness * std::hypot(m.xy, m.yy), false};
        case LineScaleMode::Normal: break;
    }
    return {l.thickness * std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx)), true};
}

void paintLine(cairo_t* cr, const GraphicsPath& path, const LineStyle& l, const PaintStyle& style) {
    // Lines take the Cairo clip whenever there is one; the inner call has no clip and goes on to
    // stroke.
    if (style.clip) {
        throughCairoClip(cr, style, [&](const PaintStyle& plain) { paintLine(cr, path, l, plain); });
        return;
    }
    const LineWidth width = lineWidth(cr, l);
    cairo_new_path(cr);
    if (l.pixelHinting) {
        // Odd widths sit on pixel centres, even ones on pixel edges.
        const double offset = std::lround(std::max(1.0, width.device)) % 2 == 1 ? 0.5 : 0.0;
        // A device width of 3 gets 0.5 and 2.4 rounds to 2 and gets 0; widths below 1 count as 1
        // and get 0.5.
        path.append(cr, true, &offset);
    } else {
        path.append(cr, true);
    }
    if (style.coverage) {
        cairo_set_source_rgb(cr, 0, 0, 0);
    } else if (l.gradient) {
        cairo_pattern_t* p = gradientPattern(*l.gradient, style.alpha);
        if (!p) {
            cairo_new_path(cr);
            return;
        }
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
    } else {
        setRgba(cr, l.rgb, l.alpha * style.alpha);
    }
    setLineShape(cr, l);
    // Stroking under the transform lets an uneven scale make the line thicker in one direction
    // than in the other.
    if (width.inUserSpace) {
        cairo_set_line_width(cr, l.thickness);
        cairo_stroke(cr);
        return;
    }
    // The path is already in device coordinates, and the source keeps the user space it was set in.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_line_width(cr, width.device);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// A context for point tests, one per thread.
cairo_t* measureContext() {
    // Cairo's point tests work on the path alone and ignore the surface size, so one pixel is
    // enough. The surface is declared first because the context is created from it, and both are
    // released when the thread ends.
    struct Context {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* cr = cairo_create(surface);
        ~Context() {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    };
    thread_local Context context;
    return context.cr;
}

}  // namespace

Graphics::~Graphics() {
    // The listeners call back into this object, so they must be gone before it is.
    for (auto& [bitmap, id] : bitmapListeners_) bitmap->removeChangeListener(id);
}

// Paint order is closed parts, the open fill, the lines held back for it, then the open line.
// Unfinished drawing is thus visible and measurable without an endFill. The callback gets an empty
// style in place of the one that does not apply.
template <class F>
void Graphics::forEachElement(F&& f) const {
    for (const Element& e : elements_) f(e.isFill, e.path, e.fill, e.line);
    static const FillStyle noFill;
    static const LineStyle noLine;
    if (fill_ && !fillPath_.empty()) f(true, fillPath_, *fill_, noLine);
    for (const Element& e : linesInFill_) f(false, e.path, noFill, e.line);
    if (line_ && !linePath_.empty()) f(false, linePath_, noFill, *line_);
}

void Graphics::changed() {
    // The cached bounds go first, so a callback that asks for them gets fresh ones.
    bounds_.reset();
    if (onChange_) onChange_();
}

// Closes the open line under its current style, so it must run before line_ changes. While a fill
// is open the line is held back in linesInFill_. The next line path starts at the pen, so drawing
// continues where it stopped.
void Graphics::finishLine() {
    if (line_ && !linePath_.empty()) {
        Element e{false, std::move(linePath_), {}, *line_};
        (fill_ ? linesInFill_ : elements_).push_back(std::move(e));
    }
    linePath_.clear();
    linePath_.moveTo(pen_);
}

void Graphics::finishFill() {
    if (!fill_) return;
    // Must run while fill_ is still set, or the line would go straight into elements_, ahead of
    // its fill. The fill is then stored before its lines, which puts them on top.
    finishLine();
    if (!fillPath_.empty()) elements_.push_back({true, std::move(fillPath_), *fill_, {}});
    for (Element& e : linesInFill_) elements_.push_back(std::move(e));
    linesInFill_.clear();
    fill_.reset();
    fillPath_.clear();
}

void Graphics::clear() {
    for (auto& [bitmap, id] : bitmapListeners_) bitmap->removeChangeListener(id);
    bitmapListeners_.clear();
    elements_.clear();
    linesInFill_.clear();
    fill_.reset();
    line_.reset();
    fillPath_.clear();
    linePath_.clear();
    // The pen returns to the origin. The paths get a new start point from the next moveTo or style
    // call.
    pen_ = {};
    changed();
}

void Graphics::beginFillStyle(FillStyle style) {
    finishFill();
    fill_ = std::move(style);
    // Starts the fill at the pen, so a lineTo right after it has a point to come from.
    fillPath_.moveTo(pen_);
    changed();
}

void Graphics::beginFill(uint32_t rgb, double alpha) {
    FillStyle f;
    f.rgb = rgb & 0xFFFFFF;
    f.alpha = clamp01(alpha);
    beginFillStyle(std::move(f));
}

void Graphics::beginGradientFill(GradientType type, std::vector<uint32_t> colors, std::vector<double> alphas,
                                 std::vector<int> ratios, const Matrix& matrix, SpreadMethod spread,
                                 double focalPointRatio) {
    FillStyle f;
    f.kind = FillStyle::Kind::Gradient;
    // The lists are stored as given; gradientPattern clamps ratios and alphas when it paints.
    f.gradient = {type, std::move(colors), std::move(alphas), std::move(ratios), matrix, spread, focalPointRatio};
    beginFillStyle(std::move(f));
}

void Graphics::beginBitmapFill(std::shared_ptr<BitmapData> bitmap, const Matrix& matrix, bool repeat, bool smooth) {
    // A null bitmap just ends the current fill.
    if (!bitmap) {
        endFill();
        return;
    }
    // Later changes to the pixels must also refresh whatever shows this drawing. The listener
    // stays after the fill ends, since the closed element still paints the bitmap; clear or the
    // destructor removes it. The pair is stored before the pointer is moved into the style below.
    uint64_t id = bitmap->addChangeListener([this] { changed(); });
    bitmapListeners_.emplace_back(bitmap, id);
    FillStyle f;
    f.kind = FillStyle::Kind::Bitmap;
    f.bitmap = std::move(bitmap);
    f.bitmapMatrix = matrix;
    f.repeat = repeat;
    f.smooth = smooth;
    beginFillStyle(std::move(f));
}

void Graphics::endFill() {
    finishFill();
    changed();
}

void Graphics::lineStyle() {
    finishLine();
    line_.reset();
    changed();
}

void Graphics::lineStyle(double thickness, uint32_t rgb, double alpha, bool pixelHinting, LineScaleMode scaleMode,
                         CapsStyle caps, JointStyle joints, double miterLimit) {
    // A NaN thickness means no line at all, whereas numbers are limited to 0 to 255.
    if (std::isnan(thickness)) {
        lineStyle();
        return;
    }
    finishLine();
    line_ = LineStyle{std::clamp(thickness, 0.0, 255.0), rgb & 0xFFFFFF, clamp01(alpha), pixelHinting,
                      scaleMode, caps, joints, miterLimit, std::nullopt};
    changed();
}

void Graphics::lineGradientStyle(GradientType type, std::vector<uint32_t> colors, std::vector<double> alphas,
                                 std::vector<int> ratios, const Matrix& matrix, SpreadMethod spread,
                                 double focalPointRatio) {
    // A gradient only recolours an existing line style and keeps its thickness, caps and joints.
    // Segments drawn so far are closed first, so they keep their old colour.
    if (!line_) return;
    finishLine();
    line_->gradient = Gradient{type, std::move(colors), std::move(alphas), std::move(ratios), matrix, spread,
                               focalPointRatio};
    changed();
}

void Graphics::moveTo(double x, double y) {
    pen_ = {x, y};
    // Starts a new subpath within the same fill. Since fills are even-odd, a rectangle drawn
    // inside another in one fill leaves a hole.
    fillPath_.moveTo(pen_);
    linePath_.moveTo(pen_);
    changed();
}

void Graphics::lineTo(double x, double y) {
    pen_ = {x, y};
    // The pen moves in any case, but a segment is recorded just for the styles that are active.
    if (fill_) fillPath_.lineTo(pen_);
    if (line_) linePath_.lineTo(pen_);
    changed();
}

void Graphics::curveTo(double cx, double cy, double x, double y) {
    pen_ = {x, y};
    if (fill_) fillPath_.quadTo({cx, cy}, pen_);
    if (line_) linePath_.quadTo({cx, cy}, pen_);
    changed();
}

void Graphics::cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    pen_ = {x, y};
    if (fill_) fillPath_.cubicTo({c1x, c1y}, {c2x, c2y}, pen_);
    if (line_) linePath_.cubicTo({c1x, c1y}, {c2x, c2y}, pen_);
    changed();
}

void Graphics::drawRect(double x, double y, double width, double height) { roundedBox(x, y, width, height, 0, 0); }

void Graphics::drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                             double ellipseHeight) {
    if (std::isnan(ellipseHeight)) ellipseHeight = ellipseWidth;
    // The arguments are full ellipse sizes: 20 by 10 gives corner radii of 10 and 5.
    roundedBox(x, y, width, height, ellipseWidth / 2, ellipseHeight / 2);
}

void Graphics::drawCircle(double x, double y, double radius) {
    drawEllipse(x - radius, y - radius, 2 * radius, 2 * radius);
}

void Graphics::drawEllipse(double x, double y, double width, double height) {
    // Radii of half the sides leave no straight edges, so four quarter arcs make the ellipse.
    roundedBox(x, y, width, height, width / 2, height / 2);
}

// A box with quarter-ellipse corners of radii rx, ry (0: square corners); the path ends where it starts.
void Graphics::roundedBox(double x, double y, double w, double h, double rx, double ry) {
    // Radii are held to half the side: 30 by 30 on a box of 100 by 20 becomes 30 by 10. NaN counts
    // as 0, and if either radius is 0 the corners are square.
    rx = std::clamp(std::isnan(rx) ? 0.0 : std::abs(rx), 0.0, std::abs(w) / 2);
    ry = std::clamp(std::isnan(ry) ? 0.0 : std::abs(ry), 0.0, std::abs(h) / 2);
    if (rx == 0 || ry == 0) rx = ry = 0;
    // A negative size runs the box the other way from x or y. The radii take the same sign, so the
    // corners still curve inside the box.
    const double sx = w < 0 ? -1 : 1, sy = h < 0 ? -1 : 1;
    rx *= sx;
    ry *= sy;
    const double r = x + w, b = y + h, kx = rx * kArc, ky = ry * kArc;
    // Skips edges of zero length, such as those left when a radius takes up half the side.
    auto lineIfMoves = [this](double px, double py) {
        if (px != pen_.x || py != pen_.y) lineTo(px, py);
    };
    // Goes along the top, right, bottom and left. A 100 by 50 box at the origin with radius 10
    // starts at (10, 0), runs to (90, 0), curves to (100, 10), and ends at (10, 0) again.
    moveTo(x + rx, y);
    lineIfMoves(r - rx, y);
    if (rx != 0) cubicCurveTo(r - rx + kx, y, r, y + ry - ky, r, y + ry);
    lineIfMoves(r, b - ry);
    if (rx != 0) cubicCurveTo(r, b - ry + ky, r - rx + kx, b, r - rx, b);
    lineIfMoves(x + rx, b);
    if (rx != 0) cubicCurveTo(x + rx - kx, b, x, b - ry + ky, x, b - ry);
    lineIfMoves(x, y + ry);
    if (rx != 0) cubicCurveTo(x, y + ry - ky, x + rx - kx, y, x + rx, y);
}

bool Graphics::empty() const {
    bool any = false;
    forEachElement([&](bool, const GraphicsPath&, const FillStyle&, const LineStyle&) { any = true; });
    return !any;
}

Rectangle Graphics::bounds() const {
    // Stays valid until changed() drops it.
    if (bounds_) return *bounds_;
    bool any = false;
    GraphicsPath::Extents all;
    forEachElement([&](bool isFill, const GraphicsPath& path, const FillStyle&, const LineStyle& line) {
        GraphicsPath::Extents e = path.extents();
        if (!isFill) {
            // A line reaches half its width to both sides of its path, so its box grows by that
            // much on each side.
            double h = line.halfWidth();
            e = {e.left - h, e.top - h, e.right + h, e.bottom + h};
        }
        if (!any) {
            // The first part replaces the starting extents instead of being joined to them, so a
            // lone box from 50 to 60 measures 10 and not more.
            all = e;
            any = true;
            return;
        }
        all = {std::min(all.left, e.left), std::min(all.top, e.top), std::max(all.right, e.right),
               std::max(all.bottom, e.bottom)};
    });
    bounds_ = any ? Rectangle{all.left, all.top, all.right - all.left, all.bottom - all.top} : Rectangle{};
    return *bounds_;
}

bool Graphics::hitTest(const Point& p) const {
    // The cached box turns away distant points before a path is built.
    if (!bounds().contains(p)) return false;
    cairo_t* cr = measureContext();
    bool hit = false;
    forEachElement([&](bool isFill, const GraphicsPath& path, const FillStyle&, const LineStyle& line) {
        // The walk cannot be stopped early, so the remaining parts are passed over once one is
        // hit.
        if (hit) return;
        cairo_new_path(cr);
        if (isFill) {
            path.append(cr);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            hit = cairo_in_fill(cr, p.x, p.y);
            return;
        }
        path.append(cr, true);
        setLineShape(cr, line);
        // The stroke is tested in the drawing's own coordinates, with the same half width that
        // bounds() uses.
        cairo_set_line_width(cr, 2 * line.halfWidth());
        hit = cairo_in_stroke(cr, p.x, p.y);
    });
    // The context is shared by later tests on this thread, so the path is not left behind.
    cairo_new_path(cr);
    return hit;
}

void Graphics::render(cairo_t* cr, const PaintStyle& style) const {
    forEachElement([&](bool isFill, const GraphicsPath& path, const FillStyle& fill, const LineStyle& line) {
        if (isFill)
            paintFill(cr, path, fill, style);
        else
            paintLine(cr, path, line, style);
    });
}

const GraphicsPath* Graphics::clipPath() const {
    // The pointer leads into this object's own storage and holds just until the drawing changes.
    const auto fill = soleFill();
    return fill ? fill->path : nullptr;
}

std::optional<Graphics::SoleFill> Graphics::soleFill() const {
    int parts = 0;
    std::optional<SoleFill> first;
    forEachElement([&](bool isFill, const GraphicsPath& path, const FillStyle& fill, const LineStyle&) {
        // Counts all parts but keeps the first, and that only if it is a fill. A filled box with
        // an outline has two parts and gives nullopt.
        if (++parts == 1 && isFill) first = SoleFill{&path, &fill};
    });
    return parts == 1 ? first : std::nullopt;
}

Matrix Graphics::createGradientBox(double width, double height, double rotation, double tx, double ty) {
    // The side of the gradient's own square, so a width equal to it gives scale 1. A box of 200 by
    // 100 at (10, 20) is centred at (110, 70).
    const double unit = 2 * Gradient::kHalfSize;
    // Rotating about the origin before moving to the box centre turns the gradient about that centre.
    return Matrix::createBox(width / unit, height / unit, rotation, tx + width / 2, ty + height / 2);
}

}  // namespace rt
