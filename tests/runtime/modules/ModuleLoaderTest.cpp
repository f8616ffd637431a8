/*
 * Loads small modules into a ClassDomain and checks what comes out: the symbols defined, the root
 * object built, or the error text when a load is refused. Most tests load into the fixture's
 * domain, then call create on it to make fresh instances and inspect their children, fields,
 * frames or pixels. Modules with no fixture folder are written to a scratch folder first. The
 * Scheduler and the FontRegistry are shared by the whole process, so the Scheduler is reset around
 * each test and the font test resets the registry itself.
 */
#include "runtime/modules/ModuleLoader.h"

#include <gtest/gtest.h>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/time/Scheduler.h"
#include "runtime/display/Shape.h"
#include "runtime/loading/Loader.h"
#include "runtime/loading/LoaderInfo.h"
#include "runtime/text/FontRegistry.h"
#include "tests/runtime/PixelProbe.h"
#include "tests/runtime/loading/LoadTestSupport.h"
#include "tests/runtime/modules/ModuleTestSupport.h"

namespace rt {
namespace {

using test::TestButton;

// One frame at 30 frames per second, about 33.3 ms; the playback test advances the Scheduler in
// multiples of it.
constexpr double kFrameMs = 1000.0 / 30;

class ModuleLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scheduler::instance().reset();
        // Class names used in manifests must be registered before a load, because a name that is
        // not known makes the whole load fail.
        test::registerTestClasses();
    }
    void TearDown() override { Scheduler::instance().reset(); }

    // Loads the skin fixture into `domain` and returns its root. An error is recorded with EXPECT,
    // which does not stop the test, so the result may be null and callers that use it have to
    // check it.
    std::shared_ptr<DisplayObject> loadSkin() {
        ModuleResult r = test::loadFolder(test::moduleFixture("skin"), domain);
        EXPECT_TRUE(r.error.empty()) << r.error;
        return r.root;
    }
    // Makes a fresh instance from `domain`, which a load must have filled first. The result is
    // null when the name is unknown and also when the object is not a T, so one null check covers
    // both existence and type.
    template <class T = MovieClip>
    std::shared_ptr<T> make(const std::string& name) {
        return std::dynamic_pointer_cast<T>(domain->create(name));
    }
    // The error of loading a module made of `xml` and `files`; the domain must stay as it was.
    std::string loadError(const std::string& xml, const std::map<std::string, std::string>& files = {}) {
        test::writeModule(scratch.path() / "m", xml, files);
        ModuleResult r = test::loadFolder(scratch.path() / "m", domain);
        EXPECT_EQ(nullptr, r.root);
        // Definitions are all or nothing: an error anywhere in the module leaves no symbol behind.
        // The check works only while `domain` was empty before the call, so tests that use
        // loadError() do not load the skin first.
        EXPECT_TRUE(domain->ownNames().empty()) << "a failed load defined symbols";
        return r.error;
    }

    // Each test gets a new child of the system domain. Built-in names resolve through the parent,
    // while names defined by a module stay here and cannot reach the next test.
    std::shared_ptr<ClassDomain> domain = std::make_shared<ClassDomain>(ClassDomain::system());
    test::TempFolder scratch;
};

// Finds a named child and casts it. The result is null when the parent is not a container, the
// name is missing or the type differs. A null parent gives null too, since casting a null pointer
// yields null, so the result of make() can be passed in unchecked.
template <class T>
std::shared_ptr<T> child(const std::shared_ptr<DisplayObject>& parent, const std::string& name) {
    auto container = std::dynamic_pointer_cast<DisplayObjectContainer>(parent);
    return container ? std::dynamic_pointer_cast<T>(container->getChildByName(name)) : nullptr;
}

TEST_F(ModuleLoaderTest, SymbolsBecomeDefinitionsWithNamedChildrenAndFields) {
    ASSERT_NE(nullptr, loadSkin());
    EXPECT_EQ((std::vector<std::string>{"skin.Button", "skin.Panel", "skin.Spinner"}), domain->ownNames());

    auto panel = make("skin.Panel");
    ASSERT_NE(nullptr, panel);
    ASSERT_EQ(5, panel->numChildren());
    EXPECT_EQ("background", panel->getChildAt(0)->name());  // document order is back to front
    EXPECT_NE(nullptr, child<Shape>(panel, "background"));
    EXPECT_NE(nullptr, child<TextField>(panel, "title"));
    EXPECT_NE(nullptr, child<Bitmap>(panel, "icon"));
    EXPECT_NE(nullptr, child<Bitmap>(panel, "badge"));
    auto ok = child<TestButton>(panel, "ok");  // a nested symbol, with its own class
    ASSERT_NE(nullptr, ok);
    EXPECT_DOUBLE_EQ(20, ok->x());
    EXPECT_DOUBLE_EQ(50, ok->y());
    EXPECT_DOUBLE_EQ(0.5, ok->scaleX());
    EXPECT_DOUBLE_EQ(0.5, ok->alpha());
    // The comparison is strict, so a number field that arrived as the text "4" would not pass.
    EXPECT_TRUE(panel->field("padding").strictEquals(Value(4)));
    EXPECT_TRUE(panel->field("theme").strictEquals(Value("dark")));

    auto second = make("skin.Panel");
    EXPECT_NE(panel->getChildByName("title"), second->getChildByName("title"));  // every instance has its own
}

TEST_F(ModuleLoaderTest, RootIsBuiltWithItsFields) {
    auto root = loadSkin();
    ASSERT_NE(nullptr, root);
    EXPECT_NE(nullptr, child<TextField>(root, "title"));
    // A field given by `src` holds the whole text of the file, not its path.
    EXPECT_EQ(test::readWholeFile(test::moduleFixture("skin") / "config.txt"), root->field("xml").toString());
    EXPECT_TRUE(root->field("version").strictEquals(Value(2)));
    EXPECT_TRUE(root->field("debug").strictEquals(Value(true)));
    EXPECT_TRUE(root->field("padding").strictEquals(Value(4)));  // the symbol's own fields come too
}

TEST_F(ModuleLoaderTest, BehaviourClassIsTheSymbolsInstance) {
    loadSkin();
    auto button = make<TestButton>("skin.Button");
    ASSERT_NE(nullptr, button);
    EXPECT_TRUE(button->buttonMode());
    EXPECT_EQ(1, button->builtCalls);
    EXPECT_EQ("OK", button->labelAtBuild);  // the children were there when the class heard of it
}

TEST_F(ModuleLoaderTest, ClipsPlayTheirFramesAndActions) {
    loadSkin();
    auto spinner = make("skin.Spinner");
    ASSERT_NE(nullptr, spinner);
    EXPECT_EQ(4, spinner->totalFrames());
    // A new clip stands on frame 1, so the child that spans frames 1 and 2 is present and the one
    // that spans 3 and 4 is not there yet.
    EXPECT_NE(nullptr, spinner->getChildByName("dot"));
    EXPECT_EQ(nullptr, spinner->getChildByName("bar"));

    // Without the stop, five steps would show frames 2, 3, 1, 2, 3, because frame 4 jumps to 1
    // within its own step. The clip would then be on frame 3 as well, so it is the isPlaying()
    // check that proves the stop worked.
    Scheduler::instance().advance(kFrameMs * 5);
    EXPECT_EQ(3, spinner->currentFrame());  // stopped by frame 3's action
    EXPECT_FALSE(spinner->isPlaying());
    EXPECT_EQ("rest", spinner->currentLabel());
    EXPECT_EQ(nullptr, spinner->getChildByName("dot"));
    EXPECT_NE(nullptr, spinner->getChildByName("bar"));
    auto mover = spinner->getChildByName("mover");
    ASSERT_NE(nullptr, mover);
    // These values come from a key frame. The mover's own placement is x 0 and alpha 1, which the
    // checks after the jump expect to find restored.
    EXPECT_DOUBLE_EQ(20, mover->x());
    EXPECT_DOUBLE_EQ(0.5, mover->alpha());

    // The clip was stopped on frame 3, so it has to be started again before time can carry it to
    // frame 4.
    spinner->play();
    Scheduler::instance().advance(kFrameMs);  // frame 4 jumps back to "spin"
    EXPECT_EQ(1, spinner->currentFrame());
    EXPECT_TRUE(spinner->isPlaying());
    EXPECT_EQ(mover, spinner->getChildByName("mover"));  // it spans every frame, so it stays
    EXPECT_DOUBLE_EQ(0, mover->x());                     // back to its own placement
    EXPECT_DOUBLE_EQ(1, mover->alpha());
    EXPECT_NE(nullptr, spinner->getChildByName("dot"));
}

TEST_F(ModuleLoaderTest, PicturesAreDecodedOnceAndShared) {
    loadSkin();
    auto panel = make("skin.Panel");
    auto icon = child<Bitmap>(panel, "icon");
    auto badge = child<Bitmap>(panel, "badge");
    // The lines below dereference all four pointers, so the test ends here if one of them is null.
    ASSERT_TRUE(icon && icon->bitmapData() && badge && badge->bitmapData());
    EXPECT_EQ(4, icon->bitmapData()->width());
    // Colours are 0xAARRGGBB. In this picture, 4 pixels wide, column 0 is opaque red and column 3
    // is opaque blue.
    EXPECT_EQ(0xFFFF0000u, icon->bitmapData()->getPixel32(0, 2));
    EXPECT_EQ(0xFF0000FFu, icon->bitmapData()->getPixel32(3, 2));
    EXPECT_DOUBLE_EQ(10, icon->x());
    EXPECT_EQ(8, badge->bitmapData()->width());  // the SVG drawn at the size asked for
    EXPECT_EQ(8, badge->bitmapData()->height());
    // A drawn vector may be rounded slightly, so this pixel is compared with a tolerance, unlike
    // the exact values of the PNG above.
    EXPECT_TRUE(test::pixelNear(badge->bitmapData()->getPixel32(4, 4), 0xFF00FF00));
    // Two panels hold the same BitmapData object, not equal copies, so a change to the pixels of
    // one icon would show in the other.
    EXPECT_EQ(icon->bitmapData(), child<Bitmap>(make("skin.Panel"), "icon")->bitmapData());
}

TEST_F(ModuleLoaderTest, ShapesDrawTheirFillsAndGradients) {
    loadSkin();
    // The canvas starts fully transparent, so any colour found below was put there by the panel.
    BitmapData canvas(100, 80, true, 0);
    canvas.draw(*make("skin.Panel"));
    // The centre of column 1 lies 1.5 of 100 pixels along the gradient, so blue is already about 4
    // (255 x 0.015) and red about 251. The tolerance of 8 allows for that, and column 98 mirrors
    // it at the other end.
    EXPECT_TRUE(test::pixelNear(canvas.getPixel32(1, 75), 0xFFFF0000, 8));  // the gradient runs red to blue
    EXPECT_TRUE(test::pixelNear(canvas.getPixel32(98, 75), 0xFF0000FF, 8));
    // The icon stands at x 10, so canvas columns 11 and 12 are its columns 1 and 2, the two on
    // either side of the colour change. An offset of one pixel would fail here.
    EXPECT_TRUE(test::pixelNear(canvas.getPixel32(11, 32), 0xFFFF0000));  // the picture's red half
    EXPECT_TRUE(test::pixelNear(canvas.getPixel32(12, 32), 0xFF0000FF));  // and its blue half
    EXPECT_TRUE(test::pixelNear(canvas.getPixel32(84, 34), 0xFF00FF00));  // the badge
    // The button's face (#3366CC) at half scale and half alpha over the gradient, clear of its label.
    const uint32_t over = canvas.getPixel32(47, 68);
    // The centre of column 47 is at 47.5, so `along` is 0.475. The gradient's red there is 255 x
    // 0.525, about 134, and averaged with the face's 51 gives about 92. Blue is about 121,
    // averaged with 204 to give about 163.
    const double along = 47.5 / 100;
    EXPECT_NEAR((0x33 + 255 * (1 - along)) / 2, int((over >> 16) & 0xFF), 12);
    EXPECT_NEAR((0xCC + 255 * along) / 2, int(over & 0xFF), 12);
    // The gradient changes from left to right only, so row 75 of the same column gives the colour
    // expected at row 68. Setting the alpha bits also requires the pixel to be opaque.
    EXPECT_TRUE(test::pixelNear(canvas.getPixel32(52, 68), 0xFF000000 | canvas.getPixel32(52, 75)));  // past the face
}

TEST_F(ModuleLoaderTest, TextFieldsTakeTheirFormat) {
    loadSkin();
    auto title = child<TextField>(make("skin.Panel"), "title");
    ASSERT_NE(nullptr, title);
    EXPECT_EQ("Chapters", title->text());
    const TextFormat f = title->defaultTextFormat();
    // The members of the format are optional. Each fallback here differs from the value expected,
    // so a member that was never set fails its check instead of passing by luck.
    EXPECT_EQ("Times New Roman", f.font.value_or(""));
    EXPECT_EQ(14, f.size.value_or(0));
    EXPECT_EQ(0x112233u, f.color.value_or(0));
    EXPECT_TRUE(f.bold.value_or(false));
    EXPECT_EQ(TextFormatAlign::Center, f.align.value_or(TextFormatAlign::Left));
    EXPECT_EQ(TextFieldAutoSize::Left, title->autoSize());
    EXPECT_EQ(1, title->numLines());
    EXPECT_DOUBLE_EQ(10, title->x());
}

TEST_F(ModuleLoaderTest, ModulesInSeparateDomainsStayApart) {
    // `shared` stands between the system domain and the two module domains. It has to stay without
    // their names, which shows that a load defines symbols in the domain it is given and not
    // further up.
    auto shared = std::make_shared<ClassDomain>(ClassDomain::system());
    auto first = std::make_shared<ClassDomain>(shared), second = std::make_shared<ClassDomain>(shared);
    ASSERT_EQ("", test::loadFolder(test::moduleFixture("skin"), first).error);
    ASSERT_EQ("", test::loadFolder(test::moduleFixture("other"), second).error);

    EXPECT_NE(nullptr, std::dynamic_pointer_cast<TestButton>(first->create("skin.Button")));
    auto other = std::dynamic_pointer_cast<MovieClip>(second->create("skin.Button"));
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(nullptr, std::dynamic_pointer_cast<TestButton>(other));
    // A stroke is centred on the outline, so 2 px adds 1 px on each side: 30 + 1 + 1 = 32.
    EXPECT_DOUBLE_EQ(32, other->width());  // its own 30 x 30 face with a 2 px stroke
    EXPECT_FALSE(second->hasDefinition("skin.Panel"));
    EXPECT_FALSE(shared->hasDefinition("skin.Button"));
    EXPECT_TRUE(std::make_shared<ClassDomain>(first)->hasDefinition("skin.Panel"));
}

TEST_F(ModuleLoaderTest, AModuleUsesSymbolsItsDomainAlreadyKnows) {
    ASSERT_NE(nullptr, loadSkin());
    // The module below does not define skin.Button itself; the name is found through this domain's
    // parent, where the skin was loaded. The variable hides the child() helper in this test, so
    // the casts are written out.
    auto child = std::make_shared<ClassDomain>(domain);
    test::writeModule(scratch.path() / "user",
                      R"(<module><symbol name="Toolbar"><instance name="b" symbol="skin.Button"/></symbol></module>)");
    ASSERT_EQ("", test::loadFolder(scratch.path() / "user", child).error);
    auto toolbar = std::dynamic_pointer_cast<MovieClip>(child->create("Toolbar"));
    ASSERT_NE(nullptr, toolbar);
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<TestButton>(toolbar->getChildByName("b")));
}

TEST_F(ModuleLoaderTest, CodeEntryMakesTheRootAfterItsFields) {
    // The root names both a symbol and a code entry: the object is made by the code entry and
    // filled with the children of Main.
    test::writeModule(
        scratch.path() / "engine",
        R"(<module><symbol name="Main"><shape name="bg"><rect width="4" height="4" fill="#000000"/></shape></symbol>
                         <root symbol="Main" code="test.Engine"><field name="xml" src="config.xml"/></root></module>)",
        {{"config.xml", "<config/>"}});
    ModuleResult r = test::loadFolder(scratch.path() / "engine", domain);
    auto engine = std::dynamic_pointer_cast<test::TestEngine>(r.root);
    ASSERT_NE(nullptr, engine) << r.error;
    // The class took this copy of the field when it was built, so the text shows that fields are
    // set before the class is told.
    EXPECT_EQ("<config/>", engine->configAtBuild);
    EXPECT_NE(nullptr, engine->getChildByName("bg"));
    EXPECT_EQ(nullptr,
              std::dynamic_pointer_cast<test::TestEngine>(domain->create("Main")));  // the symbol itself is plain
}

TEST_F(ModuleLoaderTest, RootsWithoutASymbol) {
    test::writeModule(scratch.path() / "code",
                      R"(<module><root code="test.Engine"><field name="xml" value="x"/></root></module>)");
    auto engine = std::dynamic_pointer_cast<test::TestEngine>(test::loadFolder(scratch.path() / "code", domain).root);
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ("x", engine->configAtBuild);

    // With no root element the load still succeeds: it gives a MovieClip without children and
    // defines the module's symbols as usual.
    test::writeModule(scratch.path() / "plain", R"(<module><symbol name="Dot"/></module>)");
    auto plain = std::dynamic_pointer_cast<MovieClip>(test::loadFolder(scratch.path() / "plain", domain).root);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(0, plain->numChildren());
    EXPECT_TRUE(domain->hasDefinition("Dot"));
}

TEST_F(ModuleLoaderTest, NamesThatAreNotCompiledInOrDefinedAreRefused) {
    // In the first three messages the element is given as a path, by name where it has one and
    // otherwise by its position counted from 1. The nameless instance inside symbol A is therefore
    // instance[1].
    const std::pair<std::string, std::string> cases[] = {
        {R"(<module><root code="NoSuchEngine"/></module>)", "/module/root[1]: unknown code entry: NoSuchEngine"},
        {R"(<module><symbol name="A" class="NoSuchButton"/></module>)",
         "/module/symbol[@name=\"A\"]: unknown behaviour class: NoSuchButton"},
        {R"(<module><symbol name="A"><instance symbol="Nowhere"/></symbol></module>)",
         "/module/symbol[@name=\"A\"]/instance[1]: unknown symbol: Nowhere"},
        {R"(<module><root symbol="Nowhere"/></module>)", "unknown symbol: Nowhere"},
    };
    for (const auto& [xml, message] : cases) {
        const std::string error = loadError(xml);
        EXPECT_NE(std::string::npos, error.find(message)) << error;
        // A result of 0 means that the message begins with the scratch path, not merely that it
        // contains it.
        EXPECT_EQ(0u, error.find(scratch.path().string())) << "the error names the module: " << error;
    }
}

TEST_F(ModuleLoaderTest, FileProblemsAreReportedWithTheirPaths) {
    const std::string picture = R"(<module><symbol name="A"><bitmap src="art/p.png"/></symbol></module>)";
    EXPECT_NE(std::string::npos, loadError(picture).find("art/p.png: no such file"));
    // The file exists this time but cannot be decoded. What follows the path is left open, so the
    // wording of decoding errors may change without breaking this test.
    EXPECT_NE(std::string::npos, loadError(picture, {{"art/p.png", "not a picture"}}).find("art/p.png: "));
    EXPECT_NE(
        std::string::npos,
        loadError(R"(<module><root><field name="xml" src="c.txt"/></root></module>)").find("c.txt: no such file"));
    EXPECT_NE(std::string::npos, loadError(R"(<module><bogus/></module>)").find("module.xml:1: /module/bogus[1]"));
    // A folder without a manifest is reported in the same form as any other file that is not
    // there.
    std::filesystem::create_directories(scratch.path() / "empty");
    EXPECT_NE(std::string::npos,
              test::loadFolder(scratch.path() / "empty", domain).error.find("module.xml: no such file"));
}

TEST_F(ModuleLoaderTest, FilesAreReadWithinTheirLimit) {
    test::writeModule(scratch.path() / "big", R"(<module><root><field name="xml" src="c.txt"/></root></module>)",
                      {{"c.txt", std::string(100, 'x')}});
    ModuleLimits limits;
    // The limit is inclusive: the file has 100 bytes, so 99 refuses it and 100, set further down,
    // lets it through.
    limits.maxFileBytes = 99;
    ModuleResult r = ModuleLoader::load(ModuleFile::folder(scratch.path() / "big"), {domain}, limits);
    EXPECT_NE(std::string::npos, r.error.find("c.txt: larger than 99 bytes")) << r.error;
    limits.maxFileBytes = 100;
    EXPECT_EQ("", ModuleLoader::load(ModuleFile::folder(scratch.path() / "big"), {domain}, limits).error);
}

TEST_F(ModuleLoaderTest, SymbolicLinksDoNotLeadOutOfAFolderModule) {
    test::writeModule(scratch.path() / "outside", "", {{"secret.txt", "secret"}});
    test::writeModule(scratch.path() / "linked", R"(<module><root><field name="xml" src="s.txt"/></root></module>)");
    // The manifest's "s.txt" has no ".." and no leading slash, so a check of the text alone would
    // accept it. The link has to be followed to find that it ends in another folder.
    std::filesystem::create_symlink(scratch.path() / "outside" / "secret.txt", scratch.path() / "linked" / "s.txt");
    ModuleResult r = test::loadFolder(scratch.path() / "linked", domain);
    EXPECT_NE(std::string::npos, r.error.find("s.txt: leaves the module")) << r.error;
}

TEST_F(ModuleLoaderTest, FontsAreRegisteredUnderTheModulesFamilies) {
    // The font is read from the machine's own installation, so the test fails at the next line
    // where this file is absent.
    const std::string face = test::readWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    ASSERT_FALSE(face.empty());
    const std::string xml = R"(<module><font family="Module Test Sans" style="bold" src="fonts/face.ttf"/>
        <symbol name="Label"><text name="t" font="Module Test Sans" bold="true">Hi</text></symbol></module>)";
    test::writeModule(scratch.path() / "font", xml, {{"fonts/face.ttf", face}});
    ASSERT_EQ("", test::loadFolder(scratch.path() / "font", domain).error);
    EXPECT_TRUE(FontRegistry::instance().hasFamily("Module Test Sans"));
    // The domain is new but the registry is shared, so this load registers a family that is
    // already there.
    EXPECT_EQ("", test::loadFolder(scratch.path() / "font", std::make_shared<ClassDomain>()).error);  // again: harmless

    test::writeModule(scratch.path() / "badfont", R"(<module><font family="Broken" src="f.ttf"/></module>)",
                      {{"f.ttf", "not a font"}});
    ModuleResult bad = test::loadFolder(scratch.path() / "badfont", domain);
    EXPECT_NE(std::string::npos, bad.error.find("f.ttf: ")) << bad.error;
    // A file that is refused must not leave its family name behind in the registry.
    EXPECT_FALSE(FontRegistry::instance().hasFamily("Broken"));
    // The registry outlives this test, so it is reset before other tests can find the family added
    // here.
    FontRegistry::instance().reset();
}

TEST_F(ModuleLoaderTest, WithoutADomainAModuleGetsItsOwn) {
    // The second argument names no domain. The source is given by path with no bytes, and its last
    // member is true because it is a folder; the packer tests pass false together with the bytes
    // of an archive.
    ModuleResult r = ModuleLoader::load(ModuleSource{test::moduleFixture("skin").string(), {}, true}, {});
    ASSERT_NE(nullptr, r.root) << r.error;
    // The panel's "ok" is an instance of another symbol of the skin, so the private domain must
    // have resolved names while the root was being built.
    EXPECT_NE(nullptr, child<TestButton>(r.root, "ok"));
    EXPECT_FALSE(ClassDomain::system()->hasDefinition("skin.Panel"));
}

TEST_F(ModuleLoaderTest, LoaderHandsModulesToTheFactory) {
    // This has to come before load(), since the Loader turns a module into content through the
    // factory installed here.
    installModuleFactory();
    auto loader = std::make_shared<Loader>();
    test::LoadEventLog log;
    log.attach(*loader->contentLoaderInfo());
    loader->load(URLRequest(test::moduleFixture("skin").string()), LoaderContext{domain});
    // The load reports its outcome through events, so the test pumps until the log has seen the
    // end and only then looks at the result.
    ASSERT_TRUE(test::pumpUntil([&] { return log.ended(); })) << log.summary();
    ASSERT_EQ(1, log.count("complete")) << log.errorText;
    ASSERT_NE(nullptr, loader->content());
    EXPECT_TRUE(loader->content()->field("debug").toBoolean());
    EXPECT_TRUE(domain->hasDefinition("skin.Spinner"));
}

}  // namespace
}  // namespace rt
