#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/paint/FillStyle.h"
#include "runtime/display/GraphicsPath.h"
#include "runtime/paint/LineStyle.h"
#include "runtime/geometry/Matrix.h"
#include "runtime/geometry/Rectangle.h"
#include "runtime/paint/PaintStyle.h"

typedef struct _cairo cairo_t;

namespace rt {

class BitmapData;

// Vector drawing recorded by calls and replayed by the renderer. Fills use the even-odd rule; each
// fill ends (and its open path closes) at endFill, at the next begin*Fill or at clear. Lines drawn
// while a fill is open paint over that fill.
class Graphics {
public:
    Graphics() = default;
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Called after every change, so the owner can mark its picture stale.
    void setChangeCallback(std::function<void()> callback) { onChange_ = std::move(callback); }

    void clear();

    // --- fills
    void beginFill(uint32_t rgb, double alpha = 1);
    // Stops are taken from colors, alphas and ratios (0..255) together; `matrix` places the gradient square
    // (see createGradientBox).
    void beginGradientFill(GradientType type, std::vector<uint32_t> colors, std::vector<double> alphas,
                           std::vector<int> ratios, const Matrix& matrix = {}, SpreadMethod spread = SpreadMethod::Pad,
                           double focalPointRatio = 0);
    // `matrix` maps bitmap pixels to shape coordinates; without `repeat` the edge pixels stretch outwards.
    void beginBitmapFill(std::shared_ptr<BitmapData> bitmap, const Matrix& matrix = {}, bool repeat = true,
                         bool smooth = false);
    void endFill();

    // --- lines
    // No line for the segments that follow.
    void lineStyle();
    // Thickness 0..255 (0: hairline); NaN means no line.
    void lineStyle(double thickness, uint32_t rgb = 0, double alpha = 1, bool pixelHinting = false,
                   LineScaleMode scaleMode = LineScaleMode::Normal, CapsStyle caps = CapsStyle::Round,
                   JointStyle joints = JointStyle::Round, double miterLimit = 3);
    // Paints the current line with a gradient from now on; does nothing without a line.
    void lineGradientStyle(GradientType type, std::vector<uint32_t> colors, std::vector<double> alphas,
                           std::vector<int> ratios, const Matrix& matrix = {}, SpreadMethod spread = SpreadMethod::Pad,
                           double focalPointRatio = 0);

    // --- path
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    // Quadratic Bezier through control point (cx, cy).
    void curveTo(double cx, double cy, double x, double y);
    void cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void drawRect(double x, double y, double width, double height);
    // Corner ellipse of ellipseWidth by ellipseHeight (NaN: the same as ellipseWidth).
    void drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                       double ellipseHeight = std::nan(""));
    void drawCircle(double x, double y, double radius);
    void drawEllipse(double x, double y, double width, double height);

    // --- queries
    // Extents of the fills and lines, lines padded by half their thickness.
    Rectangle bounds() const;
    // Inside a fill (even-odd) or on a line.
    bool hitTest(const Point& p) const;
    bool empty() const;

    // Paints fills and lines in drawing order; the antialias mode of `cr` stays as the caller set it.
    void render(cairo_t* cr, const PaintStyle& style = {}) const;
    // The path of the drawing when it is exactly one fill and no lines (else nullptr): a mask of it can
    // clip with the even-odd rule instead of drawing a coverage group.
    const GraphicsPath* clipPath() const;
    // The path and style of that one fill, when the drawing is exactly one fill and no lines.
    struct SoleFill {
        const GraphicsPath* path;
        const FillStyle* style;
    };
    std::optional<SoleFill> soleFill() const;

    // The gradient matrix that maps the unit gradient square onto a width x height box at (tx, ty),
    // rotated by `rotation` radians about the box's centre.
    static Matrix createGradientBox(double width, double height, double rotation = 0, double tx = 0, double ty = 0);

private:
    struct Element {
        bool isFill;
        GraphicsPath path;
        FillStyle fill;
        LineStyle line;
    };

    template <class F>
    void forEachElement(F&& f) const;
    void beginFillStyle(FillStyle style);
    void finishFill();
    void finishLine();
    void changed();
    void roundedBox(double x, double y, double w, double h, double rx, double ry);

    std::vector<Element> elements_;
    std::optional<FillStyle> fill_;
    GraphicsPath fillPath_;
    std::optional<LineStyle> line_;
    GraphicsPath linePath_;
    std::vector<Element> linesInFill_;  // lines drawn while the current fill is open
    Point pen_;
    std::vector<std::pair<std::shared_ptr<BitmapData>, uint64_t>> bitmapListeners_;
    std::function<void()> onChange_;
    mutable std::optional<Rectangle> bounds_;
};

}  // namespace rt
