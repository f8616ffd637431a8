// Hard pages of the page curl: a stiff board hinged at the spine, drawn in a sheared wrapper.
#include <cmath>
#include <utility>

#include "engine/page/Page.h"
#include "engine/transitions/PageFlip.h"
#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "runtime/filters/BevelFilter.h"
#include "runtime/geometry/Matrix.h"

namespace engine {

namespace {

std::shared_ptr<rt::BevelFilter> hardPageBevel() {
    auto bevel = std::make_shared<rt::BevelFilter>();
    bevel->distance = 2;
    bevel->highlightAlpha = 0.2;
    bevel->shadowAlpha = 0.2;
    bevel->strength = 0.6;
    bevel->angle = 135;
    bevel->quality = 1;
    return bevel;
}

bool sameLook(const rt::BevelFilter& a, const rt::BevelFilter& b) {
    return a.distance == b.distance && a.angle == b.angle && a.highlightColor == b.highlightColor &&
           a.highlightAlpha == b.highlightAlpha && a.shadowColor == b.shadowColor && a.shadowAlpha == b.shadowAlpha &&
           a.blurX == b.blurX && a.blurY == b.blurY && a.strength == b.strength && a.quality == b.quality &&
           a.type == b.type && a.knockout == b.knockout;
}

}  // namespace

void PageFlip::applyBevel(Page& page) {
    page.getContent()->setFilters({});
    // A page that still carries the bevel keeps that filter object, and with it the edges the filter
    // derived from the page the last time it was drawn: a hard page laid out again in place is not
    // bevelled anew.
    const auto wanted = hardPageBevel();
    const auto& carried = page.filters();
    if (carried.size() == 1)
        if (auto bevel = std::dynamic_pointer_cast<rt::BevelFilter>(carried.front()); bevel && sameLook(*bevel, *wanted))
            return;
    page.setFilters({wanted});
}

void PageFlip::applyHardCoverWrapper(const std::shared_ptr<Page>& mc) {
    clearHardCoverWrapper();
    if (!mc) return;
    // Flat at the page's place: a new turn measures the free edge from there.
    hcWrapper_->setMatrix(rt::Matrix(1, 0, 0, 1, mc->x(), mc->y()));
    hcMc_ = mc;
    mc->setFilters({});  // its bevel comes back with the next layout
    mc->setX(0);
    mc->setY(0);
    if (!alwaysSmooth()) mc->smoothenContent();
    hcWrapper_->addChild(mc);
}

void PageFlip::clearHardCoverWrapper() {
    auto mc = std::exchange(hcMc_, nullptr);
    if (!mc) return;
    if (mc->parent() == hcWrapper_) hcWrapper_->removeChild(mc);
    mc->unsmoothenContent();
    // Back at its slot's place, so that a turn of the other side does not find it moved.
    const bool right = mc == front_.right || mc == above_.right || mc == back_.right;
    mc->setX(right ? W() : 0);
    mc->setY(0);
    if (pageContainer_ && !ended_) pageContainer_->addChild(mc);
}

double PageFlip::getHardFlipPos() const {
    const rt::Matrix& m = hcWrapper_->matrix();
    return hardFlipPos(W(), loc_, hcMc_ && hcMc_ == front_.right, m.tx, m.a, m.b);
}

void PageFlip::redrawHardback(CurlPoint at) {
    auto frontPage = slotPage(front_, loc_);
    if (!rotatingPage_ || !frontPage) return;
    const HardFrame f = hardFrame(W(), H(), loc_, at.x);
    const auto& wrapped = f.wrapsFront ? frontPage : rotatingPage_;
    const auto& other = f.wrapsFront ? rotatingPage_ : frontPage;
    if (hcMc_ != wrapped) applyHardCoverWrapper(wrapped);
    other->removeFromDisplay();
    if (darkPage_) darkPage_->setAlpha(f.darkAlpha);
    pageContainer_->addChild(hcWrapper_);
    hcWrapper_->setMatrix(rt::Matrix(f.a(), f.b(), 0, 1, f.x, f.y));
    for (const auto& mask : {frontMask_, lowerMask_, upperMask_}) mask->setVisible(false);
}

}  // namespace engine
