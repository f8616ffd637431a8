#include "runtime/paint/PixelStore.h"

#include <algorithm>
#include <cairo.h>
#include <cstdlib>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <sanitizer/asan_interface.h>

#include "runtime/process/ProcessState.h"

namespace rt {

namespace {

// Rows start on cache lines; a large buffer starts on a huge page, so that where the system offers
// them its memory comes in one fault per 2 MiB instead of one per 4 KiB.
constexpr size_t kAlignment = 64;
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHugeFrom = 2 * kHugePage;

unsigned char* allocate(size_t bytes) {
    const bool huge = bytes >= kHugeFrom;
    void* data = nullptr;
    if (posix_memalign(&data, huge ? kHugePage : kAlignment, bytes) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
    if (huge) madvise(data, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
#endif
    return static_cast<unsigned char*>(data);
}

const cairo_user_data_key_t kLease{};

void dropLease(void* lease) { delete static_cast<PixelStore::Lease*>(lease); }

// A surface over memory from the store that holds its lease until Cairo lets the surface go.
cairo_surface_t* overLease(cairo_format_t format, int width, int height, int stride, size_t bytes) {
    auto held = std::make_unique<PixelStore::Lease>(PixelStore::lease(bytes));
    if (!*held) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(held->get(), format, width, height, stride);
    if (cairo_surface_set_user_data(surface, &kLease, held.get(), dropLease) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;  // the memory goes back with `held`, after the surface
    }
    held.release();
    return surface;
}

}  // namespace

cairo_surface_t* PixelStore::createSurface(bool alpha, int width, int height) {
    const cairo_format_t format = alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
    const int stride = cairo_format_stride_for_width(format, width);
    if (stride <= 0 || height <= 0) return nullptr;
    const size_t bytes = size_t(stride) * size_t(height);
    cairo_surface_t* surface = bytes < kMinBytes ? cairo_image_surface_create(format, width, height)
                                                 : overLease(format, width, height, stride, bytes);
    if (surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
    if (surface) cairo_surface_destroy(surface);
    return nullptr;
}

PixelStore& PixelStore::instance() {
    return ProcessState::instance().get<PixelStore>(ProcessState::Role::Registry);
}

// Kept memory is poisoned for the address sanitizer (a no-op elsewhere): a pixel read or written
// through a surface that has gone is still reported, though its memory lives on here.
PixelStore::~PixelStore() {
    for (const Buffer& b : kept_) {
        ASAN_UNPOISON_MEMORY_REGION(b.data, b.bytes);
        std::free(b.data);
    }
}

unsigned char* PixelStore::take(size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        // The newest of that size: the likeliest to be in the caches still.
        const auto found =
            std::find_if(kept_.rbegin(), kept_.rend(), [&](const Buffer& b) { return b.bytes == bytes; });
        if (found != kept_.rend()) {
            unsigned char* data = found->data;
            keptBytes_ -= bytes;
            kept_.erase(std::next(found).base());
            ASAN_UNPOISON_MEMORY_REGION(data, bytes);
            return data;
        }
    }
    return allocate(bytes);
}

void PixelStore::give(unsigned char* data, size_t bytes) {
    if (!data) return;
    std::vector<unsigned char*> freed;
    {
        std::lock_guard lock(mutex_);
        if (bytes > kMaxKeptBytes) {
            freed.push_back(data);
        } else {
            ASAN_POISON_MEMORY_REGION(data, bytes);
            kept_.push_back({data, bytes});
            keptBytes_ += bytes;
            while (keptBytes_ > kMaxKeptBytes) {
                freed.push_back(kept_.front().data);
                ASAN_UNPOISON_MEMORY_REGION(kept_.front().data, kept_.front().bytes);
                keptBytes_ -= kept_.front().bytes;
                kept_.pop_front();
            }
        }
    }
    for (unsigned char* f : freed) std::free(f);
}

size_t PixelStore::keptBytes() const {
    std::lock_guard lock(mutex_);
    return keptBytes_;
}

}  // namespace rt
