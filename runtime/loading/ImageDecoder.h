#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

class BitmapData;

enum class ImageFormat { Unknown, Png, Jpeg, Svg };

// Turns encoded picture bytes into a new BitmapData. Pure and thread-safe: it runs on workers.
// The format comes from the bytes' signature, never from a name. PNGs with alpha and SVGs give
// transparent bitmaps; JPEGs and PNGs without alpha give opaque ones.
class ImageDecoder {
public:
    struct Size {
        int width;
        int height;
    };
    struct Result {
        std::shared_ptr<BitmapData> bitmap;  // nullptr on failure
        std::string error;                   // why, on failure
    };

    static ImageFormat sniff(std::string_view bytes);
    // A damaged, truncated or unknown picture, or one larger than BitmapData allows, is an error.
    // An SVG renders at `svgSize` when given, else at its intrinsic size.
    static Result decode(std::string_view bytes, std::optional<Size> svgSize = std::nullopt);

private:
    static Result decodePng(std::string_view bytes);
    static Result decodeJpeg(std::string_view bytes);
    static Result decodeSvg(std::string_view bytes, std::optional<Size> size);
};

}  // namespace rt
