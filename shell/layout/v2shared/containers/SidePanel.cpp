/*
 * Slides a skinned panel with a title and scrolling content out from beside the button bar and
 * back again. A panel is filled through setContent and joins the display list only while shown, so
 * whatever depends on the stage waits for showPanel. The outer sprite takes the docking point
 * while the tween moves the inner container. updateSize then derives the mask's size from the
 * background's height and from the position setContent gave the mask. One of two scrollers is
 * created, and the code picks its path by testing which pointer is set.
 */
#include "shell/layout/v2shared/containers/SidePanel.h"

#include "library/Func.h"
#include "library/Zentrik/UI/MobileScrollbar.h"
#include "library/Zentrik/UI/Scrollbar.h"
#include "library/Zentrik/UI/SkinClass.h"
#include "runtime/animation/Tween.h"
#include "runtime/display/Stage.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/text/TextField.h"
#include "shell/CalvenorMobileV2.h"
#include "shell/Manager.h"
#include "shell/Screen.h"
#include "shell/utils/InterfaceText.h"

namespace shell {

namespace {

constexpr double kSlideSeconds = 0.3;
constexpr double kTop = 15;
constexpr double kBottom = 5;
constexpr double kArabicGrowth = 7;

// Cuts the fraction, then shifts, so the result is a whole number rounded down: 181.6 gives 181,
// then 90, and -3 gives -2.
long long half(double x) { return static_cast<long long>(x) >> 1; }

rt::Easing cubicOut() { return rt::Easing(rt::Easing::Family::Cubic, rt::Easing::Mode::Out); }

}  // namespace

// The panel opens to the left of the returned x. With a stage 800 high and a header of 50, y is 65
// and the height is 800 - 65 - 5 = 730; in portrait a bar 60 thick lowers that to 670, and x
// becomes the stage width.
SidePanel::Dock SidePanel::dock(const Surroundings& around) {
    Dock at;
    at.y = kTop + around.headerHeight;
    at.x = around.barLeft;
    at.height = around.stageHeight - at.y - kBottom;
    if (around.portrait) {
        at.x = around.stageWidth;
        at.height = around.stageHeight - at.y - around.barThickness - kBottom;
    }
    return at;
}

std::shared_ptr<SidePanel> SidePanel::create() {
    auto panel = std::make_shared<SidePanel>(Made{});
    panel->attach();
    return panel;
}

SidePanel::SidePanel(Made) : mg(Manager::getInstance()) {
    container_ = std::make_shared<rt::Sprite>();
    bg = designInstance("SidePanel");
    paddingMC_ = designInstance("SidePanelPaddings");
    mcMask = lib::Func::newSquare(rt::ValueObject{{"fillColor", 0x00FF00}, {"alpha", 0.7}});
    if (mg.mobile.toBoolean()) {
        dragScroller_ = zentrik::MobileScrollbar::create();
    } else {
        scrollbar_ = zentrik::Scrollbar::create(zentrik::SkinClass{"ScrollbarSkin", mg.getClass("ScrollbarSkin", mg.designDomain)});
    }
}

SidePanel::~SidePanel() = default;

void SidePanel::attach() {
    container_->addChild(mcMask);
    container_->addChild(bg);
    addChild(container_);
}

// The skin's text lends position and format. Rendering waits until the format is set, because the
// picture is drawn from the field and its width is needed for centring: with padding x 10, a
// background 300 wide and a title 120 wide, x is 10 + 90 = 100.
void SidePanel::makeTitle(const std::string& title) {
    auto skinText = std::dynamic_pointer_cast<rt::TextField>(skinPart(paddingMC_, "txt"));
    auto padding = skinPart(paddingMC_, "padding");
    auto field = std::make_shared<rt::TextField>();
    field->setText(title);
    field->setSelectable(false);
    field->setAutoSize(rt::TextFieldAutoSize::Left);
    if (skinText) {
        field->setX(skinText->x());
        field->setY(skinText->y());
    }
    rt::TextFormat format = skinText ? skinText->defaultTextFormat() : field->defaultTextFormat();
    InterfaceText::applyFont(format, kArabicGrowth);
    if (InterfaceText::arabic()) {
        field->setAutoSize(rt::TextFieldAutoSize::Right);
        field->setY(field->y() - 3);
    }
    field->setTextFormat(format);
    field->setDefaultTextFormat(format);
    titleMC = InterfaceText::render(field);
    titleMC->setX((padding ? padding->x() : 0) + half(bg->width() - titleMC->width()));
    container_->addChild(titleMC);
}

void SidePanel::setContent(const std::string& title, std::shared_ptr<rt::DisplayObject> content, const Options& options) {
    if (mc) {
        if (dragScroller_) dragScroller_->reset();
        for (const auto& part : {std::static_pointer_cast<rt::DisplayObject>(mc), titleMC, mcMask})
            if (part && part->parent() == container_) container_->removeChild(part);
    }
    makeTitle(title);
    auto padding = skinPart(paddingMC_, "padding");
    mc = std::make_shared<rt::Sprite>();
    // A clear backing makes the whole content area take presses and drags.
    auto backing = lib::Func::newSquare(rt::ValueObject{{"alpha", 0}});
    backing->setWidth(content->width());
    backing->setHeight(content->height());
    mc->addChild(backing);
    content->setX(0);
    content->setY(0);
    mc->addChild(content);
    mc->setX(padding ? padding->x() : 0);
    // The width is read after the content is added, as a sprite's width comes from its children:
    // 300 against 240 gives 3 + 30 = 33.
    if (options.alignCenter) mc->setX(3 + half(bg->width() - mc->width()));
    mc->setY(padding ? padding->y() : 0);
    container_->addChild(mc);
    mcMask->setX(mc->x());
    mcMask->setY(mc->y());
    container_->addChild(mcMask);
    activateScroller();
}

void SidePanel::activateScroller() {
    if (dragScroller_) {
        dragScroller_->activate(mc, mcMask);
        return;
    }
    zentrik::Scrollbar::Options options;
    options.easing = zentrik::ScrollbarBase::Easing{0.2, rt::Easing(rt::Easing::Family::Quad, rt::Easing::Mode::Out)};
    options.mouseScroll = true;
    options.position = "inner";
    if (mg.ui && mg.ui->isRtl()) {
        options.distance = 18;
        options.attachOpposite = true;
    }
    container_->addChild(scrollbar_);
    scrollbar_->activate(mc, mcMask, options);
}

SidePanel::Surroundings SidePanel::surroundings() const {
    Surroundings around;
    auto on = DisplayObject::stage();
    if (!on) return around;
    around.stageWidth = on->stageWidth();
    around.stageHeight = on->stageHeight();
    around.barLeft = around.stageWidth;
    if (mg.ui) {
        const Screen::Bars bars = mg.ui->bars();
        around.headerHeight = bars.headerHeight;
        around.barThickness = bars.sideThickness;
        around.portrait = bars.portrait;
        // The bar may sit in another container, so its origin is converted to the coordinates of
        // the panel's parent, in which setX works.
        if (auto bar = bars.side; bar && parent()) around.barLeft = lib::Func::getPoint({0, 0}, *bar, *parent()).x;
    }
    return around;
}

void SidePanel::showPanel() {
    auto root = mg.root.lock();
    auto on = root ? root->stage() : nullptr;
    if (!on) return;
    disarm();
    // Mouse events bubble from the panel up to the stage, so without this a press inside would
    // reach close and hide the panel.
    auto swallow = [](rt::Event& e) { e.stopPropagation(); };
    ownClick_ = addEventListener(rt::MouseEvent::CLICK, swallow);
    ownPress_ = addEventListener(rt::MouseEvent::MOUSE_DOWN, swallow);
    std::weak_ptr<SidePanel> weak = std::static_pointer_cast<SidePanel>(sharedObject());
    auto close = [weak](rt::Event&) {
        if (auto self = weak.lock()) self->hidePanel();
    };
    stageClick_ = mg.addListener(on, rt::MouseEvent::CLICK, close);
    stagePress_ = mg.addListener(on, rt::MouseEvent::MOUSE_DOWN, close);
    state_ = State::Open;
    rt::Tween::to(container_, kSlideSeconds, {.values = {{"x", -bg->width()}}, .ease = cubicOut()});
    auto bar = mg.ui ? mg.ui->bars().side : nullptr;
    // An index holds only within one parent. Taking the bar's index puts the panel just beneath
    // it, so it slides out from behind the bar.
    if (bar && bar->parent() == root)
        root->addChildAt(sharedObject(), root->getChildIndex(*bar));
    else
        root->addChild(sharedObject());
    // Comes last because updateSize does nothing until the panel has a parent.
    updateSize();
}

void SidePanel::disarm() {
    if (ownClick_) removeEventListener(ownClick_);
    if (ownPress_) removeEventListener(ownPress_);
    // The stage listeners go with their entries in the registry, so none is left behind.
    if (stageClick_) mg.removeListener(stageClick_);
    if (stagePress_) mg.removeListener(stagePress_);
    // Zero marks a listener as not armed, so a second disarm does nothing.
    ownClick_ = ownPress_ = stageClick_ = stagePress_ = 0;
}

// The panel stays on the display list during the slide, and the end of the tween takes it off.
// Disarming at once means that the click following a closing press does not start the slide again.
void SidePanel::hidePanel() {
    state_ = State::Closing;
    std::weak_ptr<SidePanel> weak = std::static_pointer_cast<SidePanel>(sharedObject());
    rt::Tween::to(container_, kSlideSeconds,
                  {.values = {{"x", 0}}, .ease = cubicOut(), .onComplete = [weak] {
                       auto self = weak.lock();
                       if (!self) return;
                       self->state_ = State::Closed;
                       if (auto parent = self->parent()) parent->removeChild(self->sharedObject());
                   }});
    disarm();
}

void SidePanel::updateSize() {
    if (!parent()) return;
    const Dock at = dock(surroundings());
    setX(at.x);
    setY(at.y);
    bg->setHeight(at.height);
    // With a height of 730 and a mask at 10, 40 on a background 300 wide, the mask becomes 287 by
    // 685.
    mcMask->setHeight(at.height - mcMask->y() - 5);
    mcMask->setWidth(bg->width() - mcMask->x() - 3);
    if (mc) {
        auto padding = skinPart(paddingMC_, "padding");
        // The content goes back to its top position, so a resize undoes scrolling; the scrollbar
        // is laid out after that.
        mc->setY(padding ? padding->y() : 0);
    }
    if (scrollbar_) scrollbar_->updateLayout();
}

void SidePanel::kill() {
    disarm();
    if (mc) lib::Func::removeChildren(mc);
    lib::Func::removeChildren(container_);
    for (const auto& part : {std::static_pointer_cast<rt::DisplayObject>(mc), mcMask,
                             std::static_pointer_cast<rt::DisplayObject>(container_),
                             std::static_pointer_cast<rt::DisplayObject>(bg),
                             scrollbar_ ? std::static_pointer_cast<rt::DisplayObject>(scrollbar_) : nullptr})
        if (part && part->parent()) part->parent()->removeChild(part);
    if (dragScroller_) dragScroller_->reset();
    // A null mc tells setContent that there is no old content to take down.
    mc.reset();
}

}  // namespace shell
