/*
 * Helpers for the display list, snapshots, geometry, text and values. They work on what they are
 * handed and share no state except the random engine. Snapshots build on each other:
 * convertToBitmap() takes its picture through getBitmap(), which checks the size before it
 * allocates, and only then empties the clip with removeChildren().
 */
#include "library/Func.h"

#include <glib.h>

#include <cmath>
#include <numbers>
#include <random>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Sprite.h"
#include "runtime/text/TextField.h"

namespace lib {

namespace {

constexpr double kSquareSide = 50;

// ECMAScript ToUint32 of an option value.
uint32_t toUint32(const rt::Value& v) {
    // The fraction is cut off first and the rest taken modulo 4294967296: -1.5 becomes -1 and then
    // 4294967295, while 4294967296 becomes 0. NaN and the infinities give 0.
    const double n = std::trunc(v.toNumber());
    if (!std::isfinite(n)) return 0;
    const double wrapped = std::fmod(n, 4294967296.0);
    // The value now lies between 0 and 4294967295, which int64_t holds, so neither cast is out of
    // range.
    return static_cast<uint32_t>(static_cast<int64_t>(wrapped < 0 ? wrapped + 4294967296.0 : wrapped));
}

// The option's value, or `fallback` when it is unset, null or undefined.
rt::Value option(const rt::Value& options, std::string_view key, rt::Value fallback) {
    rt::Value v = options.get(key);
    return v.isNullish() ? fallback : v;
}

std::string describeSize(double width, double height) {
    return "Func.getBitmap: cannot snapshot an object of " + rt::Value::numberToString(width) + " x " +
           rt::Value::numberToString(height) + " pixels (each side 1 to " + std::to_string(rt::BitmapData::kMaxSide) +
           ", at most " + std::to_string(rt::BitmapData::kMaxPixels) + " pixels)";
}

// NaN fails both comparisons and so counts as not fitting. The area is multiplied as double, so
// two large sides cannot overflow an int.
bool fitsABitmap(double width, double height) {
    const auto side = [](double v) { return v >= 1 && v <= rt::BitmapData::kMaxSide; };
    return side(width) && side(height) && width * height <= double(rt::BitmapData::kMaxPixels);
}

std::mt19937& randomEngine() {
    // Seeded once, at the first call; later calls continue the same sequence.
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

}  // namespace

SnapshotError::SnapshotError(double w, double h) : rt::ArgumentError(describeSize(w, h)), width(w), height(h) {}

void Func::removeChildren(const std::shared_ptr<rt::DisplayObjectContainer>& container) {
    if (!container) return;
    // Counting down keeps the remaining indices valid, since a removal shifts only the children
    // above it.
    for (int i = container->numChildren() - 1; i >= 0; --i) container->removeChildAt(i);
}

void Func::removeMoviefExists(const std::shared_ptr<rt::DisplayObject>& object) {
    if (!object) return;
    if (auto parent = object->parent()) parent->removeChild(object);
}

std::shared_ptr<rt::Sprite> Func::newSquare(const rt::Value& options) {
    auto square = std::make_shared<rt::Sprite>();
    rt::Graphics& g = square->graphics();
    // The mask drops bits above the 24 colour bits: 0xFF112233 fills with 0x112233.
    g.beginFill(toUint32(option(options, "fillColor", 0)) & 0xFFFFFF, option(options, "alpha", 1).toNumber());
    const rt::Value stroke = options.get("stroke");
    // Only a null or undefined stroke leaves the outline out; a stroke of 0 still sets a line
    // style.
    if (!stroke.isNullish())
        g.lineStyle(stroke.toNumber(), toUint32(option(options, "strokeColor", 0)) & 0xFFFFFF, 1, false,
                    rt::LineScaleMode::None);
    g.moveTo(0, 0);
    g.lineTo(0, kSquareSide);
    g.lineTo(kSquareSide, kSquareSide);
    g.lineTo(kSquareSide, 0);
    g.lineTo(0, 0);
    g.endFill();
    return square;
}

void Func::colorize(rt::DisplayObject& target, uint32_t rgb, double alpha) {
    // A text field returns before the tint and the alpha are applied, so `alpha` has no effect on
    // it.
    if (auto* field = dynamic_cast<rt::TextField*>(&target)) {
        field->setTextColor(rgb & 0xFFFFFF);
        return;
    }
    rt::ColorTransform tint;
    tint.setColor(rgb);
    target.setColorTransform(tint);
    target.setAlpha(alpha);
}

std::shared_ptr<rt::Bitmap> Func::getBitmap(const rt::DisplayObject& object) {
    const double width = rt::roundHalfUp(object.width());
    const double height = rt::roundHalfUp(object.height());
    // The check is made on the rounded sizes: a width of 0.4 rounds to 0 and throws, 0.5 rounds to
    // 1 and passes.
    if (!fitsABitmap(width, height)) throw SnapshotError(width, height);
    auto data = std::make_shared<rt::BitmapData>(int(width), int(height), true, 0x00000000);
    data->draw(object, rt::Matrix(1 / object.scaleX(), 0, 0, 1 / object.scaleY(), 0, 0));
    return std::make_shared<rt::Bitmap>(std::move(data), rt::PixelSnapping::Auto, true);
}

std::shared_ptr<rt::Bitmap> Func::convertToBitmap(const std::shared_ptr<rt::DisplayObjectContainer>& clip, bool cache) {
    // The picture has to be taken while the children are still there, and a throw here leaves the
    // clip untouched.
    auto bitmap = getBitmap(*clip);
    if (cache) bitmap->setCacheAsBitmap(true);
    removeChildren(clip);
    clip->addChild(bitmap);
    return bitmap;
}

void Func::disposeIfExists(const std::shared_ptr<rt::Bitmap>& bitmap) {
    if (bitmap && bitmap->bitmapData()) bitmap->bitmapData()->dispose();
}

rt::Point Func::getPoint(const rt::Point& point, const rt::DisplayObject& from, const rt::DisplayObject& to) {
    return to.globalToLocal(from.localToGlobal(point));
}

std::optional<double> Func::relScale(const rt::DisplayObject& object, const rt::DisplayObject* ancestor,
                                     std::string_view axis) {
    const bool horizontal = axis == "x";
    const auto scaleOf = [horizontal](const rt::DisplayObject& o) { return horizontal ? o.scaleX() : o.scaleY(); };
    double product = scaleOf(object);
    // The walk starts at the parent, so an object given as its own ancestor yields none, as does a
    // null ancestor. An object scaled 0.5 in a parent scaled 2 below the ancestor gives 0.5 * 2 =
    // 1.
    for (auto parent = object.parent(); parent; parent = parent->parent()) {
        if (parent.get() == ancestor) return product;
        product *= scaleOf(*parent);
    }
    return std::nullopt;
}

void Func::fitInContainer(rt::DisplayObject& child, const rt::DisplayObject& box, double padding) {
    // Setting the width changes scaleX, and copying that to scaleY keeps the proportions. With a
    // 200 x 100 box, padding 10 and an unscaled 100 x 100 child, the width becomes 180 and so does
    // the height. That exceeds 80, so the second half sets the height to 80, the scale to 0.8, and
    // places the child 60 from the left and 10 from the top.
    child.setWidth(box.width() - 2 * padding);
    child.setScaleY(child.scaleX());
    child.setX(box.x() + padding);
    child.setY(box.y() + (box.height() - child.height()) / 2);
    if (child.height() <= box.height() - 2 * padding) return;
    child.setHeight(box.height() - 2 * padding);
    child.setScaleX(child.scaleY());
    child.setY(box.y() + padding);
    child.setX(box.x() + (box.width() - child.width()) / 2);
}

double Func::degreesToRadians(double value) { return value * std::numbers::pi / 180; }

double Func::radiansToDegrees(double value) { return value * 180 / std::numbers::pi; }

double Func::isOdd(double n) { return std::fmod(n, 2); }

bool Func::isEven(double n) { return std::fmod(n, 2) == 0; }

double Func::noOfDigits(double n) {
    if (n >= -9 && n <= 9) return 1;
    // The natural logarithm times log10(e) is the decimal one: 42 gives 1 + 1.62, floored to 2.
    return std::floor(1 + std::log(n) * std::numbers::log10e);
}

std::string Func::zeroCorrection(double n, int digits) {
    // 7 with three digits lacks two and becomes "007". A number that is already long enough is not
    // cut, and a NaN digit count fails the comparison below and adds no padding.
    const double missing = digits - noOfDigits(n);
    const std::string padding = missing > 0 ? std::string(size_t(missing), '0') : std::string();
    return padding + rt::Value::numberToString(n);
}

std::string Func::getRandomString(int length) {
    std::uniform_real_distribution<double> uniform(0, 1);
    std::string out;
    for (int i = 0; i < length; ++i) {
        // Two draws per character: the first picks the character, the second whether it is a
        // letter, with a chance of 0.7. A first draw of 0.5 gives 97 + 12 = 109, "m", or 52.5
        // rounded to 53, "5".
        const double r = uniform(randomEngine());
        const bool letter = uniform(randomEngine()) < 0.7;
        out += char(letter ? rt::roundHalfUp(97 + r * 24) : rt::roundHalfUp(48 + r * 9));
    }
    return out;
}

std::string Func::toCapitalCase(std::string_view text) {
    if (text.empty()) return {};
    // The GLib calls below need valid UTF-8, so other text is returned unchanged.
    if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return std::string(text);
    const gunichar first = g_utf8_get_char(text.data());
    char upper[6];
    const gint size = g_unichar_to_utf8(g_unichar_toupper(first), upper);
    const size_t firstSize = size_t(g_utf8_next_char(text.data()) - text.data());
    // The capital may take a different number of bytes than the original letter, so the rest is
    // cut at the original's length.
    return std::string(upper, size_t(size)) + std::string(text.substr(firstSize));
}

std::optional<size_t> Func::arrayContains(const rt::ValueArray& list, const rt::Value& value) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].looseEquals(value)) return i;
    return std::nullopt;
}

rt::Value Func::clone(const rt::Value& value) { return value.deepCopy(); }

rt::ClassDomain::Factory Func::getClass(std::string_view name, const std::shared_ptr<rt::ClassDomain>& domain) {
    return (domain ? *domain : *rt::ClassDomain::system()).getDefinition(name);
}

}  // namespace lib
