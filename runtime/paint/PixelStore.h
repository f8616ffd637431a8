#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

typedef struct _cairo_surface cairo_surface_t;

namespace rt {

// Memory for large pixel buffers, kept a while after their bitmaps go. A page turn releases one
// picture while it decodes the next of the same size, and memory fresh from the system costs a page
// fault per 4 KiB on its first touch, more than the decoder's own writes. Any thread.
class PixelStore {
public:
    // The process's store (a registry of rt::ProcessState: bitmaps released late still find it).
    static PixelStore& instance();

    PixelStore() = default;
    ~PixelStore();
    PixelStore(const PixelStore&) = delete;
    PixelStore& operator=(const PixelStore&) = delete;

    // `bytes` bytes aligned for any pixel row, contents undefined; nullptr when memory runs out.
    unsigned char* take(size_t bytes);
    // Keeps a buffer from take() for a later take of the same size; the oldest ones kept are freed
    // past kMaxKeptBytes.
    void give(unsigned char* data, size_t bytes);
    size_t keptBytes() const;

    // A buffer from take() that goes back to the store when dropped.
    struct Return {
        size_t bytes;
        void operator()(unsigned char* data) const { instance().give(data, bytes); }
    };
    using Lease = std::unique_ptr<unsigned char[], Return>;
    // take() from the process's store; empty when memory runs out.
    static Lease lease(size_t bytes) { return Lease(instance().take(bytes), Return{bytes}); }
    // An image surface (CAIRO_FORMAT_ARGB32 or CAIRO_FORMAT_RGB24) whose memory, when large, comes
    // from the process's store and goes back when Cairo lets the surface go. Contents undefined;
    // nullptr when memory runs out.
    static cairo_surface_t* createSurface(bool alpha, int width, int height);

    // Smaller buffers come from malloc's own free lists, which serve them well.
    static constexpr size_t kMinBytes = size_t(1) << 20;
    static constexpr size_t kMaxKeptBytes = size_t(64) << 20;

private:
    struct Buffer {
        unsigned char* data;
        size_t bytes;
    };

    mutable std::mutex mutex_;
    std::deque<Buffer> kept_;  // oldest first
    size_t keptBytes_ = 0;
};

}  // namespace rt
