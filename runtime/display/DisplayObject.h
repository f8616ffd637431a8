#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/paint/ColorTransform.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/geometry/Matrix.h"
#include "runtime/values/PropertyTarget.h"
#include "runtime/geometry/Rectangle.h"
#include "runtime/values/Value.h"

typedef struct _cairo cairo_t;

namespace rt {

class DisplayObjectContainer;
class Stage;
class BitmapFilter;

// Base of everything on the display list. Held by shared_ptr; the parent link is weak.
class DisplayObject : public EventDispatcher, public PropertyTarget {
public:
    DisplayObject();
    ~DisplayObject() override;

    // --- identity and tree
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    std::shared_ptr<DisplayObjectContainer> parent() const { return parent_.lock(); }
    // The stage this object is on, or nullptr.
    std::shared_ptr<Stage> stage() const;
    // The topmost ancestor (the stage's child when on stage, else the outermost container).
    std::shared_ptr<DisplayObject> root();
    std::shared_ptr<DisplayObject> sharedObject() {
        return std::static_pointer_cast<DisplayObject>(sharedDispatcher());
    }
    EventDispatcher* eventParent() const override;

    // --- transform. Rotation is in degrees, normalised to [-180, 180].
    // Position, size and visibility are virtual, so that a wrapper that lays something out with
    // them (a native text input) hears every change, through whatever static type it is held.
    double x() const { return matrix_.tx; }
    double y() const { return matrix_.ty; }
    virtual void setX(double v);
    virtual void setY(double v);
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    void setScaleX(double v);
    void setScaleY(double v);
    double rotation() const { return rotation_; }
    void setRotation(double degrees);
    // The full matrix; setting it keeps shear, and scaleX reads back as sqrt(a*a + b*b).
    const Matrix& matrix() const { return matrix_; }
    void setMatrix(const Matrix& m);
    // The transform from this object's coordinates to the stage's (or the outermost container's).
    Matrix concatenatedMatrix() const;

    // Size of the bounds in the parent's coordinates. Setting rescales the local axis that lies most
    // along that parent axis (scaleY for width after a quarter turn), down to scale 0 when the other
    // axis alone is wider; empty bounds stay as they are.
    virtual double width() const;
    virtual double height() const;
    virtual void setWidth(double v);
    virtual void setHeight(double v);

    // --- appearance
    double alpha() const { return alpha_; }
    void setAlpha(double v);
    bool visible() const { return visible_; }
    virtual void setVisible(bool v);
    const ColorTransform& colorTransform() const { return colorTransform_; }
    void setColorTransform(const ColorTransform& ct);
    // A mask: only where the mask object draws does this object show (and take hits). The mask is
    // taken at its place on the display list, or when it is off the list as a sibling of this object.
    // This object itself, an ancestor, or a mask that this object already masks is ignored.
    std::shared_ptr<DisplayObject> mask() const { return mask_; }
    void setMask(std::shared_ptr<DisplayObject> m);
    bool isMask() const { return !maskOwners_.empty(); }
    const std::vector<std::shared_ptr<BitmapFilter>>& filters() const { return filters_; }
    void setFilters(std::vector<std::shared_ptr<BitmapFilter>> f);
    bool cacheAsBitmap() const { return cacheAsBitmap_ || !filters_.empty(); }
    void setCacheAsBitmap(bool v);

    // --- geometry
    // Bounds of this object and its children in the coordinates of `targetSpace` (nullptr: own).
    Rectangle getBounds(const DisplayObject* targetSpace) const;
    Point localToGlobal(const Point& p) const;
    Point globalToLocal(const Point& p) const;
    // Stage point hit test: against the bounds, or with `shapeFlag` against what is drawn.
    // Invisible objects (or ones in an invisible container) are never hit; alpha does not matter.
    // An object with a singular transform covers no point.
    bool hitTestPoint(double stageX, double stageY, bool shapeFlag = false) const;
    bool hitTestObject(const DisplayObject& other) const;
    // The pointer position in this object's coordinates (0, 0 off stage).
    double mouseX() const;
    double mouseY() const;

    // --- interaction
    bool mouseEnabled() const { return mouseEnabled_; }
    void setMouseEnabled(bool v) { mouseEnabled_ = v; }
    // A second click on this object soon after the first is a doubleClick instead.
    bool doubleClickEnabled() const { return doubleClickEnabled_; }
    void setDoubleClickEnabled(bool v) { doubleClickEnabled_ = v; }
    // Containers and sprites can be pointer targets; shapes and bitmaps pass hits to their parent.
    virtual bool isInteractive() const { return false; }

    // --- extra named fields (the dynamic properties of skin symbols and behaviour classes)
    Value field(std::string_view key) const;
    void setField(std::string_view key, Value v);
    bool hasField(std::string_view key) const;
    void deleteField(std::string_view key);
    const ValueObject& fields() const { return fields_; }

    // --- PropertyTarget: x, y, scaleX, scaleY, rotation, alpha, width, height, then numeric fields.
    std::optional<double> numberProperty(std::string_view name) const override;
    bool setNumberProperty(std::string_view name, double value) override;

    // --- rendering support
    // Own content (not children) in own coordinates; subclasses that draw override these.
    virtual Rectangle contentBounds() const { return {}; }
    virtual bool hitTestContent(const Point& /*local*/) const { return false; }
    virtual void renderContent(cairo_t* /*cr*/) const {}
    // Bounds including children, in own coordinates. An object's own size ignores its mask (a
    // scrolled content keeps its full length); what a container shows of a masked child is clipped.
    Rectangle localBounds() const { return unmaskedBoundsIn(Matrix()); }
    // The part that can show, mapped by `m` (mapping every part on its own keeps nested rotations tight).
    Rectangle boundsIn(const Matrix& m) const;
    // The matrix from the mask's coordinates to this object's.
    Matrix maskToLocal() const;
    // Grows whenever this object or a descendant changes how it looks (transform changes of
    // this object count for its parent only): a cache drawn at an older version is stale.
    uint64_t renderVersion() const { return renderVersion_; }
    // Grows whenever this object's own look changes (its content, filters, caching), not when only
    // a descendant or a transform changes.
    uint64_t lookVersion() const { return lookVersion_; }
    // Render-side state that belongs to the renderer (cached surfaces); opaque here.
    struct RenderCache {
        virtual ~RenderCache() = default;
    };
    std::unique_ptr<RenderCache>& renderCache() const { return renderCache_; }

    // Hit test in own coordinates against content and children, with masks and visibility.
    virtual bool hitTestLocal(const Point& local, bool shapeFlag) const;

protected:
    // `p` mapped by the inverse of `m`; nullopt when `m` is singular (a zero-sized object has no inside).
    static std::optional<Point> inverseTransform(const Matrix& m, const Point& p);
    // False when a mask is set and leaves `local` out.
    bool maskAdmits(const Point& local) const;
    // Call when what this object draws changes.
    void contentChanged();
    // Call when a container's list of children changes (its own look stays).
    void childrenChanged();
    // Call when this object's placement changes (its parent's picture changes, not its own).
    void placementChanged();
    // Hooks for containers: stage entry and exit of this object's subtree.
    virtual void propagateStage(bool added);
    virtual Rectangle unmaskedBoundsIn(const Matrix& m) const { return m.transformRect(contentBounds()); }
    void listenersChanged(std::string_view type, bool hasAny) override;

private:
    friend class DisplayObjectContainer;
    void setParent(const std::shared_ptr<DisplayObjectContainer>& p);
    void updateMatrixFromComponents();
    void bumpVersionUpwards(uint64_t v);
    void bumpMaskOwners(uint64_t v);
    void resizeAlong(bool horizontal, double v);
    // True for this object, an ancestor, or a mask masked (directly or further on) by this object.
    bool wouldLoopAsMask(const DisplayObject& m) const;

    std::string name_;
    std::weak_ptr<DisplayObjectContainer> parent_;
    Matrix matrix_;
    double scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    double skewX_ = 0, skewY_ = 0;  // radians; rotation moves both
    double alpha_ = 1;
    bool visible_ = true;
    bool mouseEnabled_ = true;
    bool doubleClickEnabled_ = false;
    bool cacheAsBitmap_ = false;
    ColorTransform colorTransform_;
    std::shared_ptr<DisplayObject> mask_;
    std::vector<std::weak_ptr<DisplayObject>> maskOwners_;
    std::vector<std::shared_ptr<BitmapFilter>> filters_;
    ValueObject fields_;
    uint64_t renderVersion_ = 0;
    uint64_t lookVersion_ = 0;
    mutable std::unique_ptr<RenderCache> renderCache_;
};

}  // namespace rt
