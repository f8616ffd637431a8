/*
 * Lays thumbs out in rows inside a frame and lets them be filtered, resized, hovered and added.
 * start() makes a thumb and a cell for each item; layout() then has placeRows() compute targets,
 * move() bring the thumbs there and alignContainer() place their container. thumbs_ holds the
 * thumbs in order, window_ those a search matched while filtered_ is set, and cells_ the state of
 * a thumb by its address. Tween and pointer callbacks hold weak pointers, so they do nothing once
 * the matrix is gone.
 */
#include "library/Ostreva/Utils/ThumbMatrix.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "library/Func.h"
#include "library/Ostreva/Abstract/DynamicEvent.h"
#include "runtime/display/Bitmap.h"
#include "runtime/animation/Easing.h"
#include "runtime/values/Errors.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/animation/Tween.h"
#include "runtime/loading/Loader.h"

namespace ostreva {

namespace {

const rt::Easing kGlideEase(rt::Easing::Family::Quint, rt::Easing::Mode::Out);
const rt::Easing kHoverEase(rt::Easing::Family::Cubic, rt::Easing::Mode::Out);
const rt::Easing kShowEase(rt::Easing::Family::Quad, rt::Easing::Mode::Out);

// Raw format adds no indentation or line breaks. The result is the element's whole markup, and it
// becomes the thumb's content, the text search() looks through.
std::string xmlText(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

}  // namespace

std::shared_ptr<ThumbMatrix> ThumbMatrix::create(std::string thumbClass, std::shared_ptr<rt::DisplayObject> frame,
                                                 std::shared_ptr<rt::ClassDomain> domain) {
    // Made by hand: start() here is the matrix's own, and the clip's has to run all the same.
    auto matrix = std::make_shared<ThumbMatrix>(Key{}, std::move(thumbClass), std::move(frame), std::move(domain));
    matrix->MovieClip::start();
    return matrix;
}

ThumbMatrix::ThumbMatrix(Key, std::string thumbClass, std::shared_ptr<rt::DisplayObject> frame,
                         std::shared_ptr<rt::ClassDomain> domain)
    : thumbClassName_(std::move(thumbClass)),
      thumbClass_(lib::Func::getClass(thumbClassName_, domain)),
      frame_(std::move(frame)),
      params_(rt::Value::object()),
      thumbContainer_(std::make_shared<rt::Sprite>()) {
    if (!frame_) throw rt::ArgumentError("ThumbMatrix: no frame");
    makeThumb();  // a class that cannot serve fails here rather than at the first start()
    // spacing and edgePadding get their defaults here too, so they hold numbers even before
    // start() supplies parameters.
    normalise(params_);
}

// ---------------------------------------------------------------- thumbs

ThumbMatrix::Thumb ThumbMatrix::makeThumb() const {
    const std::string failure = "ThumbMatrix: no thumb can be made of the class \"" + thumbClassName_ + "\"";
    std::shared_ptr<rt::DisplayObject> made;
    try {
        // An empty factory leaves `made` null and so ends in the same error as a class whose
        // object is no container.
        if (thumbClass_) made = thumbClass_();
    } catch (const std::exception& e) {
        throw std::runtime_error(failure + ": " + e.what());
    }
    auto thumb = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(made);
    if (!thumb) throw std::runtime_error(failure);
    return thumb;
}

ThumbMatrix::Thumb ThumbMatrix::addCell(rt::Value item) {
    // Made before anything is recorded, so a throw leaves the lists and the cells as they were.
    Thumb thumb = makeThumb();
    // The id is the thumb's index at the time it is added; kill() does not renumber the others.
    thumb->setField("id", thumbs_.size());
    thumb->setField("content", std::move(item));
    // Assigning a fresh Cell matters because kill() and clear() leave their entries behind, and a
    // new thumb may get the address of a destroyed one.
    Cell& cell = cells_[thumb.get()] = Cell{};
    cell.thumb = thumb;
    thumbContainer_->addChild(thumb);
    thumbs_.push_back(thumb);
    // While a search is active a new thumb joins the window without being matched against the
    // text, so that it is laid out at once.
    if (filtered_) window_.push_back(thumb);
    return thumb;
}

void ThumbMatrix::hookPointer(const Thumb& thumb) {
    static constexpr std::pair<const char*, const char*> kForwarded[] = {
        {rt::MouseEvent::MOUSE_OVER, THUMB_OVER},
        {rt::MouseEvent::MOUSE_OUT, THUMB_OUT},
        {rt::MouseEvent::MOUSE_DOWN, THUMB_DOWN},
        {rt::MouseEvent::CLICK, THUMB_CLICKED},
    };
    // The listener keeps weak pointers to the matrix and the thumb, so that hooking a thumb does
    // not keep either alive.
    for (auto [from, to] : kForwarded)
        thumbListeners_.add(thumb, from, [weak = weakSelf(), weakThumb = std::weak_ptr(thumb), type = to](rt::Event&) {
            auto self = weak.lock();
            auto t = weakThumb.lock();
            if (self && t) self->dispatchThumb(type, t);
        });
}

ThumbMatrix::Cell& ThumbMatrix::cellOf(const rt::DisplayObject& thumb) {
    auto it = cells_.find(&thumb);
    // The address alone proves nothing, since an entry can outlive its thumb and the address be
    // used again. The weak pointer must still lead to this very object.
    if (it == cells_.end() || it->second.thumb.lock().get() != &thumb)
        throw rt::ArgumentError("ThumbMatrix: not a thumb of this matrix");
    return it->second;
}

void ThumbMatrix::dispatchThumb(const char* type, const Thumb& thumb) {
    dispatchEvent(DynamicEvent(type, std::static_pointer_cast<rt::DisplayObject>(thumb)));
}

void ThumbMatrix::dispatchRendering() { dispatchEvent(DynamicEvent(RENDERING, count_)); }

// ---------------------------------------------------------------- sizes

const rt::DisplayObject* ThumbMatrix::sizeRef(const rt::DisplayObject& thumb) const {
    const rt::Value name = params_.get("sizeRef");
    auto* container = dynamic_cast<const rt::DisplayObjectContainer*>(&thumb);
    // Null tells the callers to measure the thumb itself; a name that matches no child has the
    // same result.
    if (name.isNullish() || !container) return nullptr;
    return container->getChildByName(name.toString()).get();
}

double ThumbMatrix::thumbWidth(const rt::DisplayObject& thumb) const {
    const rt::DisplayObject* ref = sizeRef(thumb);
    // The child's width is in the thumb's coordinates, so the thumb's scale has to be applied: a
    // child 80 wide in a thumb scaled 1.5 counts as 120.
    return ref ? ref->width() * thumb.scaleX() : thumb.width();
}

double ThumbMatrix::thumbHeight(const rt::DisplayObject& thumb) const {
    const rt::DisplayObject* ref = sizeRef(thumb);
    return ref ? ref->height() * thumb.scaleY() : thumb.height();
}

// Without a sizeRef child, the thumb's own bounds: so a thumb that is already scaled still gets
// the size asked for.
double ThumbMatrix::unscaledWidth(const rt::DisplayObject& thumb) const {
    const rt::DisplayObject* ref = sizeRef(thumb);
    return ref ? ref->width() : thumb.getBounds(&thumb).width;
}

double ThumbMatrix::unscaledHeight(const rt::DisplayObject& thumb) const {
    const rt::DisplayObject* ref = sizeRef(thumb);
    return ref ? ref->height() : thumb.getBounds(&thumb).height;
}

// ---------------------------------------------------------------- start

void ThumbMatrix::normalise(const rt::Value& params) {
    // Any value that converts to false counts as unset, so a spacing of 0 is replaced by the
    // default as well.
    if (!params.get("spacing").toBoolean()) params.set("spacing", kDefaultSpacing);
    if (!params.get("edgePadding").toBoolean()) params.set("edgePadding", kDefaultEdgePadding);
}

void ThumbMatrix::start(const pugi::xml_node& element, rt::Value params) {
    rt::ValueArray items;
    for (const pugi::xml_node& child : element.children())
        if (child.type() == pugi::node_element) items.emplace_back(xmlText(child));
    start(rt::Value(std::move(items)), std::move(params));
}

void ThumbMatrix::start(const rt::Value& items, rt::Value params) {
    const auto list = items.arrayRef();
    // Thrown before any state changes, so a failed call leaves the matrix as it was.
    if (!list) throw rt::ArgumentError("ThumbMatrix.start: the items are no list");
    started_ = true;
    params_ = params.isObject() ? std::move(params) : rt::Value::object();
    normalise(params_);
    rtl_ = params_.get("rtl").toBoolean();
    params_.get("log").call({"contentLength " + std::to_string(list->size())});
    addChild(thumbContainer_);
    // Thumbs from an earlier start() stay in thumbs_ and the new ones are appended. `made` holds
    // only the new ones, so that the older ones are not hooked a second time below.
    std::vector<Thumb> made;
    for (const rt::Value& item : *list) made.push_back(addCell(item));
    // An earlier search is dropped before the layout so that it covers the full list.
    filtered_ = false;
    window_.clear();
    layout(true, false);
    // Hooked last: pointer events are forwarded only after the thumbs have been announced and
    // placed.
    for (const Thumb& thumb : made) hookPointer(thumb);
}

// ---------------------------------------------------------------- layout

void ThumbMatrix::updateSize() {
    // With no thumbs nothing is dispatched, whereas layout() reports an empty window by a
    // RENDERING event with count 0.
    if (!thumbs_.empty()) layout(false);
}

void ThumbMatrix::layout(bool firstTime, bool animate) {
    const std::vector<Thumb> list = window();  // a copy: listeners of the events may change the window
    count_ = 0;
    if (list.empty()) {
        dispatchRendering();
        return;
    }
    placeRows(list, firstTime);
    // Set before the moves, because the RENDERING events they dispatch carry this count.
    count_ = list.size();
    for (const Thumb& thumb : list) {
        Cell& cell = cellOf(*thumb);
        // A thumb whose target is unchanged is left alone, so a glide already heading there runs
        // on.
        if (!cell.noChange) move(thumb, cell, !firstTime && animate);
    }
    alignContainer();
}

// Fills rows from the start edge and stores a target for each thumb without moving it. With a
// frame 300 wide, edgePadding 10, spacing 10 and thumbs of 90 x 60, the limit is 290. Two thumbs
// land at x 0 and 100. The third, tried at 200, brings x to 300, so y grows to 70 and the thumb is
// placed again at x 0.
void ThumbMatrix::placeRows(const std::vector<Thumb>& list, bool firstTime) {
    const double dir = direction(), spacing = number("spacing");
    const bool oneRow = params_.get("oneRow").toBoolean();
    double y = 0;
    size_t i = 0;
    while (i < list.size()) {
        double x = 0;
        for (bool rowStart = true; i < list.size(); rowStart = false) {
            const Thumb& thumb = list[i];
            Cell& cell = cellOf(*thumb);
            // Right to left, x runs downwards from 0 and marks the thumb's right edge, so its
            // width is taken off: thumbs 90 wide with spacing 10 land at -90 and -190.
            const double togoX = x - (rtl_ ? thumbWidth(*thumb) : 0);
            // A target not set yet equals no number, so a new thumb always counts as changed.
            cell.noChange = cell.togoX == togoX && cell.togoY == y;
            cell.togoX = togoX;
            cell.togoY = y;
            if (firstTime) dispatchThumb(THUMB_DISPLAYED, thumb);  // a listener may resize the thumb here
            x += (thumbWidth(*thumb) + spacing) * dir;
            ++i;
            // Multiplying by the direction turns x into a positive distance for both reading
            // directions. That distance includes the spacing after the thumb. With oneRow the row
            // never ends before the list does.
            if (oneRow || x * dir <= frame_->width() - number("edgePadding")) continue;
            // The row step is the height of the thumb that went over the limit, not that of the
            // tallest one in the row.
            y += thumbHeight(*thumb) + spacing;
            // The row is full: the thumb starts the next one, unless it alone is wider than a
            // row, which then is its own.
            if (!rowStart) {
                // Stepping back makes the outer loop visit this thumb again, as the first of the
                // next row. There rowStart is true, so the index is not stepped back twice and the
                // loop always advances. On a first layout the second visit announces the thumb
                // again.
                cell.noChange = false;
                --i;
            }
            break;
        }
    }
}

void ThumbMatrix::move(const Thumb& thumb, Cell& cell, bool glide) {
    const double x = *cell.togoX, y = *cell.togoY;
    // A glide needs a distance above kJumpDistance on at least one axis; smaller corrections are
    // made at once.
    if (glide && (std::abs(thumb->x() - x) > kJumpDistance || std::abs(thumb->y() - y) > kJumpDistance)) {
        // The cell keeps the tween so that a later direct placement can stop it. While it runs,
        // its updates dispatch RENDERING.
        cell.tween = rt::Tween::to(thumb, kGlideSeconds,
                                   {.values = {{"x", x}, {"y", y}},
                                    .ease = kGlideEase,
                                    .onUpdate = [weak = weakSelf()] {
                                        if (auto self = weak.lock()) self->dispatchRendering();
                                    }});
        return;
    }
    // A glide still under way would pull the thumb back towards its former target.
    if (auto tween = cell.tween.lock()) tween->kill();
    thumb->setX(x);
    thumb->setY(y);
    dispatchRendering();
}

void ThumbMatrix::alignContainer() {
    const double dir = direction(), edgePadding = number("edgePadding");
    // Centring goes by the first thumb's height alone, not by the height of the rows together.
    // layout() has returned already when there is nothing to place.
    double y = params_.get("vCenter").toBoolean() ? (frame_->height() - thumbHeight(*thumbs_.front())) / 2
                                                  : edgePadding;
    if (const rt::Value offset = params_.get("vOffset"); !offset.isNullish()) y += offset.toNumber();
    const double width = thumbContainer_->width();
    double x = edgePadding;
    // In a frame 300 wide with thumbs 200 wide in total, centring puts the container at 50 left to
    // right. Right to left it is (300 + 200) / 2 = 250, from where the thumbs reach back to 50.
    if (align() == "center")
        x = (frame_->width() - dir * width) / 2;
    else if (rtl_)
        x = width + edgePadding;  // the thumbs lie at negative x
    // Rounded so that the container stands on whole pixels.
    thumbContainer_->setX(rt::roundHalfUp(x));
    thumbContainer_->setY(rt::roundHalfUp(y));
}

std::optional<std::string> ThumbMatrix::align() const {
    const rt::Value value = params_.get("align");
    if (value.isNullish()) return std::nullopt;
    return value.toString();
}

void ThumbMatrix::setAlign(std::string_view align) {
    // Anything other than "center" is stored as "left"; right to left, that still aligns by the
    // negative positions.
    params_.set("align", align == "center" ? "center" : "left");
    layout(false);
}

// ---------------------------------------------------------------- sizing and hover

void ThumbMatrix::setThumbSize(const std::shared_ptr<rt::DisplayObject>& thumb, double w, double h, bool keepCentre) {
    // A hovered thumb sits in its wrapper rather than in the container, so it is refused here too.
    if (!thumb || thumb->parent() != thumbContainer_)
        throw rt::ArgumentError("ThumbMatrix.setThumbSize: the thumb is not in the thumb container");
    const double oldWidth = thumbWidth(*thumb);
    // Dividing by the unscaled size makes w an absolute width: a thumb 80 wide unscaled gets scale
    // 1.5 for w = 120, whatever scale it had. An axis without extent keeps its scale, which avoids
    // a division by zero.
    if (const double unscaled = unscaledWidth(*thumb); unscaled > 0) thumb->setScaleX(w / unscaled);
    if (const double unscaled = unscaledHeight(*thumb); unscaled > 0) thumb->setScaleY(h / unscaled);
    thumb->setY((frame_->height() - thumbHeight(*thumb)) / 2);
    // Brought to the front so that an enlarged thumb covers its neighbours. The order of the
    // layout comes from thumbs_ and is not affected.
    thumbContainer_->setChildIndex(thumb, thumbContainer_->numChildren() - 1);
    // Growing from 80 to 120 moves x by -20, so the centre stays where it was.
    if (keepCentre) thumb->setX(thumb->x() + (oldWidth - thumbWidth(*thumb)) / 2);
}

void ThumbMatrix::scaleThumb(const std::shared_ptr<rt::DisplayObject>& thumb, double w, double h, bool keepCentre) {
    setThumbSize(thumb, w, h, keepCentre);
    // The new width shifts the targets of the thumbs after it. If this thumb's own target is
    // unchanged, the layout leaves it where setThumbSize() put it.
    updateSize();
}

void ThumbMatrix::thumbHover(const std::shared_ptr<rt::DisplayObject>& object, double w, double h) {
    Cell& cell = cellOf(*object);
    auto thumb = std::static_pointer_cast<rt::DisplayObjectContainer>(object);
    // An earlier hover is undone first, so that the position and index saved below are those in
    // the container and not in the old wrapper.
    if (cell.wrapper) unwrap(thumb, cell, false);
    cell.init = {thumb->x(), thumb->y()};
    cell.initIndex = thumbContainer_->getChildIndex(*thumb);
    const double width = thumbWidth(*thumb), height = thumbHeight(*thumb);
    // The wrapper's origin lies at the thumb's centre, so scaling it grows the thumb evenly to
    // both sides. A thumb at x 100 and 80 wide gets a wrapper at 140 and stands at -40 in it; at
    // scale 1.5 it spans 80 to 200.
    cell.wrapper = std::make_shared<rt::Sprite>();
    cell.wrapper->setX(thumb->x() + width / 2);
    cell.wrapper->setY(thumb->y() + height / 2);
    cell.wrapper->addChild(thumb);
    thumb->setX(-width / 2);
    thumb->setY(-height / 2);
    // Added as the last child, so the hovered thumb is drawn above the others.
    thumbContainer_->addChild(cell.wrapper);
    rt::Tween::to(cell.wrapper, kHoverSeconds,
                  {.values = {{"scaleX", w / width}, {"scaleY", h / height}}, .ease = kHoverEase});
}

void ThumbMatrix::undoHover(const std::shared_ptr<rt::DisplayObject>& object) {
    Cell& cell = cellOf(*object);
    if (!cell.wrapper) return;
    auto thumb = std::static_pointer_cast<rt::DisplayObjectContainer>(object);
    // The thumb stays in the wrapper until it has shrunk back; finishUndo() then returns it to the
    // container.
    rt::Tween::to(cell.wrapper, kHoverSeconds,
                  {.values = {{"scaleX", 1}, {"scaleY", 1}},
                   .ease = kHoverEase,
                   .onComplete = [weak = weakSelf(), weakThumb = std::weak_ptr(thumb),
                                  weakWrapper = std::weak_ptr(cell.wrapper)] {
                       auto self = weak.lock();
                       auto t = weakThumb.lock();
                       auto wrapper = weakWrapper.lock();
                       if (self && t && wrapper) self->finishUndo(t, wrapper);
                   }});
}

void ThumbMatrix::finishUndo(const Thumb& thumb, const std::shared_ptr<rt::Sprite>& wrapper) {
    auto it = cells_.find(thumb.get());
    // A newer hover took the thumb into a wrapper of its own meanwhile: that one stays.
    if (it != cells_.end() && it->second.wrapper == wrapper) unwrap(thumb, it->second, true);
}

void ThumbMatrix::unwrap(const Thumb& thumb, Cell& cell, bool toInitIndex) {
    // The cell gives up the wrapper at once, while the local pointer keeps it alive for the steps
    // below.
    auto wrapper = std::exchange(cell.wrapper, nullptr);
    rt::Tween::killTweensOf(wrapper.get());
    // Removed before the children are counted, so that n covers only the others.
    if (wrapper->parent() == thumbContainer_) thumbContainer_->removeChild(wrapper);
    const int n = thumbContainer_->numChildren();
    // The saved index is clamped because children may have gone since the hover. Without it the
    // thumb goes beneath the two front-most others: with n = 4 it is inserted at 2.
    thumbContainer_->addChildAt(thumb, toInitIndex ? std::clamp(cell.initIndex, 0, n) : std::max(n - 2, 0));
    thumb->setX(cell.init.x);
    thumb->setY(cell.init.y);
}

double ThumbMatrix::getThumbPos(size_t i) const {
    if (i >= thumbs_.size()) throw rt::RangeError("ThumbMatrix.getThumbPos: no thumb " + std::to_string(i));
    const Thumb& thumb = thumbs_[i];
    auto it = cells_.find(thumb.get());
    // Inside a wrapper the thumb's x is relative to the wrapper, so the wrapper's x stands in for
    // it.
    const bool wrapped = it != cells_.end() && it->second.wrapper && thumb->parent() == it->second.wrapper;
    return (wrapped ? it->second.wrapper->x() : thumb->x()) + thumbContainer_->x();
}

// ---------------------------------------------------------------- dropping thumbs

void ThumbMatrix::killAll() {
    // The tweens have to be stopped first, since the cells are what leads to the wrappers.
    for (auto& [key, cell] : cells_) {
        if (auto thumb = cell.thumb.lock()) rt::Tween::killTweensOf(thumb.get());
        if (cell.wrapper) rt::Tween::killTweensOf(cell.wrapper.get());
    }
    cells_.clear();
    thumbListeners_.clear();
    thumbs_.clear();
    window_.clear();
    filtered_ = false;
    thumbContainer_->removeChildren();
    lib::Func::removeMoviefExists(thumbContainer_);
    // A new container lets start() build again from nothing.
    thumbContainer_ = std::make_shared<rt::Sprite>();
}

// Forgets the thumbs but leaves them in the container, and their cells in place. Where the first
// child of a thumb's "image" is a loader holding a bitmap, the bitmap's pixels are freed. A thumb
// added afterwards gets id 0 and the first slot.
void ThumbMatrix::clear() {
    for (const Thumb& thumb : thumbs_) {
        auto image = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(thumb->getChildByName("image"));
        auto loader = image && image->numChildren() > 0
                          ? std::dynamic_pointer_cast<rt::Loader>(image->getChildAt(0))
                          : nullptr;
        if (loader) lib::Func::disposeIfExists(std::dynamic_pointer_cast<rt::Bitmap>(loader->content()));
    }
    thumbListeners_.clear();  // a forgotten thumb that stays on screen reports nothing more
    thumbs_.clear();
    window_.clear();
    filtered_ = false;
}

// ---------------------------------------------------------------- filtering and adding

void ThumbMatrix::setShown(const Thumb& thumb, bool shown) {
    Cell& cell = cellOf(*thumb);
    // A hidden thumb comes back at the scale it had, which a sized thumb needs.
    if (!shown && !cell.shownScale) cell.shownScale = rt::Point{thumb->scaleX(), thumb->scaleY()};
    const rt::Point scale = shown ? cell.shownScale.value_or(rt::Point{thumb->scaleX(), thumb->scaleY()})
                                  : rt::Point{0, 0};
    if (shown) cell.shownScale.reset();
    rt::Tween::to(thumb, kShowSeconds,
                  {.values = {{"scaleX", scale.x}, {"scaleY", scale.y}},
                   .ease = kShowEase,
                   .onUpdate = [weak = weakSelf()] {
                       // Laying out at each step lets the neighbours follow as the thumb's width
                       // changes.
                       if (auto self = weak.lock()) self->layout(false);
                   }});
}

void ThumbMatrix::search(std::string_view text) {
    // An empty text ends the filter and shows the thumbs again.
    filtered_ = !text.empty();
    window_.clear();
    for (const Thumb& thumb : thumbs_) {
        // A case-sensitive search for the text anywhere in the content. Thumbs without a hit leave
        // the window, so the layout no longer places them and they shrink where they stand.
        const bool hit = !filtered_ || thumb->field("content").toString().find(text) != std::string::npos;
        if (hit && filtered_) window_.push_back(thumb);
        setShown(thumb, hit);
    }
}

void ThumbMatrix::kill(const std::shared_ptr<rt::DisplayObject>& object) {
    auto thumb = std::static_pointer_cast<rt::DisplayObjectContainer>(object);
    // Throws for a thumb that is not this matrix's, before the lists are touched. The thumb
    // shrinks to 0 but remains a child of the container.
    setShown(thumb, false);
    std::erase(thumbs_, thumb);
    std::erase(window_, thumb);
}

double ThumbMatrix::getLatestSlot(bool wantY) const {
    const std::vector<Thumb>& list = window();
    if (list.empty()) return 0;
    const rt::DisplayObject& last = *list.back();
    const double spacing = number("spacing"), width = thumbWidth(last);
    // Starts from where the last thumb stands now, not from its target. With a limit of 290, a
    // last thumb at 200, 90 x 60 with spacing 10, gives x 300 and a reach of 390, so the slot
    // becomes x 0 and y 70 lower.
    double x = last.x() + direction() * (width + spacing);
    double y = last.y();
    // The slot's far edge from the row's start; a thumb of the last one's width is assumed.
    const double reach = rtl_ ? -x : x + width;
    if (reach > frame_->width() - number("edgePadding")) {
        x = rtl_ ? -width : 0;
        y += thumbHeight(last) + spacing;
    }
    return wantY ? y : x;
}

void ThumbMatrix::addThumb(rt::Value item) {
    // Both coordinates are read before addCell(), which makes the new thumb the last one.
    const double x = rt::roundHalfUp(getLatestSlot(false)), y = rt::roundHalfUp(getLatestSlot(true));
    Thumb thumb = addCell(std::move(item));
    Cell& cell = cellOf(*thumb);
    thumb->setX(x);
    thumb->setY(y);
    // Storing the target lets a later layout that arrives at the same place leave the thumb alone.
    cell.togoX = x;
    cell.togoY = y;
    dispatchThumb(THUMB_DISPLAYED, thumb);
    params_.get("log").call({rt::Value::numberToString(x) + "  " +
                             rt::Value::numberToString(frame_->width() - number("edgePadding"))});
    // Only a thumb near the top, as in the first row, triggers a layout, which also places the
    // container anew; it runs without glides.
    if (y <= number("edgePadding")) layout(false, false);
    hookPointer(thumb);
    dispatchRendering();
}

}  // namespace ostreva
