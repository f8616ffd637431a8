/*
 * Draws one figure on a Graphics: draw() sets up fill and stroke, drawOutline() issues the
 * geometry, and the styles are then closed again. A gradient is fitted to box(), so that must
 * agree with what drawOutline() draws for the same kind.
 */
#include "runtime/modules/ShapePrimitive.h"

#include <cmath>
#include <numbers>

#include "runtime/display/Graphics.h"

namespace rt {

Rectangle ShapePrimitive::box() const {
    switch (kind) {
        case Kind::Circle: return {x - radius, y - radius, 2 * radius, 2 * radius};
        case Kind::Path: return path.bounds();
        default: return {x, y, width, height};
    }
}

void ShapePrimitive::draw(Graphics& g) const {
    if (gradient) {
        std::vector<uint32_t> colors;
        std::vector<double> alphas;
        std::vector<int> ratios;
        for (const GradientPaint::Stop& s : gradient->stops) {
            colors.push_back(s.rgb);
            alphas.push_back(s.alpha);
            // Offsets of 0..1 become whole ratios of 0..255: 0.5 gives 127.5, rounded to 128.
            ratios.push_back(static_cast<int>(std::lround(s.offset * 255)));
        }
        const Rectangle b = box();
        g.beginGradientFill(
            gradient->type, std::move(colors), std::move(alphas), std::move(ratios),
            Graphics::createGradientBox(b.width, b.height, gradient->angle * std::numbers::pi / 180, b.x, b.y),
            gradient->spread, gradient->focalPointRatio);
    } else if (fill) {
        g.beginFill(*fill, fillAlpha);
    }
    if (stroke)
        g.lineStyle(strokeWidth, *stroke, strokeAlpha);
    else
        g.lineStyle();
    drawOutline(g);
    if (gradient || fill) g.endFill();
    // Clears the stroke so that whatever is drawn next on the same Graphics does not inherit it.
    g.lineStyle();
}

void ShapePrimitive::drawOutline(Graphics& g) const {
    switch (kind) {
        case Kind::Rect: g.drawRect(x, y, width, height); break;
        case Kind::RoundRect:
            // The corner is passed as full width and height, hence the doubled radii; NaN stands
            // for no separate vertical radius.
            g.drawRoundRect(x, y, width, height, 2 * radius, radiusY ? 2 * *radiusY : std::nan(""));
            break;
        case Kind::Circle: g.drawCircle(x, y, radius); break;
        case Kind::Ellipse: g.drawEllipse(x, y, width, height); break;
        case Kind::Path: path.draw(g); break;
    }
}

}  // namespace rt
