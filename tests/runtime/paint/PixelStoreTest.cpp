/*
 * Checks how a store of pixel memory keeps buffers given back to it and hands them out again. The
 * first tests drive a local store with raw buffers: take hands one out, give returns it with the
 * size it was taken at, and keptBytes shows what the store holds in between. The last two go
 * through bitmaps and cairo surfaces, whose memory goes back when they are destroyed, so an equal
 * data pointer on the next one of that size proves the reuse.
 */
#include "runtime/paint/PixelStore.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>
#include <thread>
#include <vector>

#include "runtime/display/BitmapData.h"

namespace rt {
namespace {

constexpr size_t kPage = size_t(1024) * 1536 * 4;

TEST(PixelStoreTest, GivesBackWhatWasKeptOfTheSameSizeNewestFirst) {
    PixelStore store;
    unsigned char* older = store.take(kPage);
    unsigned char* newer = store.take(kPage);
    unsigned char* other = store.take(kPage / 2);
    ASSERT_TRUE(older && newer && other);
    store.give(older, kPage);
    store.give(other, kPage / 2);
    store.give(newer, kPage);
    // Two buffers of 6 MiB and one of 3 MiB make 15 MiB; buffers that are out with a caller do not
    // count.
    EXPECT_EQ(store.keptBytes(), kPage * 2 + kPage / 2);
    EXPECT_EQ(store.take(kPage), newer);
    EXPECT_EQ(store.take(kPage), older);
    // Both full-size buffers are out again, so this one must be new memory: the 3 MiB buffer still
    // kept is no match for a 6 MiB request.
    unsigned char* fresh = store.take(kPage);
    EXPECT_NE(fresh, older);
    EXPECT_NE(fresh, newer);
    EXPECT_EQ(store.keptBytes(), kPage / 2);
    for (unsigned char* p : {older, newer, fresh}) store.give(p, kPage);
}

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer a kept buffer cannot be touched: a surface used after it went is caught.
TEST(PixelStoreTest, KeptMemoryIsPoisonedUntilTakenAgain) {
    PixelStore store;
    unsigned char* b = store.take(kPage);
    store.give(b, kPage);
    EXPECT_TRUE(__asan_address_is_poisoned(b));
    EXPECT_TRUE(__asan_address_is_poisoned(b + kPage - 1));
    // Stops the test if another buffer comes back, since b would then still be kept and the checks
    // below would say nothing about taking.
    ASSERT_EQ(store.take(kPage), b);
    EXPECT_FALSE(__asan_address_is_poisoned(b));
    EXPECT_FALSE(__asan_address_is_poisoned(b + kPage - 1));
    store.give(b, kPage);
}
#endif

TEST(PixelStoreTest, FreesTheOldestPastItsBound) {
    PixelStore store;
    // The division rounds down to the number of pages that fit within the bound, so three of these
    // must be freed.
    const size_t count = PixelStore::kMaxKeptBytes / kPage + 3;
    std::vector<unsigned char*> buffers;
    // All are taken before the first is given; giving each back at once would hand out the same
    // buffer again and never fill the store.
    for (size_t i = 0; i < count; ++i) buffers.push_back(store.take(kPage));
    for (unsigned char* b : buffers) store.give(b, kPage);
    EXPECT_LE(store.keptBytes(), PixelStore::kMaxKeptBytes);
    // Less than one page of room is left, so no more was freed than the bound required.
    EXPECT_GT(store.keptBytes(), PixelStore::kMaxKeptBytes - kPage);
    // The newest come back; the first ones given went.
    EXPECT_EQ(store.take(kPage), buffers.back());
    // Fills the store up again, so that the oversized buffer below meets a full one.
    store.give(buffers.back(), kPage);
    // A buffer larger than the bound is never kept.
    store.give(store.take(PixelStore::kMaxKeptBytes + 1), PixelStore::kMaxKeptBytes + 1);
    EXPECT_LE(store.keptBytes(), PixelStore::kMaxKeptBytes);
}

TEST(PixelStoreTest, ThreadsTakeAndGiveAtOnce) {
    PixelStore store;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 200; ++i) {
                // Sizes cycle through 64, 128 and 192 KiB, shifted by the thread's number: threads
                // 0 and 3 ask for the same sequence and compete for the same buffers, while 1 and
                // 2 start elsewhere in it.
                const size_t bytes = (size_t(1) << 16) * size_t(1 + (i + t) % 3);
                unsigned char* b = store.take(bytes);
                ASSERT_NE(b, nullptr);
                b[0] = b[bytes - 1] = uint8_t(t);  // the whole size is writable
                store.give(b, bytes);
            }
        });
    // The threads use the store by reference, so they must end before it is read here and
    // destroyed.
    for (auto& t : threads) t.join();
    EXPECT_LE(store.keptBytes(), PixelStore::kMaxKeptBytes);
}

// A bitmap made in memory another bitmap left shows its own fill, not the pixels of the one before.
TEST(PixelStoreTest, ABitmapInReusedMemoryIsFilledAnew) {
    struct Case {
        bool transparent;
        uint32_t fill, expected;
    };
    // The clear fill matters most: a bitmap that took zeroed memory for granted would show the old
    // 0xFF123456. In the opaque case the fill has no alpha, and the pixel reads back with alpha
    // FF.
    for (const Case c : {Case{true, 0x00000000, 0x00000000}, Case{true, 0x80FF0000, 0x80FF0000},
                         Case{false, 0x0000FF, 0xFF0000FF}}) {
        SCOPED_TRACE(c.fill);
        unsigned char* memory = nullptr;
        {
            BitmapData before(1024, 1024, c.transparent, 0xFF123456);
            // Kept only to compare addresses; the memory is no longer this bitmap's once the block
            // ends.
            memory = cairo_image_surface_get_data(before.surface());
        }
        BitmapData after(1024, 1024, c.transparent, c.fill);
        EXPECT_EQ(cairo_image_surface_get_data(after.surface()), memory);  // the store's memory again
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1023, 1023}, std::pair{517, 300}})
            EXPECT_EQ(after.getPixel32(x, y), c.expected);
    }
}

TEST(PixelStoreTest, SurfacesOfEverySizeAreUsableAndLargeOnesComeBackToTheStore) {
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{300, 200}, std::pair{2048, 1536}}) {
        for (bool alpha : {false, true}) {
            cairo_surface_t* s = PixelStore::createSurface(alpha, w, h);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(cairo_image_surface_get_format(s), alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24);
            EXPECT_EQ(cairo_image_surface_get_width(s), w);
            EXPECT_EQ(cairo_image_surface_get_height(s), h);
            unsigned char* memory = cairo_image_surface_get_data(s);
            cairo_surface_destroy(s);
            // Both formats use four bytes a pixel, so one stride serves for either. 2048 by 1536
            // gives 8192 * 1536 bytes, 12 MiB; sizes under kMinBytes are not expected to come back
            // and skip the check for reuse.
            if (size_t(cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w)) * size_t(h) < PixelStore::kMinBytes)
                continue;
            cairo_surface_t* again = PixelStore::createSurface(alpha, w, h);
            EXPECT_EQ(cairo_image_surface_get_data(again), memory);
            cairo_surface_destroy(again);
        }
    }
    // An empty size gives null, not a cairo surface in an error state, so callers must test the
    // pointer.
    EXPECT_EQ(PixelStore::createSurface(true, 0, 10), nullptr);
}

}  // namespace
}  // namespace rt
