#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/values/Errors.h"
#include "runtime/geometry/Point.h"
#include "runtime/values/Value.h"
#include "runtime/modules/ClassDomain.h"

namespace rt {
class Bitmap;
class DisplayObject;
class DisplayObjectContainer;
class Sprite;
}  // namespace rt

namespace lib {

// Why getBitmap made no snapshot: the object's rounded size is empty or larger than a bitmap can be.
// It is an ArgumentError, as the bitmap's own refusal would be, with the size it was asked for.
struct SnapshotError : rt::ArgumentError {
    SnapshotError(double width, double height);
    double width;
    double height;
};

// Stateless display-list and value helpers shared by the engine and the shell.
class Func {
public:
    Func() = delete;

    // --- display-list housekeeping (an absent argument is ignored)
    // Front-most child first.
    static void removeChildren(const std::shared_ptr<rt::DisplayObjectContainer>& container);
    static void removeMoviefExists(const std::shared_ptr<rt::DisplayObject>& object);

    // A 50 x 50 square at the origin. Options (an object value): fillColor (0), alpha (1),
    // strokeColor (0), stroke (thickness of an outline that keeps its width when scaled; none unset).
    static std::shared_ptr<rt::Sprite> newSquare(const rt::Value& options = {});
    // Text fields take the colour as text colour; anything else is painted flat in it at `alpha`.
    static void colorize(rt::DisplayObject& target, uint32_t rgb, double alpha = 1);

    // --- snapshots
    // A smoothed bitmap of the object's content from its own origin, sized round(width) x
    // round(height) and drawn at 1 / scale. Throws SnapshotError when that size cannot be a bitmap.
    static std::shared_ptr<rt::Bitmap> getBitmap(const rt::DisplayObject& object);
    // Replaces the clip's children by its snapshot; on SnapshotError the children stay as they were.
    static std::shared_ptr<rt::Bitmap> convertToBitmap(const std::shared_ptr<rt::DisplayObjectContainer>& clip,
                                                       bool cache = true);
    // Frees the pixels; the bitmap stays where it is, 0 x 0, showing nothing.
    static void disposeIfExists(const std::shared_ptr<rt::Bitmap>& bitmap);

    // --- geometry
    // `point` in `from`'s coordinates, given in `to`'s (through stage coordinates).
    static rt::Point getPoint(const rt::Point& point, const rt::DisplayObject& from, const rt::DisplayObject& to);
    static rt::Point relPosition(const rt::Point& point, const rt::DisplayObject& from, const rt::DisplayObject& to) {
        return getPoint(point, from, to);
    }
    // The product of the scales on `axis` ("x", else vertical) from the object up to, not including,
    // the ancestor; none when the ancestor is not above the object.
    static std::optional<double> relScale(const rt::DisplayObject& object, const rt::DisplayObject* ancestor,
                                          std::string_view axis = "x");
    // Scales the child to the box's width less padding, centred vertically; when that is too tall, to
    // the box's height instead, centred horizontally. Child and box share a parent.
    static void fitInContainer(rt::DisplayObject& child, const rt::DisplayObject& box, double padding = 0);

    // --- numbers and text
    static double degreesToRadians(double value);
    static double radiansToDegrees(double value);
    // The remainder of n / 2 with n's sign: non-zero for odd integers.
    static double isOdd(double n);
    static bool isEven(double n);
    // 1 from -9 to 9; otherwise floor(1 + log10 n) (NaN below -9).
    static double noOfDigits(double n);
    // n's text form after enough "0" to reach `digits` characters.
    static std::string zeroCorrection(double n, int digits);
    // Lower-case letters a to y and digits.
    static std::string getRandomString(int length);
    static std::string toCapitalCase(std::string_view text);

    // --- values
    // The index of the first element loosely equal to `value`.
    static std::optional<size_t> arrayContains(const rt::ValueArray& list, const rt::Value& value);
    static rt::Value clone(const rt::Value& value);
    // The class of that name in `domain` (and the domains above it), without a domain in the system
    // domain; an empty factory when there is none.
    static rt::ClassDomain::Factory getClass(std::string_view name,
                                             const std::shared_ptr<rt::ClassDomain>& domain = nullptr);
};

}  // namespace lib
