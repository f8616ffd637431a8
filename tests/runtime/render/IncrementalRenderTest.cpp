#include <algorithm>
#include <cmath>
#include <cairo.h>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/filters/BlurFilter.h"
#include "runtime/filters/DropShadowFilter.h"
#include "runtime/render/OpaqueCover.h"
#include "runtime/render/Renderer.h"
#include "tests/runtime/PixelProbe.h"

namespace rt {
namespace {

constexpr int kW = 96, kH = 72;

double areaOf(const std::vector<Rectangle>& rects) {
    double sum = 0;
    for (const Rectangle& r : rects) sum += r.width * r.height;
    return sum;
}

uint32_t pixel(cairo_surface_t* s, int x, int y) {
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x];
}

int channelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

// A pixel that differs from a neighbour: on an edge of what is drawn, not inside a flat area.
bool onAnEdge(cairo_surface_t* s, int x, int y) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < w && ny < h && pixel(s, nx, ny) != pixel(s, x, y)) return true;
        }
    return false;
}

// Where an incremental frame differs from a full one: pixels off by more than Cairo's clipping can
// explain, and pixels off at all.
struct Difference {
    int wrong = 0, off = 0, x = -1, y = -1;
};

// Cairo rasterizes an antialiased path that a side of the clip cuts otherwise than the same path
// drawn whole: along the edges of an outline that crosses a side of the drawn region its coverage
// comes out a few levels off (up to 13 seen, for ellipses, strokes and turned polygons; upright boxes,
// bitmaps, cached surfaces and the span filler's polygons come out the same). Such pixels sit on an
// edge and are a sixteenth off at most; every other pixel must agree exactly.
constexpr int kEdgeLevels = 16;

Difference compare(cairo_surface_t* kept, cairo_surface_t* scratch) {
    cairo_surface_flush(kept);
    cairo_surface_flush(scratch);
    Difference d;
    for (int y = 0; y < cairo_image_surface_get_height(kept); ++y)
        for (int x = 0; x < cairo_image_surface_get_width(kept); ++x) {
            const uint32_t a = pixel(kept, x, y), b = pixel(scratch, x, y);
            if (a == b) continue;
            ++d.off;
            if (channelDistance(a, b) <= kEdgeLevels && onAnEdge(scratch, x, y)) continue;
            if (d.wrong++ == 0) d.x = x, d.y = y;
        }
    return d;
}

// Draws every frame twice: incrementally onto one target, and from scratch onto another.
class IncrementalRenderTest : public ::testing::Test {
protected:
    IncrementalRenderTest() : IncrementalRenderTest(kW, kH) {}
    IncrementalRenderTest(int w, int h) : stage(Stage::create(w, h)), kept(w, h), scratch(w, h), width(w), height(h) {}

    std::shared_ptr<Stage> stage;
    test::Surface kept, scratch;
    const int width, height;
    Renderer incremental, full;
    int partialFrames = 0;
    long offPixels = 0;  // a few levels off, on edges that cross the drawn region's sides

    // Renders the frame both ways and requires the same bytes; returns what the incremental one drew.
    std::vector<Rectangle> frame(const std::string& context) {
        incremental.render(*stage, kept.get());
        full.invalidate();
        full.render(*stage, scratch.get());
        const Difference d = compare(kept.get(), scratch.get());
        offPixels += d.off;
        EXPECT_EQ(d.wrong, 0) << context << ": first at " << d.x << "," << d.y << " kept 0x" << std::hex
                               << kept.at(d.x, d.y) << " scratch 0x" << scratch.at(d.x, d.y);
        if (areaOf(incremental.lastDrawn()) < width * height) ++partialFrames;
        return incremental.lastDrawn();
    }
};

// ------------------------------------------------------------------ random scenes

class SceneMaker {
public:
    explicit SceneMaker(uint32_t seed) : rng_(seed) {}

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    uint32_t color() { return uint32_t(rng_()) & 0xFFFFFF; }

    std::shared_ptr<DisplayObject> leaf() {
        switch (pick(5)) {
            case 0: return rect(uniform(4, 30), uniform(4, 30));
            case 1: {
                auto s = std::make_shared<Shape>();
                s->graphics().lineStyle(uniform(0.5, 3), color());
                s->graphics().beginFill(color(), uniform(0.3, 1));
                s->graphics().drawEllipse(0, 0, uniform(6, 30), uniform(6, 24));
                return s;
            }
            case 2: {
                auto s = std::make_shared<Shape>();
                const double w = uniform(8, 40), h = uniform(8, 30);
                s->graphics().beginGradientFill(GradientType::Linear, {color(), color()}, {1, uniform(0, 1)}, {0, 255},
                                                Graphics::createGradientBox(w, h));
                s->graphics().drawRect(0, 0, w, h);
                return s;
            }
            case 3: return bitmap();
            default: {
                auto s = std::make_shared<Shape>();
                s->graphics().beginFill(color());
                s->graphics().moveTo(0, 0);
                s->graphics().lineTo(uniform(10, 30), uniform(0, 6));
                s->graphics().lineTo(uniform(12, 30), uniform(12, 26));
                s->graphics().lineTo(uniform(0, 6), uniform(10, 24));
                s->graphics().endFill();
                return s;
            }
        }
    }

    std::shared_ptr<Shape> rect(double w, double h) {
        auto s = std::make_shared<Shape>();
        s->graphics().beginFill(color(), pick(2) ? 1 : uniform(0.2, 1));
        s->graphics().drawRect(0, 0, w, h);
        return s;
    }

    std::shared_ptr<Bitmap> bitmap() {
        const bool transparent = pick(2);
        auto data = std::make_shared<BitmapData>(pick(20) + 6, pick(16) + 6, transparent);
        for (int y = 0; y < data->height(); ++y)
            for (int x = 0; x < data->width(); ++x)
                data->setPixel32(x, y, (transparent ? uint32_t(pick(256)) << 24 : 0xFF000000u) | color());
        auto b = std::make_shared<Bitmap>(data, PixelSnapping::Auto, pick(2));
        bitmaps.push_back(b);
        return b;
    }

    // A mask: an upright box, a turned box (a convex polygon on the device) or a circle.
    std::shared_ptr<Shape> mask() {
        auto s = std::make_shared<Shape>();
        s->graphics().beginFill(0);
        if (pick(3) == 2)
            s->graphics().drawCircle(uniform(0, 20), uniform(0, 20), uniform(6, 20));
        else
            s->graphics().drawRect(uniform(-4, 10), uniform(-4, 10), uniform(8, 30), uniform(8, 30));
        if (pick(3) == 1) s->setRotation(uniform(-40, 40));
        return s;
    }

    void place(DisplayObject& o) {
        o.setX(pick(2) ? double(pick(kW) - 10) : uniform(-10, kW));
        o.setY(pick(2) ? double(pick(kH) - 10) : uniform(-10, kH));
        if (pick(4) == 0) o.setRotation(uniform(-180, 180));
    }

    std::vector<std::shared_ptr<Bitmap>> bitmaps;

private:
    std::mt19937 rng_;
};

// Every shown object of the subtree, the stage's direct children first.
void collect(const std::shared_ptr<DisplayObject>& o, std::vector<std::shared_ptr<DisplayObject>>& out) {
    out.push_back(o);
    if (auto c = std::dynamic_pointer_cast<DisplayObjectContainer>(o))
        for (const auto& child : c->children())
            if (!child->isMask()) collect(child, out);
}

void change(Stage& stage, SceneMaker& make) {
    std::vector<std::shared_ptr<DisplayObject>> all;
    for (const auto& child : stage.children())
        if (!child->isMask()) collect(child, all);
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (const auto& o : all)
        if (auto s = std::dynamic_pointer_cast<Sprite>(o)) sprites.push_back(s);
    if (all.empty()) {
        stage.addChild(make.leaf());
        return;
    }
    DisplayObject& o = *all[size_t(make.pick(int(all.size())))];
    switch (make.pick(16)) {
        case 0: o.setX(o.x() + double(make.pick(9) - 4)); break;
        case 1: o.setY(o.y() + make.uniform(-3, 3)); break;
        case 2: o.setRotation(o.rotation() + make.uniform(-15, 15)); break;
        case 3: o.setAlpha(make.pick(3) ? make.uniform(0, 1) : 1); break;
        case 4: o.setVisible(!o.visible()); break;
        case 5: {
            ColorTransform ct;
            if (make.pick(2)) ct.redOffset = make.uniform(-100, 100), ct.blueMultiplier = make.uniform(0, 1);
            o.setColorTransform(ct);
            break;
        }
        case 6: {
            if (o.mask() || !o.parent()) {
                auto old = o.mask();
                o.setMask(nullptr);
                if (old && old->parent()) old->parent()->removeChild(old);
                break;
            }
            auto m = make.mask();
            m->setX(o.x() + make.uniform(-6, 6));
            m->setY(o.y() + make.uniform(-6, 6));
            o.parent()->addChild(m);
            o.setMask(m);
            break;
        }
        case 7:
            if (auto m = o.mask()) m->setX(m->x() + make.uniform(-4, 4));
            break;
        case 8:
            if (o.filters().empty()) {
                auto blur = std::make_shared<BlurFilter>();
                blur->blurX = blur->blurY = double(make.pick(6) + 2);
                auto drop = std::make_shared<DropShadowFilter>();
                drop->distance = make.uniform(1, 5);
                o.setFilters({make.pick(2) ? std::shared_ptr<BitmapFilter>(blur) : drop});
            } else {
                o.setFilters({});
            }
            break;
        case 9: o.setCacheAsBitmap(!o.cacheAsBitmap()); break;
        case 10:
            if (!make.bitmaps.empty()) {
                auto& b = make.bitmaps[size_t(make.pick(int(make.bitmaps.size())))];
                b->bitmapData()->setPixel32(0, 0, 0xFF000000 | make.color());
            }
            break;
        case 11:
            if (auto shape = dynamic_cast<Shape*>(&o)) {
                shape->graphics().clear();
                shape->graphics().beginFill(make.color());
                shape->graphics().drawRect(0, 0, make.uniform(4, 30), make.uniform(4, 30));
            }
            break;
        case 12: {
            auto parent = sprites.empty() || make.pick(3) == 0 ? std::static_pointer_cast<DisplayObjectContainer>(
                                                                     stage.sharedObject())
                                                               : sprites[size_t(make.pick(int(sprites.size())))];
            auto child = make.pick(3) ? make.leaf() : std::static_pointer_cast<DisplayObject>(std::make_shared<Sprite>());
            make.place(*child);
            parent->addChild(child);
            break;
        }
        case 13:
            if (auto p = o.parent()) {
                if (auto m = o.mask()) {
                    o.setMask(nullptr);
                    if (m->parent()) m->parent()->removeChild(m);
                }
                p->removeChild(o.sharedObject());
            }
            break;
        case 14:
            if (auto p = o.parent()) p->setChildIndex(o.sharedObject(), make.pick(p->numChildren()));
            break;
        default: o.setScaleX(make.uniform(0.5, 1.5)); break;
    }
}

TEST_F(IncrementalRenderTest, RandomChangesDrawTheSameBytesAsFullFrames) {
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        stage = Stage::create(kW, kH);
        SceneMaker make(seed);
        for (int i = 0; i < 6; ++i) {
            auto sprite = std::make_shared<Sprite>();
            for (int j = make.pick(3); j >= 0; --j) {
                auto leaf = make.leaf();
                make.place(*leaf);
                leaf->setX(leaf->x() / 3);
                leaf->setY(leaf->y() / 3);
                sprite->addChild(leaf);
            }
            make.place(*sprite);
            stage->addChild(i % 2 ? make.leaf() : sprite);
            make.place(*stage->getChildAt(i));
        }
        frame("seed " + std::to_string(seed) + " first frame");
        for (int f = 0; f < 60 && !HasFailure(); ++f) {
            // Now and then a frame with nothing changed, which brings snapped surfaces to rest.
            for (int n = make.pick(4) == 0 ? 0 : make.pick(3) + 1; n > 0; --n) change(*stage, make);
            frame("seed " + std::to_string(seed) + " frame " + std::to_string(f));
        }
    }
    // Most frames change little: the incremental path must have been taken.
    EXPECT_GT(partialFrames, 24 * 60 / 2);
    // Pixels a few levels off on crossing edges stay rare.
    EXPECT_LT(offPixels, 24L * 60 * kW * kH / 1000);
}

// ------------------------------------------------------------------ a curl

// Draws `shape` again as one filled polygon: a mask that keeps its object and changes its outline.
void outline(Shape& shape, const std::vector<Point>& points) {
    shape.graphics().clear();
    shape.graphics().beginFill(0);
    shape.graphics().moveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) shape.graphics().lineTo(points[i].x, points[i].y);
    shape.graphics().endFill();
}

std::shared_ptr<Shape> polygon(std::initializer_list<Point> points) {
    auto s = std::make_shared<Shape>();
    bool first = true;
    s->graphics().beginFill(0);
    for (const Point& p : points) {
        if (first)
            s->graphics().moveTo(p.x, p.y);
        else
            s->graphics().lineTo(p.x, p.y);
        first = false;
    }
    s->graphics().endFill();
    return s;
}

std::shared_ptr<Sprite> pagePicture(SceneMaker& make, double x) {
    auto data = std::make_shared<BitmapData>(24, 36, false);
    for (int y = 0; y < 36; ++y)
        for (int i = 0; i < 24; ++i) data->setPixel(i, y, make.pick(5) ? 0xF0F0E8 : make.color());
    auto picture = std::make_shared<Bitmap>(data, PixelSnapping::Auto, true);
    picture->setWidth(kW / 2);
    picture->setHeight(kH);
    auto blur = std::make_shared<BlurFilter>();
    blur->blurX = blur->blurY = 2;
    picture->setFilters({blur});
    auto holder = std::make_shared<Sprite>();
    holder->addChild(picture);
    holder->setX(x);
    return holder;
}

TEST_F(IncrementalRenderTest, ACurlDrawsTheSameBytesAsFullFrames) {
    SceneMaker make(7);
    stage->addChild(pagePicture(make, 0));
    auto next = pagePicture(make, kW / 2);
    stage->addChild(next);
    auto front = pagePicture(make, kW / 2);
    stage->addChild(front);
    auto flap = make.bitmap();
    flap->setWidth(kW / 2);
    flap->setHeight(kH);
    stage->addChild(flap);
    auto shade = make.rect(8, kH * 1.5);
    shade->setAlpha(0.4);
    stage->addChild(shade);
    auto spine = make.rect(4, kH);
    spine->setAlpha(0.3);
    spine->setX(kW / 2 - 2);
    stage->addChild(spine);
    frame("curl start");
    for (int f = 0; f <= 40; ++f) {
        // The fold runs from the page's right edge to its spine as the turn goes on.
        const double fold = kW - f * (kW / 2.0) / 40, slant = 8 + f * 0.3;
        auto nextMask = polygon({{fold, 0}, {kW, 0}, {kW, kH}, {fold - slant, kH}});
        auto frontMask = polygon({{kW / 2.0, 0}, {fold, 0}, {fold - slant, kH}, {kW / 2.0, kH}});
        auto flapMask = polygon({{fold, 0}, {fold - kW / 3.0, 4}, {fold - kW / 3.0 - slant, kH - 4}, {fold - slant, kH}});
        for (const auto& m : {nextMask, frontMask, flapMask}) stage->addChild(m);
        next->setMask(nextMask);
        front->setMask(frontMask);
        flap->setMask(flapMask);
        flap->setX(fold - kW / 3.0);
        flap->setRotation(f * 0.7);
        shade->setX(fold - 6 + f * 0.25);
        shade->setRotation(2);
        const auto drawn = frame("curl frame " + std::to_string(f));
        // Until the flap reaches over the still page, that page is left as it is.
        if (f > 0 && f <= 10) {
            EXPECT_LT(areaOf(drawn), kW * kH * 0.6) << "frame " << f;
        }
        for (const auto& m : {nextMask, frontMask, flapMask}) stage->removeChild(m);
    }
}

// ------------------------------------------------------------------ turned outlines on a larger stage

constexpr int kWide = 384, kTall = 288;

// A page as the reader shows one: a container holding a smoothed opaque picture, filtered (so
// cached) on its own.
std::shared_ptr<Sprite> page(SceneMaker& make, double width, double height) {
    auto data = std::make_shared<BitmapData>(32, 48, false);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x) data->setPixel(x, y, make.pick(4) ? 0xF4F0E6 : make.color());
    auto picture = std::make_shared<Bitmap>(data, PixelSnapping::Auto, true);
    picture->setWidth(width);
    picture->setHeight(height);
    auto blur = std::make_shared<BlurFilter>();
    blur->blurX = blur->blurY = 2;
    picture->setFilters({blur});
    auto holder = std::make_shared<Sprite>();
    holder->addChild(picture);
    return holder;
}

std::shared_ptr<Shape> gradientShadow(double width, double height) {
    auto s = std::make_shared<Shape>();
    s->graphics().beginGradientFill(GradientType::Linear, {0x000000, 0x000000}, {0.6, 0}, {0, 255},
                                    Graphics::createGradientBox(width, height));
    s->graphics().drawRect(0, 0, width, height);
    return s;
}

// A turned box's corners, about its centre.
std::vector<Point> turnedBox(double cx, double cy, double w, double h, double degrees) {
    const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    std::vector<Point> out;
    for (const Point& p : {Point{-w / 2, -h / 2}, Point{w / 2, -h / 2}, Point{w / 2, h / 2}, Point{-w / 2, h / 2}})
        out.push_back({cx + p.x * c - p.y * s, cy + p.x * s + p.y * c});
    return out;
}

class OutlineRegionTest : public IncrementalRenderTest {
protected:
    OutlineRegionTest() : IncrementalRenderTest(kWide, kTall) {}
    double drawnShare() const { return areaOf(incremental.lastDrawn()) / (kWide * kTall); }
};

// Turned pages under turned masks move, turn and change masks, some of them partly off the view:
// what they leave and what they reach is drawn again, whichever way the mask changes.
TEST_F(OutlineRegionTest, TurnedMaskedPagesMovingDrawTheSameBytesAsFullFrames) {
    enum class MaskChange { Moves, Reshaped, Replaced };
    struct Case {
        const char* what;
        double turn;  // degrees a frame
        MaskChange change;
    };
    const std::vector<Case> cases{
        {"masks move", 1.5, MaskChange::Moves},
        {"masks reshaped", -2, MaskChange::Reshaped},
        {"masks replaced", 0.7, MaskChange::Replaced},
        {"pages still, masks reshaped", 0, MaskChange::Reshaped},
    };
    for (const Case& c : cases) {
        stage = Stage::create(kWide, kTall);
        SceneMaker make(11);
        auto desk = make.bitmap();
        desk->setWidth(kWide);
        desk->setHeight(kTall);
        stage->addChild(desk);
        struct Placed {
            std::shared_ptr<Sprite> page;
            std::shared_ptr<Shape> mask;
            Point at;
        };
        std::vector<Placed> pages;
        // One near the middle, one hanging off the top left, one off the bottom right.
        for (const Point at : {Point{190, 140}, Point{-30, -40}, Point{330, 250}}) {
            auto p = page(make, 150, 200);
            p->setX(at.x);
            p->setY(at.y);
            p->setRotation(20 + at.x / 10);
            stage->addChild(p);
            auto mask = std::make_shared<Shape>();
            stage->addChild(mask);
            p->setMask(mask);
            pages.push_back({p, mask, at});
        }
        for (int f = 0; f < 16 && !HasFailure(); ++f) {
            for (size_t i = 0; i < pages.size(); ++i) {
                Placed& p = pages[i];
                if (c.turn != 0) {
                    p.page->setRotation(p.page->rotation() + c.turn);
                    p.page->setX(p.page->x() + 2.5);
                }
                const double slant = 10 + f * 1.5 + double(i) * 7;
                // The last page's outline notches far below the view, where it cannot show.
                std::vector<Point> shape =
                    i == 2 ? std::vector<Point>{{200, 180}, {420, 160}, {430, 420}, {330, 380}, {220, 430}}
                           : turnedBox(p.at.x + 40, p.at.y + 60, 160, 150, slant);
                if (c.change == MaskChange::Moves) {
                    if (f == 0) outline(*p.mask, shape);
                    p.mask->setX(f * 3.3);
                    p.mask->setRotation(f * 0.8);
                } else {
                    if (c.change == MaskChange::Replaced) {
                        stage->removeChild(p.mask);
                        p.mask = std::make_shared<Shape>();
                        stage->addChild(p.mask);
                        p.page->setMask(p.mask);
                    }
                    for (Point& q : shape) q.x += f * 2.7;
                    outline(*p.mask, shape);
                }
            }
            frame(std::string(c.what) + ", frame " + std::to_string(f));
        }
    }
    EXPECT_GT(partialFrames, 30);
}

// A page whose mask alone changes, over a child that moves on its own: only the band between the
// mask's old and new outlines and the child's places change.
TEST_F(OutlineRegionTest, AMaskAloneChangingRedrawsWhereItsOutlinesDiffer) {
    SceneMaker make(13);
    stage->addChild(make.rect(kWide, kTall));
    auto holder = page(make, kWide, kTall);
    auto mark = make.rect(12, 12);
    holder->addChild(mark);
    stage->addChild(holder);
    auto mask = std::make_shared<Shape>();
    stage->addChild(mask);
    holder->setMask(mask);
    auto fold = [&](double top, double bottom) { outline(*mask, {{-10, -10}, {top, -10}, {bottom, kTall + 10}, {-10, kTall + 10}}); };
    fold(250, 230);
    frame("start");
    struct Step {
        const char* what;
        std::function<void()> change;
        double mostShare;  // of the stage
    };
    const std::vector<Step> steps{
        // The first change inside the page shows the record its children.
        {"child moved first", [&] { mark->setX(20); }, 1},
        {"fold moved", [&] { fold(246.5, 224); }, 0.2},
        {"fold moved, child moved", [&] { fold(240, 220); mark->setX(100); }, 0.25},
        {"child moved alone", [&] { mark->setY(60.5); }, 0.05},
        {"mask moved", [&] { mask->setX(-7.25); }, 0.2},
        {"mask turned", [&] { mask->setRotation(3); }, 0.45},
        {"mask a circle", [&] { mask->graphics().clear(); mask->graphics().beginFill(0); mask->graphics().drawCircle(150, 120, 90); }, 1},
        {"circle moved", [&] { mask->setX(0); }, 1},
        {"a fold again", [&] { mask->setRotation(0); fold(200, 180); }, 1},
        {"fold swept far", [&] { fold(90, 60); }, 0.6},
        {"fold moved, page nudged", [&] { fold(94, 66); holder->setY(0.5); }, 1},
    };
    for (const Step& s : steps) {
        s.change();
        frame(s.what);
        EXPECT_LE(drawnShare(), s.mostShare) << s.what;
    }
}

// A curl as the reader draws one, with masks kept and drawn again each frame: the fold sweeps
// from the page's edge to the spine; what changes is the flap, the band the fold crossed and the
// shadows, never the whole stage.
TEST_F(OutlineRegionTest, AFoldSweepingAcrossDrawsOnlyWhatItChanges) {
    SceneMaker make(17);
    const double spine = kWide / 2.0, pageWidth = kWide / 2.0;
    auto left = page(make, pageWidth, kTall);
    auto next = page(make, pageWidth, kTall);
    next->setX(spine);
    auto underShadow = gradientShadow(30, kTall * 1.3);
    next->addChild(underShadow);
    auto front = page(make, pageWidth, kTall);
    front->setX(spine);
    auto flap = page(make, pageWidth, kTall);
    auto foldShadow = gradientShadow(24, kTall * 1.3);
    foldShadow->setAlpha(0.5);
    for (const auto& o : std::vector<std::shared_ptr<DisplayObject>>{left, next, front, flap, foldShadow}) stage->addChild(o);
    auto nextMask = std::make_shared<Shape>(), frontMask = std::make_shared<Shape>(),
         flapMask = std::make_shared<Shape>();
    for (const auto& m : {nextMask, frontMask, flapMask}) stage->addChild(m);
    next->setMask(nextMask);
    front->setMask(frontMask);
    flap->setMask(flapMask);
    double most = 0;
    for (int f = 0; f <= 40 && !HasFailure(); ++f) {
        const double top = kWide - 4 - f * (pageWidth - 40) / 40, slant = 6 + f * 0.8;
        const Point a{top, -10}, b{top - slant, kTall + 10};
        // Beyond the fold, and its mirror across the fold: where the flap lies.
        const double length = Point::distance(a, b);
        const Point d{(b.x - a.x) / length, (b.y - a.y) / length};
        auto mirror = [&](Point p) {
            const double t = (p.x - a.x) * d.x + (p.y - a.y) * d.y;
            return Point{2 * (a.x + d.x * t) - p.x, 2 * (a.y + d.y * t) - p.y};
        };
        outline(*nextMask, {a, {kWide + 10, -10}, {kWide + 10, kTall + 10}, b});
        outline(*frontMask, {{spine, -10}, a, b, {spine, kTall + 10}});
        outline(*flapMask, {a, mirror({kWide + 10, -10}), mirror({kWide + 10, kTall + 10}), b});
        const double angle = std::atan2(slant, kTall + 20) * 180 / M_PI;
        const Point corner = mirror({kWide, 0});
        flap->setRotation(2 * angle);
        flap->setX(corner.x);
        flap->setY(corner.y);
        foldShadow->setRotation(angle);
        foldShadow->setX(top - 12);
        foldShadow->setY(-20);
        underShadow->setRotation(angle);
        underShadow->setX(top - spine);
        underShadow->setY(-20);
        frame("fold at " + std::to_string(top));
        if (f > 0) most = std::max(most, drawnShare());
    }
    EXPECT_LT(most, 0.6);
}

// ------------------------------------------------------------------ paper under a fading picture

// Paints the same as a Shape but shows the renderer no vector drawing, so nothing counts it opaque.
class UnrecognisedShape : public Shape {
public:
    const Graphics* vectorContent() const override { return nullptr; }
};

// A page arriving on the desk: the desk's grain, a shade across the page's place, and the page, whose
// paper lies under a picture that fades in.
struct ArrivingPage {
    std::shared_ptr<Sprite> page = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> layer = std::make_shared<Sprite>();

    template <class Paper>
    void build(Stage& stage) {
        SceneMaker make(11);
        auto grain = std::make_shared<BitmapData>(kW, kH, true);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) grain->setPixel32(x, y, uint32_t(make.pick(200)) << 24 | make.color());
        stage.addChild(std::make_shared<Bitmap>(grain));
        auto shade = make.rect(30, kH);
        shade->setX(20);
        shade->setAlpha(0.5);
        stage.addChild(shade);
        auto paper = std::make_shared<Paper>();
        paper->graphics().beginFill(0xFBFAF6);
        paper->graphics().drawRect(0, 0, 40, 50);
        page->addChild(paper);
        auto picture = make.bitmap();
        picture->setWidth(40);
        picture->setHeight(50);
        layer->addChild(picture);
        page->addChild(layer);
        stage.addChild(page);
    }
    void place(int f) {
        page->setX(6.2 + f * 0.37);
        page->setY(4.9 + f * 0.21);
        // In steps, so that a cached page keeps its surface between them.
        layer->setAlpha(0.1 + 0.3 * (f / 10));
    }
};

// The paper hides the desk and the shade under it; the frames come out as they do when nothing
// counts it opaque, whole or drawn in part, and when the page moves as a cached surface that shows
// it a fraction of a pixel off until it comes to rest.
TEST_F(IncrementalRenderTest, APaperUnderAFadingPictureDrawsAsWithoutItsCover) {
    struct Case {
        StageQuality quality;
        bool cached;
        const char* what;
    };
    for (const Case& c : {Case{StageQuality::High, false, "high"}, Case{StageQuality::Low, false, "low"},
                          Case{StageQuality::High, true, "high, cached"}}) {
        stage = Stage::create(kW, kH);
        auto plain = Stage::create(kW, kH);
        stage->setQuality(c.quality);
        plain->setQuality(c.quality);
        ArrivingPage scene, reference;
        scene.build<Shape>(*stage);
        reference.build<UnrecognisedShape>(*plain);
        scene.page->setCacheAsBitmap(c.cached);
        reference.page->setCacheAsBitmap(c.cached);
        Renderer plainRenderer;
        test::Surface plainTarget(kW, kH);
        for (int f = 0; f < 30 && !HasFailure(); ++f) {
            scene.place(f);
            reference.place(f);
            const std::string context = std::string(c.what) + " frame " + std::to_string(f);
            frame(context);
            plainRenderer.invalidate();
            plainRenderer.render(*plain, plainTarget.get());
            const Difference d = compare(scratch.get(), plainTarget.get());
            EXPECT_EQ(d.off, 0) << context;
            std::vector<Rectangle> covers;
            OpaqueCover::collect(*stage, stage->matrix(), covers);
            EXPECT_FALSE(covers.empty()) << context;  // the shortcut is taken
        }
    }
}

// ------------------------------------------------------------------ fallbacks

class IncrementalFallbackTest : public IncrementalRenderTest {
protected:
    std::shared_ptr<Shape> dot;
    void SetUp() override {
        SceneMaker make(3);
        stage->addChild(make.rect(kW, kH));
        dot = make.rect(4, 4);
        stage->addChild(dot);
        frame("start");
    }
    double drawnShare() const { return areaOf(incremental.lastDrawn()) / (kW * kH); }
};

TEST_F(IncrementalFallbackTest, ASmallMoveDrawsOnlyTheOldAndNewPlaces) {
    dot->setX(10);
    frame("moved");
    EXPECT_LT(drawnShare(), 0.1);
    for (const Rectangle& r : incremental.lastDrawn()) {
        EXPECT_LE(r.right(), 14 + 4);
        EXPECT_LE(r.bottom(), 4 + 4);
    }
}

// A mask that moves changes what a container shows, though nothing inside the container changed.
TEST_F(IncrementalFallbackTest, AMovedMaskRedrawsWhatItShowedAndShows) {
    SceneMaker make(5);
    auto holder = std::make_shared<Sprite>();
    holder->addChild(make.rect(60, 40));
    holder->addChild(make.bitmap());
    auto mask = make.rect(10, 10);
    stage->addChild(holder);
    stage->addChild(mask);
    holder->setMask(mask);
    frame("masked");
    for (const double x : {8.0, 20.5, 31.0}) {
        mask->setX(x);
        frame("mask at " + std::to_string(x));
        EXPECT_LT(drawnShare(), 0.2);
    }
    mask->setRotation(30);
    frame("mask turned");
}

// A container's own drawing, and a faded container that goes from one part (faded in its own
// paint) to two (faded as a group), change where none of its children changed.
TEST_F(IncrementalFallbackTest, AContainersOwnLookRedrawsItWhole) {
    SceneMaker make(9);
    auto holder = std::make_shared<Sprite>();
    holder->graphics().beginFill(0x336699);
    holder->graphics().drawRect(0, 0, 50, 30);
    holder->addChild(make.rect(10, 10));
    holder->setX(20.5);
    stage->addChild(holder);
    frame("container");
    // Each change below comes after a frame that changed only a child, as the record then knows
    // the container's children.
    auto nudge = [&] {
        holder->getChildAt(0)->setX(holder->getChildAt(0)->x() + 1);
        frame("a child moved");
    };
    nudge();
    holder->graphics().clear();
    holder->graphics().beginFill(0x993366);
    holder->graphics().drawRect(5, 5, 40, 40);
    frame("its own drawing changed");
    holder->graphics().clear();
    holder->setAlpha(0.5);
    frame("faded, one part");
    nudge();
    auto second = make.rect(6, 6);
    second->setX(30);
    holder->addChild(second);
    frame("faded, two parts");
}

TEST_F(IncrementalFallbackTest, AChangeThatShowsNothingDrawsNothing) {
    dot->setVisible(false);
    frame("hidden");
    dot->setX(30);  // moves while hidden
    frame("moved hidden");
    EXPECT_TRUE(incremental.lastDrawn().empty());
}

TEST_F(IncrementalFallbackTest, WhatCannotBeBoundedDrawsTheWholeTarget) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases{
        {"background",
         [this] {
             incremental.setBackgroundColor(0xFF102030);
             full.setBackgroundColor(0xFF102030);
         }},
        {"invalidate", [this] { incremental.invalidate(); }},
        {"quality", [this] { stage->setQuality(StageQuality::Low); }},
        {"most of the stage", [this] { stage->getChildAt(0)->setX(1); }},
    };
    for (const Case& c : cases) {
        c.change();
        frame(c.what);
        EXPECT_DOUBLE_EQ(drawnShare(), 1) << c.what;
        frame(std::string(c.what) + ", again");  // settles
    }
}

TEST_F(IncrementalFallbackTest, AnotherTargetIsDrawnWhole) {
    test::Surface other{kW, kH};
    dot->setX(20);
    incremental.render(*stage, other.get());
    EXPECT_DOUBLE_EQ(drawnShare(), 1);
    dot->setX(24);
    incremental.render(*stage, kept.get());
    EXPECT_DOUBLE_EQ(drawnShare(), 1);
}

// A cached surface moved by a fraction of a pixel is shown at a whole pixel; the frame at rest
// draws it exactly, everywhere.
TEST_F(IncrementalFallbackTest, TheFrameAtRestIsDrawnWhole) {
    dot->setFilters({std::make_shared<BlurFilter>()});
    frame("filtered");
    dot->setX(dot->x() + 0.4);
    frame("moved by a fraction");
    EXPECT_LT(drawnShare(), 0.2);
    frame("at rest");
    EXPECT_DOUBLE_EQ(drawnShare(), 1);
}

}  // namespace
}  // namespace rt
