/*
 * Holds what places and shapes one node of the display tree, and answers geometry and hit
 * questions from it. Setters store a value and then report a change of content, children or
 * placement, which stamps a fresh version on the objects whose picture depends on it, up through
 * the parents and across to the owners of a mask. The matrix is the truth for drawing, while
 * scales, skews and rotation are kept beside it so that single components can be set. Masks are
 * held strongly by their owners, and owners weakly by their masks.
 */
#include "runtime/display/DisplayObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/events/Event.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Stage.h"
#include "runtime/filters/BitmapFilter.h"

namespace rt {

namespace {

// One counter serves all objects, so a number drawn for a change has not been seen on any object
// before; the upward walk relies on that to know where it has been.
uint64_t nextRenderVersion = 1;

// The result lies in [-180, 180]. fmod keeps the sign, so 270 becomes -90, -270 becomes 90 and 540
// becomes 180.
double normaliseDegrees(double deg) {
    double r = std::fmod(deg, 360.0);
    if (r > 180) r -= 360;
    if (r < -180) r += 360;
    return r;
}

constexpr double kRadPerDeg = std::numbers::pi / 180.0;

bool isFrameEvent(std::string_view type) { return type == Event::ENTER_FRAME || type == Event::EXIT_FRAME; }

}  // namespace

DisplayObject::DisplayObject() : renderVersion_(nextRenderVersion++), lookVersion_(renderVersion_) {}

DisplayObject::~DisplayObject() {
    if (mask_) {
        // This object no longer masks: the mask is drawn and hit again if nothing else uses it.
        std::erase_if(mask_->maskOwners_, [](const std::weak_ptr<DisplayObject>& w) { return w.expired(); });
        mask_->contentChanged();
    }
    // The scheduler is given a raw pointer, so it must forget this object before the memory goes.
    if (hasEventListener(Event::ENTER_FRAME) || hasEventListener(Event::EXIT_FRAME))
        Scheduler::instance().unwatchFrameEvents(this);
}

// One watch covers both frame events. It starts with the first listener of either type and ends
// with the last: adding EXIT_FRAME while ENTER_FRAME is heard changes nothing, and so does
// removing just one of them.
void DisplayObject::listenersChanged(std::string_view type, bool hasAny) {
    if (!isFrameEvent(type)) return;
    bool other = hasEventListener(type == Event::ENTER_FRAME ? Event::EXIT_FRAME : Event::ENTER_FRAME);
    if (other) return;  // still watched for the other frame event
    if (hasAny)
        Scheduler::instance().watchFrameEvents(this);
    else
        Scheduler::instance().unwatchFrameEvents(this);
}

// The topmost ancestor is the stage or there is none: a detached subtree ends at some other object
// and gives nullptr. A stage asked for its stage returns itself.
std::shared_ptr<Stage> DisplayObject::stage() const {
    const DisplayObject* top = this;
    while (auto p = top->parent_.lock()) top = p.get();
    auto* s = dynamic_cast<const Stage*>(top);
    if (!s) return nullptr;
    return std::static_pointer_cast<Stage>(const_cast<Stage*>(s)->sharedDispatcher());
}

// The answer is the highest object below the stage, or the top of the tree when detached. An
// object without a parent is its own root.
std::shared_ptr<DisplayObject> DisplayObject::root() {
    std::shared_ptr<DisplayObject> current = sharedObject();
    for (auto p = parent(); p; p = p->parent()) {
        if (dynamic_cast<Stage*>(p.get())) break;
        current = p;
    }
    return current;
}

EventDispatcher* DisplayObject::eventParent() const { return parent_.lock().get(); }

void DisplayObject::setParent(const std::shared_ptr<DisplayObjectContainer>& p) { parent_ = p; }

// ---------------------------------------------------------------- versions

// An object already at `v` was reached earlier in this walk, and its ancestors are done or next on
// the way up: stopping there is safe, and ends the loop of a mask that holds its own owner.
void DisplayObject::bumpVersionUpwards(uint64_t v) {
    for (DisplayObject* o = this; o && o->renderVersion_ != v; o = o->parent_.lock().get()) {
        o->renderVersion_ = v;
        o->bumpMaskOwners(v);
    }
}

// An owner's picture depends on its mask, so it and its ancestors are stamped with the same
// number. Owners that have died are skipped.
void DisplayObject::bumpMaskOwners(uint64_t v) {
    for (const auto& owner : maskOwners_)
        if (auto m = owner.lock()) m->bumpVersionUpwards(v);
}

// Only this kind of change moves lookVersion_; a change among the children or in placement leaves
// it alone.
void DisplayObject::contentChanged() {
    lookVersion_ = nextRenderVersion++;
    bumpVersionUpwards(lookVersion_);
}

void DisplayObject::childrenChanged() { bumpVersionUpwards(nextRenderVersion++); }

// The object's own versions stay, because moving or fading it does not alter what it draws in its
// own space. What contains it or is masked by it does look different. Both walks share one number,
// so the second stops at once where the first has already passed, as with a mask and owner under
// one parent.
void DisplayObject::placementChanged() {
    uint64_t v = nextRenderVersion++;
    bumpMaskOwners(v);
    if (auto p = parent_.lock()) p->bumpVersionUpwards(v);
}

// ---------------------------------------------------------------- transform

void DisplayObject::updateMatrixFromComponents() {
    // skewY_ turns the local x axis and skewX_ the local y axis; equal skews are a plain rotation.
    // With scaleX 2 and both skews at 90 degrees, a is 0 and b is 2, up to rounding. The offsets
    // tx and ty are left alone.
    matrix_.a = scaleX_ * std::cos(skewY_);
    matrix_.b = scaleX_ * std::sin(skewY_);
    matrix_.c = -scaleY_ * std::sin(skewX_);
    matrix_.d = scaleY_ * std::cos(skewX_);
    placementChanged();
}

void DisplayObject::setX(double v) {
    // A NaN or infinite offset would spread into every matrix joined with this one, so it is
    // dropped and the old value stays.
    if (!std::isfinite(v) || v == matrix_.tx) return;
    matrix_.tx = v;
    placementChanged();
}

void DisplayObject::setY(double v) {
    if (!std::isfinite(v) || v == matrix_.ty) return;
    matrix_.ty = v;
    placementChanged();
}

void DisplayObject::setScaleX(double v) {
    if (!std::isfinite(v)) return;
    scaleX_ = v;
    updateMatrixFromComponents();
}

void DisplayObject::setScaleY(double v) {
    if (!std::isfinite(v)) return;
    scaleY_ = v;
    updateMatrixFromComponents();
}

void DisplayObject::setRotation(double degrees) {
    if (!std::isfinite(degrees)) return;
    double target = normaliseDegrees(degrees);
    // Both skews turn by the same amount, so a shear set through a matrix survives. Going from 170
    // to 350 stores -10 and turns by -180 degrees.
    double delta = (target - rotation_) * kRadPerDeg;
    skewX_ += delta;
    skewY_ += delta;
    rotation_ = target;
    updateMatrixFromComponents();
}

void DisplayObject::setMatrix(const Matrix& m) {
    if (!std::isfinite(m.a) || !std::isfinite(m.b) || !std::isfinite(m.c) || !std::isfinite(m.d) ||
        !std::isfinite(m.tx) || !std::isfinite(m.ty))
        return;
    matrix_ = m;
    // Scales recovered from a matrix are never negative; a mirror shows up in the skews instead.
    // For a = -1 and d = 1, scaleX_ is 1 and the rotation reads 180, while rebuilding from these
    // parts gives the same matrix again.
    scaleX_ = std::hypot(m.a, m.b);
    scaleY_ = std::hypot(m.c, m.d);
    skewY_ = std::atan2(m.b, m.a);
    skewX_ = std::atan2(-m.c, m.d);
    rotation_ = normaliseDegrees(skewY_ / kRadPerDeg);
    placementChanged();
}

Matrix DisplayObject::concatenatedMatrix() const {
    Matrix m = matrix_;
    // The own matrix applies first and the outermost ancestor's last; concat is not commutative,
    // so the order matters.
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) m = m.concat(p->matrix_);
    return m;
}

// The size is that of the box in the parent's space, so rotation changes it, and a mask does not
// reduce it.
double DisplayObject::width() const { return unmaskedBoundsIn(matrix_).width; }
double DisplayObject::height() const { return unmaskedBoundsIn(matrix_).height; }

void DisplayObject::setWidth(double v) { resizeAlong(true, v); }
void DisplayObject::setHeight(double v) { resizeAlong(false, v); }

void DisplayObject::resizeAlong(bool horizontal, double v) {
    Rectangle local = localBounds();
    if (!std::isfinite(v) || local.isEmpty()) return;
    // The local axis that lies most along the parent's axis is rescaled: after a quarter turn the
    // width comes from scaleY. `unit` is how much of the size that axis gives per unit of scale.
    double alongXAxis = std::abs(horizontal ? std::cos(skewY_) : std::sin(skewY_));
    double alongYAxis = std::abs(horizontal ? std::sin(skewX_) : std::cos(skewX_));
    bool alongX = alongXAxis > alongYAxis || (alongXAxis == alongYAxis && horizontal);
    double unit = alongX ? alongXAxis * local.width : alongYAxis * local.height;
    double scale = alongX ? scaleX_ : scaleY_;
    if (unit == 0) return;  // a collapsed transform: no scale of one axis reaches this size
    // The other axis keeps its part of the size; exact for one rectangle of content.
    double rest = (horizontal ? width() : height()) - unit * std::abs(scale);
    // A 100 x 20 content turned by 45 degrees is 84.85 wide: 70.71 from x and 14.14 from y. Asking
    // for 50 leaves 35.86 for x, a scale of about 0.507. A size below the other axis's part gives
    // scale 0, and copysign keeps a mirrored object mirrored.
    double sized = std::copysign(std::max(0.0, v - rest) / unit, scale);
    alongX ? setScaleX(sized) : setScaleY(sized);
}

// ---------------------------------------------------------------- appearance

void DisplayObject::setAlpha(double v) {
    // NaN is refused, but values outside 0 to 1 are stored as given.
    if (std::isnan(v) || v == alpha_) return;
    alpha_ = v;
    placementChanged();
}

void DisplayObject::setVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    placementChanged();
}

void DisplayObject::setColorTransform(const ColorTransform& ct) {
    if (ct == colorTransform_) return;
    colorTransform_ = ct;
    placementChanged();
}

// The first walk refuses the object itself and its ancestors, the second a chain of masks that
// leads back here: if A is masked by B, B cannot take A. This check keeps mask chains finite, and
// recursive bounds and hit tests depend on that.
bool DisplayObject::wouldLoopAsMask(const DisplayObject& m) const {
    for (const DisplayObject* o = this; o; o = o->parent_.lock().get())
        if (o == &m) return true;
    for (const DisplayObject* o = m.mask_.get(); o; o = o->mask_.get())
        if (o == this) return true;
    return false;
}

// A looping mask is refused silently and the old one stays. Setting the same mask again takes the
// owner entry out before adding it, so it is not doubled. The object must already be owned by a
// shared_ptr, since its mask keeps a weak reference to it.
void DisplayObject::setMask(std::shared_ptr<DisplayObject> m) {
    if (m && wouldLoopAsMask(*m)) return;
    if (mask_) {
        std::erase_if(mask_->maskOwners_, [this](const std::weak_ptr<DisplayObject>& w) {
            auto o = w.lock();
            return !o || o.get() == this;
        });
        // The former mask may now appear as an ordinary object, so its own surroundings need a new
        // picture too.
        mask_->contentChanged();
    }
    mask_ = std::move(m);
    if (mask_) {
        mask_->maskOwners_.push_back(std::static_pointer_cast<DisplayObject>(sharedDispatcher()));
        mask_->contentChanged();
    }
    contentChanged();
}

void DisplayObject::setFilters(std::vector<std::shared_ptr<BitmapFilter>> f) {
    // Filters are copied in, so later changes to the caller's filter objects need a new set.
    filters_.clear();
    for (const auto& filter : f)
        if (filter) filters_.push_back(filter->clone());
    contentChanged();
}

void DisplayObject::setCacheAsBitmap(bool v) {
    if (v == cacheAsBitmap_) return;
    cacheAsBitmap_ = v;
    if (!v) renderCache_.reset();
    placementChanged();
}

// ---------------------------------------------------------------- geometry

Rectangle DisplayObject::getBounds(const DisplayObject* targetSpace) const {
    if (!targetSpace || targetSpace == this) return localBounds();
    return unmaskedBoundsIn(concatenatedMatrix().concat(targetSpace->concatenatedMatrix().inverted()));
}

Point DisplayObject::localToGlobal(const Point& p) const { return concatenatedMatrix().transformPoint(p); }

Point DisplayObject::globalToLocal(const Point& p) const {
    return concatenatedMatrix().inverted().transformPoint(p);
}

// mask_ must be set. The result takes points from the mask's space to this object's. With neither
// object having a parent, the mask's own matrix serves as its global one.
Matrix DisplayObject::maskToLocal() const {
    // A mask off the display list stands in for a sibling of the object it masks.
    Matrix maskToGlobal = mask_->matrix_;
    if (!mask_->parent_.expired())
        maskToGlobal = mask_->concatenatedMatrix();
    else if (auto p = parent_.lock())
        maskToGlobal = mask_->matrix_.concat(p->concatenatedMatrix());
    return maskToGlobal.concat(concatenatedMatrix().inverted());
}

Rectangle DisplayObject::boundsIn(const Matrix& m) const {
    Rectangle r = unmaskedBoundsIn(m);
    // The mask is measured in the same target space, and its own mask narrows it in turn through
    // the recursion.
    if (mask_) r = r.intersection(mask_->boundsIn(maskToLocal().concat(m)));
    return r;
}

std::optional<Point> DisplayObject::inverseTransform(const Matrix& m, const Point& p) {
    if (!m.isInvertible()) return std::nullopt;
    return m.inverted().transformPoint(p);
}

// The mask is tested by shape even when the owner is tested by box. A mask collapsed to no area
// admits no point.
bool DisplayObject::maskAdmits(const Point& local) const {
    if (!mask_) return true;
    auto inMask = inverseTransform(maskToLocal(), local);
    return inMask && mask_->hitTestLocal(*inMask, true);
}

bool DisplayObject::hitTestLocal(const Point& local, bool shapeFlag) const {
    if (!visible_ && !isMask()) return false;  // a mask shapes its owner whether shown or not
    if (!maskAdmits(local)) return false;
    return shapeFlag ? hitTestContent(local) : contentBounds().contains(local);
}

bool DisplayObject::hitTestPoint(double stageX, double stageY, bool shapeFlag) const {
    // hitTestLocal looks at this object's own flag alone, so hidden ancestors have to be ruled out
    // here.
    for (const DisplayObject* o = this; o; o = o->parent_.lock().get())
        if (!o->visible_) return false;
    auto local = inverseTransform(concatenatedMatrix(), {stageX, stageY});
    if (!local) return false;
    // The box test happens in local space, so the box turns with a rotated object.
    return shapeFlag ? hitTestLocal(*local, true) : boundsIn(Matrix()).contains(*local);
}

// Upright boxes in global space are compared, so two rotated objects can hit while their visible
// pixels stay apart.
bool DisplayObject::hitTestObject(const DisplayObject& other) const {
    return boundsIn(concatenatedMatrix()).intersects(other.boundsIn(other.concatenatedMatrix()));
}

double DisplayObject::mouseX() const {
    auto s = stage();
    return s ? globalToLocal(s->pointerPosition()).x : 0;
}

double DisplayObject::mouseY() const {
    auto s = stage();
    return s ? globalToLocal(s->pointerPosition()).y : 0;
}

// ---------------------------------------------------------------- fields and properties

Value DisplayObject::field(std::string_view key) const {
    auto it = fields_.find(key);
    return it == fields_.end() ? Value() : it->second;
}

void DisplayObject::setField(std::string_view key, Value v) {
    auto it = fields_.find(key);
    if (it == fields_.end())
        fields_.emplace(std::string(key), std::move(v));
    else
        it->second = std::move(v);
}

bool DisplayObject::hasField(std::string_view key) const { return fields_.find(key) != fields_.end(); }

void DisplayObject::deleteField(std::string_view key) {
    auto it = fields_.find(key);
    if (it != fields_.end()) fields_.erase(it);
}

// Built-in names win over a field of the same name. A field that holds something other than a
// number counts as absent.
std::optional<double> DisplayObject::numberProperty(std::string_view n) const {
    if (n == "x") return x();
    if (n == "y") return y();
    if (n == "scaleX") return scaleX();
    if (n == "scaleY") return scaleY();
    if (n == "rotation") return rotation();
    if (n == "alpha") return alpha();
    if (n == "width") return width();
    if (n == "height") return height();
    Value v = field(n);
    if (v.isNumber()) return v.toNumber();
    return std::nullopt;
}

// Fields are neither created nor changed in type here. True means that the name was recognised,
// not that the value was taken: a NaN for x is ignored and still returns true.
bool DisplayObject::setNumberProperty(std::string_view n, double v) {
    if (n == "x") setX(v);
    else if (n == "y") setY(v);
    else if (n == "scaleX") setScaleX(v);
    else if (n == "scaleY") setScaleY(v);
    else if (n == "rotation") setRotation(v);
    else if (n == "alpha") setAlpha(v);
    else if (n == "width") setWidth(v);
    else if (n == "height") setHeight(v);
    else if (hasField(n) && field(n).isNumber()) setField(n, v);
    else return false;
    return true;
}

// On removal this must run while the object is still attached, or stage() finds nothing and the
// focus stays. Focus is given up before the listeners hear of the removal.
void DisplayObject::propagateStage(bool added) {
    if (!added)
        if (auto s = stage(); s && s->focus().get() == this) s->setFocus(nullptr);
    dispatchEvent(Event(added ? Event::ADDED_TO_STAGE : Event::REMOVED_FROM_STAGE));
}

}  // namespace rt
