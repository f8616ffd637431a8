/*
 * Chooses the font for interface text, turns text fields into the engine's pictures and fetches
 * parts of the design skin. The format has to be set with applyFont before render or replace is
 * called, because the picture is drawn from the field as it stands.
 */
#include "shell/utils/InterfaceText.h"

#include <stdexcept>

#include "engine/control/CorvadexV2.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/text/TextField.h"
#include "shell/Manager.h"
#include "shell/Screen.h"

namespace shell {

bool InterfaceText::arabic() { return Manager::getInstance().setting("language") == "Arabic"; }

void InterfaceText::applyFont(rt::TextFormat& format, double arabicGrowth) {
    Manager& mg = Manager::getInstance();
    if (!arabic()) {
        format.font = mg.param("englishFont").toString();
        return;
    }
    format.font = mg.param("arabicFont").toString();
    // A format without a size counts as 12, so a growth of 7 gives 19.
    format.size = format.size.value_or(12) + arabicGrowth;
}

std::shared_ptr<rt::DisplayObject> InterfaceText::render(const std::shared_ptr<rt::TextField>& field) {
    Manager& mg = Manager::getInstance();
    std::shared_ptr<rt::DisplayObject> drawn;
    if (mg.cx) drawn = mg.cx->getTLFImage(field, mg.ui && mg.ui->isRtl());
    // Without an engine or a picture from it the field itself comes back, and replace compares
    // pointers to notice that.
    if (!drawn) return field;
    drawn->setX(field->x());
    drawn->setY(field->y());
    return drawn;
}

std::shared_ptr<rt::DisplayObject> InterfaceText::replace(const std::shared_ptr<rt::TextField>& field) {
    auto parent = field->parent();
    auto drawn = render(field);
    if (drawn == field || !parent) return drawn;
    // The picture takes the field's index, which must be read before the field is removed.
    parent->addChildAt(drawn, parent->getChildIndex(*field));
    parent->removeChild(field);
    return drawn;
}

std::shared_ptr<rt::DisplayObject> skinPart(const std::shared_ptr<rt::DisplayObject>& instance, const std::string& name) {
    auto container = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(instance);
    return container ? container->getChildByName(name) : nullptr;
}

std::shared_ptr<rt::DisplayObjectContainer> designInstance(const std::string& className) {
    Manager& mg = Manager::getInstance();
    // The cast also gives null for an instance that is not a container, so that case throws too.
    auto instance = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(mg.newInstance(className, mg.designDomain));
    if (!instance) throw std::runtime_error("the design skin has no class " + className);
    return instance;
}

}  // namespace shell
