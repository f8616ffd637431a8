// The sample books' start-up modules and design skin: every class the reader looks up by name is
// there, with the children it reads, and the behaviour classes they name are known before they load.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/MovieClip.h"
#include "runtime/loading/ModuleFactory.h"
#include "runtime/modules/ClassDomain.h"
#include "runtime/modules/ModuleFile.h"
#include "runtime/modules/ModuleLoader.h"
#include "shell/registerShellClasses.h"
#include "tests/shell/ShellTestSupport.h"

namespace shell::test {
namespace {

// One class expected in a module, with the names of the children it must carry. An empty child
// list still demands that the class can be created and is a container. The pointers refer to
// string literals, so nothing here owns text.
struct Symbol {
    const char* name;
    std::vector<const char*> children;
};

// Loads `file` into a fresh domain; fails the test with the loader's reason.
std::shared_ptr<rt::ClassDomain> load(const std::string& file) {
    // Each call gets its own domain on top of the system one, so a class from one module cannot
    // satisfy a check meant for another.
    auto domain = std::make_shared<rt::ClassDomain>(rt::ClassDomain::system());
    rt::ModuleSource source{.path = file, .bytes = readFileBytes(file)};
    const rt::ModuleResult result = rt::loadModule(source, rt::LoaderContext{domain});
    // A failed load is recorded but does not stop the test. The domain is returned regardless, so
    // the lookups that follow may add their own failures; the loader's reason printed here is the
    // one to read first.
    EXPECT_TRUE(result.error.empty()) << file << ": " << result.error;
    return domain;
}

void expectSymbols(const std::shared_ptr<rt::ClassDomain>& domain, const std::vector<Symbol>& symbols) {
    for (const Symbol& s : symbols) {
        SCOPED_TRACE(s.name);
        auto instance = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(domain->create(s.name));
        // A fatal assertion in a helper leaves only the helper. The first class that is absent or
        // not a container therefore ends the check of this list, while the calling test carries on
        // with its next statement. Missing children are reported one by one instead.
        ASSERT_TRUE(instance);
        for (const char* child : s.children) EXPECT_TRUE(instance->getChildByName(child)) << child;
    }
}

TEST(SampleBookSkinTest, TheDesignSkinHasEveryPartTheReaderLooksUp) {
    // Registration comes before the load because the skin's classes name behaviour classes that
    // must already be known when the module is read.
    registerShellClasses();
    rt::installModuleFactory();
    const auto skin = load(englishBook() + "skin/design.mod");
    // The names are matched as strings, so renaming a symbol or child in the skin breaks the
    // reader without any compile error; this table is what catches it. Entries with an empty list
    // are only created, and their contents are not examined.
    expectSymbols(skin, {
        {"PageBG", {}}, {"PreloaderNormal", {}}, {"PreloaderHigh", {}}, {"ZoomCloseBG", {}},
        {"ZoomCloseBtn", {"bg", "txt"}}, {"HighResPreloader", {"bg", "txt"}}, {"ZoomSlider", {"bg", "head"}},
        {"HighResMode", {}}, {"LogoFull", {}}, {"Btn", {"txt", "bg"}}, {"Dialog", {}},
        {"DialogLayout", {"txt", "btnTopPadding", "btnBottomPadding"}},
        {"ExitDialogLayout", {"txt", "btnSidePadding", "btnTopPadding", "btnBottomPadding"}},
        {"InputLayout", {"txt", "inputTxt"}}, {"NoteDialogBox", {"padding", "txt", "bg"}},
        {"WaitPanel", {"bg", "txt", "clockIcon"}}, {"Notifier", {"bg", "message"}},
        {"ContentPreloader", {"bg", "bar"}}, {"SidePanel", {}}, {"SidePanelPaddings", {"padding", "txt"}},
        {"ScrollbarSkin", {"scrubBG", "scrub", "btnUp", "btnDown"}},
        {"ThumbsScrollbarSkin", {"scrubBG", "scrub", "btnUp", "btnDown"}},
        {"ChapterItem", {"bg", "overlay", "btn", "txt", "img"}},
        {"BookmarkItem", {"bookmarkPadding", "bg", "thumb", "thumbBG", "pageTxt", "dateTxt"}},
        {"HighlightItem", {"highlightPadding", "bg", "marker", "txt"}},
        {"NoteItem", {"notePadding", "bg", "thumbFrame", "txt"}},
        {"SearchBox", {"bg", "txt", "field", "btn"}}, {"SearchItem", {"bg", "thumb", "thumbBG", "txt"}},
        {"InstrLayout", {"btnSidePadding", "btnTopPadding", "btnBottomPadding", "bgContainer", "maskFrame",
                         "imgContainer", "txtContainer", "txt", "leftBtn", "rightBtn", "footerContainer", "footerTxt"}},
        {"SliderSkin", {"bg", "bgDone", "head", "caption"}}, {"ThumbnailBtn", {"colorize", "bg", "center"}},
        {"ExtrasLayout", {"bg", "btnPadding"}}, {"BookmarkBtn", {}}, {"Magnifier", {}}, {"SoundBtn", {}},
        {"HeaderBG", {}}, {"HeaderLayout", {"logoPadding", "titlePadding", "btnPadding", "txt"}},
        {"NoteIcon", {"bg"}}, {"SearchIcon", {"bg"}}, {"AudioIcon", {"bg"}}, {"TipsIcon", {"bg"}},
        {"ExtraIcon", {"bg", "symbol", "txt"}},
        {"MobileControls", {"_btnPadding", "chapterBtn", "thumbnailBtn", "bookmarkBtn", "notesBtn", "highlightBtn",
                            "object3DBtn", "flickBtn", "zoomBtn"}},
        {"MobileControlsBG", {}}, {"MobileControlsBGPortrait", {}},
    });
    // The labelled frames that the tools go to.
    for (const auto& [name, labels] : std::vector<std::pair<const char*, std::vector<const char*>>>{
             {"BookmarkBtn", {"off", "on"}}, {"SoundBtn", {"normal", "muted"}}, {"AudioIcon", {"normal", "muted"}},
             {"NoteIcon", {"normal", "active"}}}) {
        // The labels belong to MovieClip, so a symbol that passed the container check above can
        // still fail here if it was built without a timeline.
        auto clip = std::dynamic_pointer_cast<rt::MovieClip>(skin->create(name));
        ASSERT_TRUE(clip) << name;
        for (const char* label : labels) {
            const auto& known = clip->currentLabels();
            // The labels are searched by name and not by position, so their order and any
            // additional labels do not matter.
            EXPECT_TRUE(std::any_of(known.begin(), known.end(), [&](const auto& l) { return l.name == label; }))
                << name << " " << label;
        }
    }
}

TEST(SampleBookSkinTest, TheStartUpModulesHaveTheirClasses) {
    registerShellClasses();
    rt::installModuleFactory();
    // Each module is loaded and checked separately, which also ties every class to the file it
    // must come from: Splash has to be in Splash.dat, not merely somewhere in the book.
    expectSymbols(load(englishBook() + "Containers.dat"),
                  {{"GlobalContainer", {"frame", "stretch", "topLeft", "centerXY", "topRight"}},
                   {"SliderContainer", {"center", "frame"}}, {"ThumbnailContainer", {"thumbs", "frame"}},
                   {"CXContainer", {"frame"}}, {"Logo", {}}, {"Thumb", {"bg", "overlay", "thumbSelected", "img"}},
                   {"ThumbPreloader", {}}});
    expectSymbols(load(englishBook() + "Splash.dat"), {{"Splash", {"bg", "center"}}});
    expectSymbols(load(englishBook() + "Instructions.mod"), {{"Instructions", {"step0", "step1", "step2", "step3"}}});
    // The font module is asked only whether its definitions exist. expectSymbols would not fit,
    // because it creates an instance and requires a display container.
    const auto arabicFont = load(arabicBook() + "fonts/ArabicFont.mod");
    EXPECT_TRUE(arabicFont->hasDefinition("regular"));
    EXPECT_TRUE(arabicFont->hasDefinition("bold"));
    // The absent style shows that hasDefinition really tells names apart, so the two positive
    // checks before it carry weight.
    EXPECT_FALSE(arabicFont->hasDefinition("italic"));
}

}  // namespace
}  // namespace shell::test
