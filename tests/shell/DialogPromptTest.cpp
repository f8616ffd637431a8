/*
 * Checks the box that a prompt builds around a message or other content: button row, paddings,
 * clip, closing and translated texts. The layout is settled as soon as show or setContent returns,
 * so sizes are read without waiting; tests that click the prompt or ask whether it is shown first
 * wait 400 ms for the entrance to end. Expected sizes are summed from the parts, namely the
 * paddings, the content or its clip, and the row. The last test takes the button type on its own.
 */
#include "shell/layout/v2shared/containers/DialogPrompt.h"

#include "runtime/display/Sprite.h"
#include "runtime/input/MouseEvent.h"
#include "runtime/text/TextField.h"
#include "shell/layout/v2shared/containers/Btn.h"
#include "tests/shell/ScreenTestSupport.h"

namespace shell::test {
namespace {

// The skin's DialogLayout puts 10 above the button row and 12 below it.
constexpr double kTop = 10, kBottom = 12;

using DialogPromptTest = ScreenTest;

// Worked through with the defaults: the text is 400 wide and the side padding 10, so the box is
// 420 wide and the 150 wide button starts at 10 + 125 = 135.
TEST_F(DialogPromptTest, ShowMakesAnOkPromptUnderACentredText) {
    auto prompt = DialogPrompt::show("Note deleted!");
    wait(400);
    ASSERT_TRUE(prompt->shown());
    auto ok = prompt->getBtn(DialogPrompt::OK);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(prompt->getBtn(DialogPrompt::RETRY));
    EXPECT_EQ(ok->bg->width(), 150);
    const double textW = prompt->getContentWidth(), textH = prompt->getContentHeight();
    EXPECT_EQ(textW, 400) << "the message block is 400 wide";
    EXPECT_EQ(prompt->bg->width(), 400 + 2 * 10);
    auto row = ok->parent();
    EXPECT_EQ(row->x(), 10 + (400 - 150) / 2.0) << "the row is centred under the text";
    EXPECT_EQ(row->y(), 5 + textH + kTop);
    EXPECT_DOUBLE_EQ(prompt->bg->height(), row->y() + ok->height() + kBottom);
}

// Three buttons of 150 and two gaps of 5 make a row of 460, wider than the 200 wide content. The
// row therefore sets the box width, 480, and the content is centred over it at 10 + 130 = 140. The
// height counts the 100 of the clip, not the 300 of the content.
TEST_F(DialogPromptTest, AWideRowWidensTheBoxAndTheClipFollowsTheContent) {
    DialogPrompt::Options options = DialogPrompt::defaults();
    options.btnArray = {DialogPrompt::OPEN, DialogPrompt::EDIT, DialogPrompt::DELETE};
    options.maxHeight = 100;
    auto content = box(200, 300);
    auto prompt = DialogPrompt::show(content, options);
    const double rowW = 3 * 150 + 2 * 5;
    EXPECT_EQ(prompt->getBtn("open")->parent()->width(), rowW);
    EXPECT_EQ(prompt->bg->width(), rowW + 2 * 10);
    EXPECT_EQ(content->x(), 10 + (rowW - 200) / 2);
    ASSERT_TRUE(prompt->contentMask);
    EXPECT_EQ(prompt->contentMask->x(), content->x()) << "the clip stays over the content";
    EXPECT_DOUBLE_EQ(prompt->bg->height(), 5 + 100 + kTop + prompt->getBtn("open")->height() + kBottom);
    // Buttons keep their order and 5 px gaps.
    EXPECT_EQ(prompt->getBtn("edit")->x() - prompt->getBtn("open")->x(), 155);
    EXPECT_EQ(prompt->getBtn("delete")->x() - prompt->getBtn("edit")->x(), 155);
}

// With an empty button list the row's own height drops out but the space above and below it stays:
// 5 + 40 + 10 + 12 = 67. Closing on a veil click is a default, as the options do not ask for it
// here.
TEST_F(DialogPromptTest, WithoutButtonsOnlyTheVeilOrHideClosesIt) {
    DialogPrompt::Options options = DialogPrompt::defaults();
    options.btnArray.clear();
    auto prompt = DialogPrompt::show(box(300, 40), options);
    EXPECT_EQ(prompt->bg->height(), 5 + 40 + kTop + kBottom);
    wait(400);
    input->click(2, 2);
    EXPECT_FALSE(prompt->shown());
}

TEST_F(DialogPromptTest, AButtonClosesThePromptBeforeTheCallersHandlerRuns) {
    DialogPrompt::Options options = DialogPrompt::defaults();
    options.btnArray = {DialogPrompt::YES, DialogPrompt::NO};
    auto prompt = DialogPrompt::show("Sure?", options);
    wait(400);
    std::vector<std::string> order;
    prompt->addEventListener(Dialog::DIALOG_CLOSED, [&](rt::Event&) { order.push_back("closed"); });
    prompt->getBtn("no")->addEventListener(rt::MouseEvent::CLICK, [&](rt::Event&) {
        // By the time a caller's handler runs, shown() is already false, so the handler can open
        // another dialog without this one still being up.
        order.push_back(prompt->shown() ? "no while shown" : "no");
    });
    auto at = prompt->getBtn("no")->localToGlobal({75, 18});
    input->click(at.x, at.y);
    EXPECT_EQ(order, (std::vector<std::string>{"closed", "no"}));
    EXPECT_EQ(blocked(), 0);
}

// Keys present in the value replace the defaults and absent ones, such as topPadding, keep theirs.
// The button list is replaced whole, not appended to.
TEST_F(DialogPromptTest, RootFunctionOptionsOverTheDefaults) {
    rt::Value given = rt::ValueObject{{"btnArray", rt::ValueArray{"retry", "close"}}, {"closeOnBGClick", false},
                                      {"width", 250}, {"sidePadding", 0}};
    DialogPrompt::Options options = DialogPrompt::fromValue(given);
    EXPECT_EQ(options.btnArray, (std::vector<std::string>{"retry", "close"}));
    EXPECT_FALSE(options.closeOnBGClick);
    EXPECT_EQ(options.width, 250);
    EXPECT_EQ(options.topPadding, 5);
    // A zero side padding counts as 15 for a row wider than the content.
    auto prompt = DialogPrompt::create();
    prompt->setContent("x", options);
    // Two buttons and a gap take 150 + 5 + 150 = 305, more than the width of 250, so the row sets
    // the box: 305 plus 15 on each side is 335.
    EXPECT_EQ(prompt->getBtn("retry")->parent()->x(), 15);
    EXPECT_EQ(prompt->bg->width(), 305 + 30);
}

TEST_F(DialogPromptTest, LangConvertShowsTheTextOrTheKey) {
    for (auto [key, shown] : std::vector<std::pair<std::string, std::string>>{{"ok", "OK"}, {"nosuchkey", "nosuchkey"}}) {
        DialogPrompt::Options options = DialogPrompt::defaults();
        options.langConvert = true;
        auto prompt = DialogPrompt::show(key, options);
        auto block = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(prompt->mc->getChildAt(0));
        ASSERT_TRUE(block);
        auto field = std::dynamic_pointer_cast<rt::TextField>(block->getChildAt(0));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), shown);
        // Closing here, still during the entrance, keeps the first prompt from lying under the
        // second.
        prompt->hideDialog();
    }
}

TEST_F(DialogPromptTest, ArabicMessagesAndCaptionsTakeTheArabicFont) {
    settings("Arabic");
    auto prompt = DialogPrompt::show("x");
    auto block = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(prompt->mc->getChildAt(0));
    auto field = std::dynamic_pointer_cast<rt::TextField>(block->getChildAt(0));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->defaultTextFormat().font, "Traditional Arabic");
    // Arabic text is set larger: the message goes from 16 to 22, and a caption from the button's
    // usual 18 to 23.
    EXPECT_EQ(field->defaultTextFormat().size, 16 + 6);
    auto caption = std::dynamic_pointer_cast<rt::TextField>(prompt->getBtn("ok")->txt);
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->defaultTextFormat().size, 23);
    EXPECT_EQ(caption->text(), "موافق") << "a key given as caption shows its text";
}

using BtnTest = ScreenTest;

TEST_F(BtnTest, SizesItsBackgroundToTheCaptionOrToTheOptions) {
    struct Case {
        const char* name;
        Btn::Options options;
        double width, height;  // < 0: caption size + that much
    };
    // Without paddings the background exceeds the caption by 30 and 10, which is 15 and 5 on each
    // side; paddings of 20 and 8 give 40 and 16. A zero counts as not given, so it cannot ask for
    // a background flush with the text.
    for (const Case& c : {Case{"caption", {}, -30, -10}, Case{"zero paddings are defaults", {0, 0, 0, 0}, -30, -10},
                          Case{"paddings", {0, 0, 20, 8}, -40, -16}, Case{"narrower than its caption", {20, 50, 0, 0}, 20, 50}}) {
        SCOPED_TRACE(c.name);
        auto button = Btn::create("Yes", c.options);
        auto caption = std::dynamic_pointer_cast<rt::TextField>(button->txt);
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->defaultTextFormat().font, "Arial");
        EXPECT_EQ(caption->defaultTextFormat().size, 18);
        EXPECT_EQ(caption->defaultTextFormat().bold, true);
        // Subtracting a negative entry adds it: with -30, a caption 40 wide expects a background
        // of 70.
        const double w = c.width < 0 ? caption->width() - c.width : c.width;
        const double h = c.height < 0 ? caption->height() - c.height : c.height;
        EXPECT_DOUBLE_EQ(button->bg->width(), w);
        EXPECT_DOUBLE_EQ(button->bg->height(), h);
        EXPECT_DOUBLE_EQ(caption->x(), (w - caption->width()) / 2) << "centred, overflowing when narrower";
    }
}

}  // namespace
}  // namespace shell::test
