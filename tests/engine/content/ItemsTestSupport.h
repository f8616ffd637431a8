#pragma once

#include <memory>
#include <string>

#include "engine/content/items/PageInteraction.h"
#include "engine/content/items/Audio.h"
#include "engine/page/PageZoom.h"
#include "runtime/animation/Tween.h"
#include "runtime/device/RecordingDevice.h"
#include "runtime/input/InputInjector.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/media/NullAudioBackend.h"
#include "runtime/media/SoundMixer.h"
#include "tests/engine/EngineTestSupport.h"

namespace engine::test {

// The engine on the "items" book with its own renderer and the engine's real asset library, on
// the virtual clock, with a recording device and a sound device without sound. Page `shownPage`
// lies in the engine root at (100, 50), scale 0.5, as the page on screen.
class ItemsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        beforeStart();
        rt::SoundMixer::instance().setBackend(std::make_unique<rt::NullAudioBackend>());
        device = std::make_shared<rt::RecordingDevice>();
        rt::Device::setInstance(device);
        book.storeConfigXml();
        rt::Value opts = options(book);
        opts.set("contentRenderer", rendererOption);
        opts.set("basePath", std::string(READER_ENGINE_DIR) + "/");
        if (mobile) opts.set("mobile", true);
        ASSERT_TRUE(startEngine(opts));
        for (const char* type : {CXAPI::ZOOMED, CXAPI::ZOOM_COMPLETE, "DISPLAY_VIDEO"})
            root->addEventListener(type, [this](rt::Event& e) { journal->push_back(e.type()); });
        input = std::make_unique<rt::InputInjector>(stage);
    }

    void TearDown() override {
        if (auto renderer = mg().contentRenderer()) renderer->end();
        rt::SoundMixer::instance().stopAll();
        rt::Tween::killAll();
        rt::Device::setInstance(nullptr);
        EngineTest::TearDown();
    }

    // After the fixture is fresh, before the engine starts: hooks and options.
    virtual void beforeStart() {}

    // Page `no` made and laid out in the root as the page on screen.
    std::shared_ptr<Page> show(int no) {
        auto page = root->getPage(no);
        root->addChild(page);
        page->setX(100);
        page->setY(50);
        page->setScaleX(0.5);
        page->setScaleY(0.5);
        Page::displayedPages = {page};
        return page;
    }
    std::shared_ptr<PageInteraction> objectOf(const std::shared_ptr<Page>& page) const {
        return std::dynamic_pointer_cast<PageInteraction>(page->pageInter);
    }
    template <class Item>
    std::vector<std::shared_ptr<Item>> itemsOf(const std::shared_ptr<Page>& page) const {
        std::vector<std::shared_ptr<Item>> out;
        for (const auto& item : objectOf(page)->items())
            if (auto typed = std::dynamic_pointer_cast<Item>(item)) out.push_back(typed);
        return out;
    }
    void advance(double ms) { rt::Scheduler::instance().advance(ms); }
    // A click on `target` where it lies on the stage.
    void click(const rt::DisplayObject& target) {
        const rt::Rectangle b = target.getBounds(stage.get());
        input->click(b.x + b.width / 2, b.y + b.height / 2);
    }
    size_t count(const std::string& entry) const {
        return size_t(std::count(journal->begin(), journal->end(), entry));
    }

    bool mobile = false;
    rt::Value rendererOption;  // none: the engine's own renderer
    TempBook book{"items"};
    std::shared_ptr<rt::RecordingDevice> device;
    std::unique_ptr<rt::InputInjector> input;
};

}  // namespace engine::test
