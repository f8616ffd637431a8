/*
 * Puts a model's preview picture on the page and asks the host to open the model when it is
 * tapped. make() constructs the item, which copies the names out of the XML, and build() then adds
 * the picture, the mark above it, the hit area and the click listener that leads to open().
 */
#include "renderer/items/Object3DItem.h"

#include "engine/External.h"
#include "engine/Manager.h"
#include "engine/content/items/base/Asset.h"
#include "engine/page/PageFileName.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/loading/Loader.h"
#include "runtime/loading/URLRequest.h"
#include "runtime/text/TextField.h"

namespace renderer {

using engine::Asset;

std::shared_ptr<Object3DItem> Object3DItem::make(pugi::xml_node xml, int page) {
    auto item = std::make_shared<Object3DItem>(xml, page);
    item->build(xml);
    return item;
}

Object3DItem::Object3DItem(pugi::xml_node xml, int pageNo)
    : model(Asset::text(xml, "model")), splash(Asset::text(xml, "splash")), page(pageNo) {}

void Object3DItem::build(pugi::xml_node xml) {
    setX(Asset::number(xml, "region/x"));
    setY(Asset::number(xml, "region/y"));
    const double width = Asset::number(xml, "region/width"), height = Asset::number(xml, "region/height");
    engine::Manager& mg = *engine::External::mg;
    // The name comes from the book's XML and is joined to a path, so one that leads out of the
    // pictures folder is logged and not loaded; the item still gets its mark and its click.
    if (!splash.empty() && engine::PageFileName::staysInside(splash)) {
        picture_ = std::make_shared<rt::Loader>();
        addChild(picture_);
        // The listener sits on the loader's own info, so a strong pointer in it could keep the
        // loader alive through itself.
        const std::weak_ptr<rt::Loader> weak = picture_;
        picture_->contentLoaderInfo()->addEventListener(rt::Event::COMPLETE, [weak, width, height](rt::Event&) {
            auto picture = weak.lock();
            if (!picture || width <= 0 || height <= 0) return;
            picture->setWidth(width);
            picture->setHeight(height);
        });
        picture_->load(rt::URLRequest(mg.param("dataPath").toString() + "data/imgs/" + splash));
    } else if (!splash.empty()) {
        mg.log("data/imgs/" + splash + ": refused, the name leaves the pictures folder");
    }
    auto mark = std::make_shared<rt::TextField>();
    rt::TextFormat format;
    format.font = "Arial";
    format.size = 14;
    format.bold = true;
    format.color = 0xFFFFFF;
    mark->setDefaultTextFormat(format);
    mark->setBackground(true);
    mark->setBackgroundColor(0x1E2430);
    mark->setAutoSize(rt::TextFieldAutoSize::Left);
    mark->setSelectable(false);
    mark->setMouseEnabled(false);
    mark->setText("3D");
    mark->setX(6);
    mark->setY(6);
    addChild(mark);
    // The fill is fully transparent, yet it gives the whole region a shape to tap, also while the
    // picture is loading or absent.
    graphics().beginFill(0x000000, 0);
    graphics().drawRect(0, 0, width, height);
    graphics().endFill();
    setButtonMode(true);
    addEventListener(rt::MouseEvent::CLICK, [this](rt::Event&) { open(); });
}

rt::Value Object3DItem::open() {
    return engine::External::mg->hook(HOOK, {rt::ValueObject{{"model", model}, {"splash", splash}, {"page", page}}});
}

}  // namespace renderer
