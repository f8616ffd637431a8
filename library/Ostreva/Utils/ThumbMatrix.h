#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/Zentrik/Utils/ListenerGroup.h"
#include "runtime/display/MovieClip.h"
#include "runtime/geometry/Point.h"
#include "runtime/values/Value.h"
#include "runtime/modules/ClassDomain.h"

namespace pugi {
class xml_node;
}

namespace rt {
class Tween;
}

namespace ostreva {

// A flow layout of thumbnail clips: one thumb per item, made from a named class, laid out left
// to right (or right to left) in rows that wrap at the frame's width, or in one row, and laid out
// again with short glides when the frame or a thumb changes size. Thumbs sit in thumbContainer(),
// whose position carries the alignment. Pointer events of the thumbs and every placement are
// reported as DynamicEvents on the matrix.
//
// Parameters of start(), an object value (the caller's own: the defaults are written into it):
// spacing (3, also for 0), edgePadding (20, also for 0), rtl, oneRow, vCenter, vOffset,
// align ("center", else left), sizeRef (the name of a thumb child whose size counts as the
// thumb's), log (a function given log texts).
class ThumbMatrix : public rt::MovieClip {
    struct Key {
        explicit Key() = default;
    };

public:
    using Thumb = std::shared_ptr<rt::DisplayObjectContainer>;

    // param: the thumb, except for RENDERING (the number of laid-out thumbs).
    static constexpr const char* THUMB_DISPLAYED = "thumbDisplayed";
    static constexpr const char* THUMB_OVER = "thumbOver";
    static constexpr const char* THUMB_OUT = "thumbOut";
    static constexpr const char* THUMB_DOWN = "thumbDown";
    static constexpr const char* THUMB_CLICKED = "thumbClicked";
    static constexpr const char* RENDERING = "thumbsRendering";

    static constexpr double kDefaultSpacing = 3;
    static constexpr double kDefaultEdgePadding = 20;
    static constexpr double kGlideSeconds = 0.3;
    static constexpr double kJumpDistance = 10;  // a thumb moved by no more than this jumps
    static constexpr double kHoverSeconds = 0.14;
    static constexpr double kShowSeconds = 0.2;

    // The thumb class is looked up by name in `domain` (the system domain without one). Throws
    // std::runtime_error when no container can be made of it, rt::ArgumentError without a frame.
    static std::shared_ptr<ThumbMatrix> create(std::string thumbClass, std::shared_ptr<rt::DisplayObject> frame,
                                               std::shared_ptr<rt::ClassDomain> domain = nullptr);
    ThumbMatrix(Key, std::string thumbClass, std::shared_ptr<rt::DisplayObject> frame,
                std::shared_ptr<rt::ClassDomain> domain);

    // Makes one thumb per item (fields `id`: the index, `content`: the item), lays them out
    // without glides and hooks their pointer events. Items: an array value, or an element whose
    // child elements are the items (each as its XML text).
    void start(const rt::Value& items, rt::Value params = {});
    void start(const pugi::xml_node& element, rt::Value params = {});

    // A layout with glides; nothing without thumbs.
    void updateSize();
    // Scales the thumb to w x h (measured as sizeRef says), centres it vertically in the frame and
    // brings it to the front; keepCentre keeps its horizontal centre. ArgumentError when the thumb
    // is not directly in the container.
    void setThumbSize(const std::shared_ptr<rt::DisplayObject>& thumb, double w, double h, bool keepCentre = false);
    void scaleThumb(const std::shared_ptr<rt::DisplayObject>& thumb, double w, double h, bool keepCentre = false);

    // Zooms the thumb to w x h about its centre, in front of all others; undoHover() zooms it back
    // and returns it to its place and stacking index. ArgumentError for a thumb of another matrix.
    void thumbHover(const std::shared_ptr<rt::DisplayObject>& thumb, double w, double h);
    void undoHover(const std::shared_ptr<rt::DisplayObject>& thumb);

    // The parameter's value; none until set.
    std::optional<std::string> align() const;
    // "center", anything else "left"; then a layout with glides.
    void setAlign(std::string_view align);

    // The x of thumb i (of its hover wrapper while zoomed) in the matrix's coordinates.
    // RangeError outside.
    double getThumbPos(size_t i) const;

    // Drops every thumb with the container; the next start() adds a new, empty one.
    void killAll();

    // Filters by the items' text (case-sensitive): hits are shown and laid out, the rest shrink
    // away. An empty text shows all.
    void search(std::string_view text);
    // Shrinks the thumb away and takes it out of the layout.
    void kill(const std::shared_ptr<rt::DisplayObject>& thumb);
    // Appends a thumb for the item at the next free slot.
    void addThumb(rt::Value item);
    // The next free slot after the last laid-out thumb, for a thumb of its size: y when wantY.
    double getLatestSlot(bool wantY) const;
    // Frees the pictures that thumbs show in a loader in their child `image` and forgets the
    // thumbs with their pointer listeners; the clips stay where they are.
    void clear();

    const std::shared_ptr<rt::DisplayObject>& frame() const { return frame_; }
    const std::vector<Thumb>& thumbs() const { return thumbs_; }
    // The thumbs that take part in the layout: all, or a search's hits.
    const std::vector<Thumb>& window() const { return filtered_ ? window_ : thumbs_; }
    const std::shared_ptr<rt::Sprite>& thumbContainer() const { return thumbContainer_; }
    bool started() const { return started_; }

    // A thumb's displayed size: its sizeRef child's times the thumb's scale, else its own.
    double thumbWidth(const rt::DisplayObject& thumb) const;
    double thumbHeight(const rt::DisplayObject& thumb) const;

private:
    struct Cell {
        std::weak_ptr<rt::DisplayObject> thumb;
        std::optional<double> togoX, togoY;
        bool noChange = false;
        std::weak_ptr<rt::Tween> tween;  // the running glide
        rt::Point init;                  // the place before the hover zoom
        int initIndex = 0;
        std::shared_ptr<rt::Sprite> wrapper;
        std::optional<rt::Point> shownScale;  // while shrunk away: the scale to come back to
    };

    static void normalise(const rt::Value& params);
    Thumb makeThumb() const;
    Thumb addCell(rt::Value item);
    void hookPointer(const Thumb& thumb);
    Cell& cellOf(const rt::DisplayObject& thumb);
    void dispatchThumb(const char* type, const Thumb& thumb);
    void dispatchRendering();

    void layout(bool firstTime, bool animate = true);
    void placeRows(const std::vector<Thumb>& list, bool firstTime);
    void move(const Thumb& thumb, Cell& cell, bool glide);
    void alignContainer();

    const rt::DisplayObject* sizeRef(const rt::DisplayObject& thumb) const;
    double unscaledWidth(const rt::DisplayObject& thumb) const;
    double unscaledHeight(const rt::DisplayObject& thumb) const;
    double number(std::string_view key) const { return params_.get(key).toNumber(); }
    double direction() const { return rtl_ ? -1 : 1; }

    void unwrap(const Thumb& thumb, Cell& cell, bool toInitIndex);
    void finishUndo(const Thumb& thumb, const std::shared_ptr<rt::Sprite>& wrapper);
    void setShown(const Thumb& thumb, bool shown);

    std::weak_ptr<ThumbMatrix> weakSelf() { return std::static_pointer_cast<ThumbMatrix>(sharedObject()); }

    std::string thumbClassName_;
    rt::ClassDomain::Factory thumbClass_;
    std::shared_ptr<rt::DisplayObject> frame_;
    rt::Value params_;
    std::vector<Thumb> thumbs_;
    std::vector<Thumb> window_;
    bool filtered_ = false;  // window_ holds a search's hits; else the window is thumbs_
    std::unordered_map<const rt::DisplayObject*, Cell> cells_;
    std::shared_ptr<rt::Sprite> thumbContainer_;
    size_t count_ = 0;  // thumbs placed by the latest layout
    bool rtl_ = false;
    bool started_ = false;
    zentrik::ListenerGroup thumbListeners_;
};

}  // namespace ostreva
