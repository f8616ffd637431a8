/*
 * Encodes small pictures in memory and returns the file bytes as a string. The picture comes from
 * a function asked for each pixel in turn, row by row; cairo writes the PNG and turbojpeg the
 * JPEG. halves makes such a function for a picture of two flat colours.
 */
#pragma once

#include <cairo.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/paint/Pixels.h"

// Pictures encoded in the test, from a function giving each pixel as 0xAARRGGBB.
namespace rt::test {

using PixelFn = std::function<uint32_t(int x, int y)>;

// An opaque PNG (RGB24) unless `alpha`.
inline std::string encodePng(int w, int h, const PixelFn& pixel, bool alpha = true) {
    cairo_surface_t* s = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Cairo's ARGB32 expects premultiplied colour, while RGB24 ignores the top byte, so the alpha
    // that the function gives is dropped there. Rows start a stride apart, which may be more than
    // w * 4.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = alpha ? Pixels::premultiply(pixel(x, y)) : pixel(x, y);
    // The pixels were written directly into the surface's memory, so cairo has to be told before
    // it reads them.
    cairo_surface_mark_dirty(s);
    std::string out;
    // Cairo hands over the file in pieces, which are appended in order.
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* bytes, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

// A 4:4:4 JPEG, so flat areas keep their colours closely.
inline std::string encodeJpeg(int w, int h, const PixelFn& pixel, int quality = 95) {
    std::vector<unsigned char> bgrx(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixel(x, y);
            std::memcpy(&bgrx[(size_t(y) * size_t(w) + size_t(x)) * 4], &p, 4);  // little-endian: B, G, R, A
        }
    // The deleter frees the compressor on the throwing path too.
    std::unique_ptr<void, decltype(&tjDestroy)> tj(tjInitCompress(), tjDestroy);
    // With a null buffer turbojpeg allocates the output itself, so it has to go back through
    // tjFree.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj.get(), bgrx.data(), w, w * 4, h, TJPF_BGRX, &jpeg, &size, TJSAMP_444, quality, 0) != 0)
        throw std::runtime_error(tjGetErrorStr2(tj.get()));
    std::string out(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    return out;
}

// Left half `left`, right half `right`.
inline PixelFn halves(uint32_t left, uint32_t right, int width) {
    // With an odd width the right half is the wider one: for 5, columns 0 and 1 are left, 2 to 4
    // right. The copies let the function outlive this call.
    return [=](int x, int) { return x < width / 2 ? left : right; };
}

}  // namespace rt::test
