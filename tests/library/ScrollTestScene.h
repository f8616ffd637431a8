#pragma once

#include <memory>

#include "runtime/display/Shape.h"
#include "runtime/display/Sprite.h"
#include "tests/library/WidgetSkins.h"

namespace widgets::test {

// A holder at (100, 50) on the stage with a content clip and a mask in it, where the bars go.
class ScrollScene : public WidgetStage {
protected:
    static constexpr double kHolderX = 100, kHolderY = 50;

    void SetUp() override {
        WidgetStage::SetUp();
        holder = std::make_shared<rt::Sprite>();
        holder->setX(kHolderX);
        holder->setY(kHolderY);
        stage->addChild(holder);
    }

    // A content of w x h and a mask of mw x mh at (mx, my), both in the holder.
    void makeScene(double w, double h, double mw, double mh, double mx = 0, double my = 0) {
        content = std::make_shared<rt::Sprite>();
        content->graphics().beginFill(0x336699);
        content->graphics().drawRect(0, 0, w, h);
        content->setX(mx);
        content->setY(my);
        mask = std::make_shared<rt::Shape>();
        mask->graphics().beginFill(0);
        mask->graphics().drawRect(0, 0, mw, mh);
        mask->setX(mx);
        mask->setY(my);
        holder->addChild(content);
        holder->addChild(mask);
    }

    // Pointer steps at a place given in the holder's coordinates.
    void press(double x, double y) { input->press(kHolderX + x, kHolderY + y); }
    void move(double x, double y) { input->move(kHolderX + x, kHolderY + y); }
    void release(double x, double y) { input->release(kHolderX + x, kHolderY + y); }
    void wheel(double x, double y, double delta) { input->wheel(kHolderX + x, kHolderY + y, delta); }

    std::shared_ptr<rt::Sprite> holder;
    std::shared_ptr<rt::Sprite> content;
    std::shared_ptr<rt::Shape> mask;
};

}  // namespace widgets::test
