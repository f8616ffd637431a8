#pragma once

#include <memory>

#include "engine/content/items/base/Bubble.h"
#include "library/Zentrik/Utils/TimeOut.h"

namespace engine {

class PageWindow;

// A zoom box ("ZoomBox"): its bubble button enlarges the box's region of the page in a page
// window to the scale `factor` in the host container; the page's bubbles come back once the
// window is back in place.
class Zoom : public Bubble {
public:
    // The click lets the bubbles start shrinking before the zoom starts.
    static constexpr double kZoomDelayMs = 0.5;

    explicit Zoom(const ItemContext& context) : Bubble(context, "ZoomBox") {}

    void create(pugi::xml_node xml) override;
    void stopInteraction() override;
    // Starts the region zoom now; nothing while a zoom holds the engine.
    void zoomRegion();

    double factor = 0;

private:
    void over();
    void out();
    void clicked();

    zentrik::TimeOut zoomTimer_;
    std::shared_ptr<PageWindow> window_;  // the latest window, kept until the next
};

}  // namespace engine
