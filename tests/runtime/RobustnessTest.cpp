// Damaged input for everything that reads outside data: cut short, bytes overwritten, ranges dropped
// or repeated, odd values in well-formed documents. Nothing may crash; every reader either gives a
// usable result or says what is wrong. The seeds are fixed, so a failure repeats; the sanitizer sweep
// (tests/sanitizers/README.md) runs the same cases under ASan and UBSan.
#include <cairo.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <regex.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "runtime/display/BitmapData.h"
#include "runtime/values/Errors.h"
#include "runtime/values/Escape.h"
#include "runtime/display/Graphics.h"
#include "runtime/render/Renderer.h"
#include "runtime/time/Scheduler.h"
#include "runtime/values/Value.h"
#include "runtime/host/ScreenSize.h"
#include "runtime/loading/ImageDecoder.h"
#include "runtime/media/AudioDecoder.h"
#include "runtime/media/VideoDecoder.h"
#include "runtime/modules/ModuleFile.h"
#include "runtime/modules/ModulePacker.h"
#include "runtime/modules/ModuleReader.h"
#include "runtime/modules/PathData.h"
#include "runtime/storage/ValueJson.h"
#include "runtime/storage/ZipArchive.h"
#include "runtime/text/CharacterRestriction.h"
#include "runtime/text/TextField.h"
#include "runtime/text/Utf16.h"
#include "tests/runtime/loading/TestPictures.h"
#include "tests/runtime/media/MediaFixtures.h"
#include "tests/runtime/modules/ModuleTestSupport.h"
#include "tests/runtime/storage/StorageTestFolder.h"

namespace rt {
namespace {

namespace fs = std::filesystem;

// The source of randomness for the tests here. The same seed gives the same sequence with the same
// standard library; the distribution's algorithm is left to the implementation, so another library
// may damage the input differently.
class Dice {
public:
    explicit Dice(uint32_t seed) : rng_(seed) {}
    // 0 .. n-1 (0 for n == 0).
    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
    // Takes the array by reference so that its length is deduced. A NUL in a char array is an
    // ordinary entry and can be picked.
    template <class T, size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(N)];
    }
    char byte() { return static_cast<char>(below(256)); }

private:
    std::mt19937 rng_;
};

// Bytes that mean something to the formats read here.
constexpr char kTelling[] = {'\0', '\xFF', '\x7F', '\x80', '\xC3', '<', '>', '"',
                             '&',  '/',    '0',    '9',    '-',    '.', 'e', '['};

// `count` damaged copies of `valid`, in four kinds taken in turn: cut short; up to eight bytes
// overwritten; a range dropped or repeated; the first bytes (a signature) kept with a random tail.
std::vector<std::string> variations(std::string_view valid, size_t count, uint32_t seed) {
    // The valid input must not be empty, since the second kind writes to a position inside it.
    Dice dice(seed);
    std::vector<std::string> out;
    for (size_t k = 0; k < count; ++k) {
        std::string v(valid);
        // The kind follows from the index and not from chance, so 200 copies hold 50 of each kind.
        switch (k % 4) {
            // The new length runs from 0 to one less than the full size, so this kind is always
            // shorter than the original.
            case 0: v.resize(dice.below(v.size())); break;
            case 1:
                // One to eight writes, about half of them from the telling bytes. Two writes may
                // hit the same position, and a byte may be replaced by itself.
                for (size_t n = 1 + dice.below(8); n > 0; --n)
                    v[dice.below(v.size())] = dice.below(2) ? dice.pick(kTelling) : dice.byte();
                break;
            case 2: {
                const size_t at = dice.below(v.size());
                // The range stays inside the text: at position 90 of 100 bytes the length is 1 to
                // 10. Both outcomes shift everything behind the range, which upsets stored offsets
                // and lengths.
                const size_t length = 1 + dice.below(std::min<size_t>(64, v.size() - at));
                if (dice.below(2))
                    v.erase(at, length);
                else
                    v.insert(at, v.substr(at, length));
                break;
            }
            default:
                // Keeps 0 to 16 leading bytes, then adds 0 to 255 random ones, so a decoder chosen
                // by signature can be reached with nonsense behind it.
                v.resize(dice.below(std::min<size_t>(16, v.size()) + 1));
                for (size_t n = dice.below(256); n > 0; --n) v += dice.byte();
                break;
        }
        out.push_back(std::move(v));
    }
    return out;
}

// `count` copies of `text` with the content of one quoted value each replaced by an odd value.
std::vector<std::string> oddValues(const std::string& text, size_t count, uint32_t seed) {
    static const char* const kOdd[] = {
        "",           "-1",          "0",         "-0",       "1e309",     "nan",   "inf",     "1e-320",
        "99999999999", "2147483648", "-2147483649", "#GGGGGG", "#12345",   "0x",    "../x.png", "/abs.png",
        "a//b.png",   "C:\\x.png",   "art/",      "skin.Panel", "skin.Button", "MovieClip", "spin", "true",
        " 1 ",        "1.5",         "M0 0 Q",    "m1e308 0 l1e308 0 l1e308 0", "none", "&amp;", "&#0;"};
    // Quotes are taken in pairs in the order they appear, first with second, third with fourth. An
    // escaped quote in JSON counts like any other, so a pair there may enclose just a part of a
    // string.
    std::vector<size_t> quotes;
    for (size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 1)) quotes.push_back(at);
    Dice dice(seed);
    std::vector<std::string> out;
    // Text with fewer than two quotes gives no copies at all instead of an endless search for a
    // pair.
    for (size_t k = 0; k < count && quotes.size() >= 2; ++k) {
        // Yields an even index. With seven quotes the choice is 0, 2 or 4, and the unpaired last
        // one is left alone.
        const size_t pair = 2 * dice.below(quotes.size() / 2);
        std::string v = text;
        // Replaces what lies between the quotes and keeps the quotes themselves. For quotes at 5
        // and 9 that is three characters from position 6.
        v.replace(quotes[pair] + 1, quotes[pair + 1] - quotes[pair] - 1, dice.pick(kOdd));
        out.push_back(std::move(v));
    }
    return out;
}

// glib refuses NUL bytes, which are valid UTF-8.
bool validUtf8(std::string s) {
    // The string is taken by value, so the replacement does not reach the caller's text.
    std::replace(s.begin(), s.end(), '\0', ' ');
    return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

TEST(ImageDecoderFuzz, DamagedPicturesDecodeOrFailWithAReason) {
    const std::string svg =
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="9" viewBox="0 0 12 9">)svg"
        R"svg(<linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>)svg"
        R"svg(</linearGradient><rect width="12" height="9" fill="url(#g)"/>)svg"
        R"svg(<path d="M1 1 C4 8 8 0 11 8 Z" stroke="#000"/></svg>)svg";
    const std::string seeds[] = {
        test::encodePng(9, 7, test::halves(0x80FF0000, 0xFF00FF00, 9)),
        test::encodePng(5, 3, test::halves(0xFF102030, 0xFF405060, 5), false),
        test::encodeJpeg(16, 9, test::halves(0xFFFF0000, 0xFF0000FF, 16)),
        svg,
    };
    // Each picture gets its own seed, 1 to 4, so the four formats are not damaged at matching
    // random choices.
    uint32_t seed = 1;
    for (const std::string& valid : seeds) {
        for (const std::string& bytes : variations(valid, 200, seed++)) {
            const ImageDecoder::Result r = ImageDecoder::decode(bytes);
            // Exactly one outcome is allowed: a bitmap with an empty error, or no bitmap and a
            // reason.
            if (r.bitmap) {
                EXPECT_TRUE(r.error.empty()) << r.error;
                EXPECT_GT(r.bitmap->width(), 0);
                EXPECT_GT(r.bitmap->height(), 0);
                // Widened before the multiplication, because the product of two int sides could
                // overflow.
                EXPECT_LE(int64_t(r.bitmap->width()) * r.bitmap->height(), BitmapData::kMaxPixels);
            } else {
                EXPECT_FALSE(r.error.empty());
            }
        }
    }
}

TEST(ModuleReaderFuzz, DamagedManifestsAreReadOrRefusedWithPlacedMessages) {
    const std::string skin = test::readWholeFile(test::moduleFixture("skin") / ModuleFile::kManifest);
    // Makes sure the undamaged manifest reads well; otherwise refusals further down would prove
    // nothing.
    ASSERT_TRUE(ModuleReader::read(skin, "skin").ok());
    std::vector<std::string> cases = variations(skin, 400, 11);
    for (std::string& v : oddValues(skin, 600, 12)) cases.push_back(std::move(v));
    ModuleLimits limits;
    // A small limit makes the cap on messages easy to reach. The check allows one message beyond
    // it, so at most six here.
    limits.maxErrors = 5;
    for (const std::string& xml : cases) {
        const ModuleReadResult r = ModuleReader::read(xml, "skin", limits);
        EXPECT_LE(r.errors.size(), limits.maxErrors + 1);
        for (const std::string& e : r.errors) EXPECT_TRUE(e.starts_with("skin:")) << e;
        // A refused manifest has been checked through its messages; its module content is not
        // looked at.
        if (!r.ok()) continue;
        // These are the promises later stages rely on: a symbol has a name, its frame count lies
        // between 1 and the limit, and a child's frame range is not reversed.
        for (const SymbolDescription& s : r.module.symbols) {
            EXPECT_FALSE(s.name.empty());
            EXPECT_GE(s.totalFrames, 1);
            EXPECT_LE(s.totalFrames, limits.maxFrames);
            for (const ChildDescription& c : s.children) EXPECT_LE(c.firstFrame, c.lastFrame) << c.where;
        }
    }
}

// Odd values the reader lets through must build and draw: sizes of zero, far coordinates, curves
// out to 1e308, frame ranges at their ends.
TEST(ModuleLoaderFuzz, OddValuesThatPassTheReaderBuildAndDraw) {
    // The scheduler is shared by the whole process, so it is reset before and after to keep this
    // test's modules from mixing with those of others.
    Scheduler::instance().reset();
    test::registerTestClasses();
    const fs::path fixture = test::moduleFixture("skin");
    const std::string skin = test::readWholeFile(fixture / ModuleFile::kManifest);
    // The manifest alone is varied; the files it refers to are written unchanged beside it.
    std::map<std::string, std::string> files;
    for (const char* f : {"art/icon.png", "art/badge.svg", "config.txt"}) files[f] = test::readWholeFile(fixture / f);
    test::TempFolder scratch;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cr = cairo_create(surface);
    Renderer renderer;
    size_t built = 0;
    for (const std::string& xml : oddValues(skin, 300, 13)) {
        const ModuleReadResult read = ModuleReader::read(xml, "skin");
        if (!read.ok()) continue;
        const fs::path folder = scratch.path() / std::to_string(built);
        test::writeModule(folder, xml, files);
        // A fresh domain on top of the system one for each module, so symbols of the same name
        // from an earlier round are not found in place of this round's.
        auto domain = std::make_shared<ClassDomain>(ClassDomain::system());
        const ModuleResult loaded = test::loadFolder(folder, domain);
        // Root and error exclude each other: a missing root needs a message, and a root must come
        // without one.
        EXPECT_NE(loaded.root == nullptr, loaded.error.empty()) << loaded.error;
        if (!loaded.root) continue;
        ++built;
        // Each symbol is built and drawn by itself, since the root need not place all of them on
        // the stage.
        for (const SymbolDescription& symbol : read.module.symbols) {
            const std::shared_ptr<DisplayObject> object = domain->create(symbol.name);
            ASSERT_NE(nullptr, object) << symbol.name;
            (void)object->getBounds(object.get());
            renderer.renderTo(*object, cr);
        }
        renderer.renderTo(*loaded.root, cr);
        fs::remove_all(folder);
    }
    // Guards against an empty success: if nearly all variations were refused, the loop would pass
    // without having drawn much.
    EXPECT_GT(built, 50u);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    Scheduler::instance().reset();
}

// Every path under `base` except the archive itself lies inside `target`.
void expectOnlyInside(const fs::path& base, const std::string& archive, const std::string& target) {
    // The slash matters in the prefix test: with target "out", the path "out/a" is inside while
    // "outer" is not.
    for (const std::string& p : test::treeBelow(base))
        EXPECT_TRUE(p == archive || p == target || p.starts_with(target + "/")) << p;
}

TEST(ZipArchiveFuzz, DamagedArchivesListReadAndExtractOnlyInsideTheTarget) {
    test::TempFolder base;
    const fs::path packed = base.path() / "skin.mod";
    ASSERT_TRUE(ModulePacker::pack(test::moduleFixture("skin"), packed).ok());
    const std::string valid = test::readWholeFile(packed);
    // The packed original has to go, because expectOnlyInside accepts nothing in the base folder
    // but the damaged archive and the target.
    fs::remove(packed);
    const fs::path file = base.path() / "damaged.zip";
    ZipLimits limits;
    // Low limits, 64 entries, 64 KiB for one entry and 256 KiB in all, so that damaged size fields
    // can run into them with a small archive.
    limits.maxEntries = 64;
    limits.maxEntryBytes = 1 << 16;
    limits.maxTotalBytes = 1 << 18;
    size_t k = 0;
    for (const std::string& bytes : variations(valid, 240, 21)) {
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before the archive is opened. Truncation removes the tail of a longer predecessor.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        const ZipArchive zip(file);
        if (!zip.isOpen()) {
            EXPECT_FALSE(zip.openError().empty());
            continue;
        }
        const std::vector<ZipEntry> entries = zip.entries();
        EXPECT_EQ(zip.entryCount(), entries.size());
        for (const ZipEntry& e : entries) {
            if (e.isDirectory) continue;
            // Entries are read by the name found in the damaged directory, so listing and reading
            // have to cope with the same odd names.
            const auto read = zip.readEntry(e.name, limits.maxEntryBytes);
            if (read.ok())
                EXPECT_LE(read.value.size(), limits.maxEntryBytes);
            else
                EXPECT_FALSE(read.error.empty());
        }
        // Extraction syncs every file it writes, so only every eighth archive is extracted.
        if (k++ % 8 != 0) continue;
        // The counter moves only for archives that opened, so damaged ones that were refused do
        // not use up a turn.
        const ZipExtractResult extracted = zip.extractAll(base.path() / "out", limits);
        EXPECT_LE(extracted.bytesWritten, limits.maxTotalBytes);
        expectOnlyInside(base.path(), "damaged.zip", "out");
        // Clears the target so that the next extraction starts from nothing and its files are not
        // mistaken for earlier ones.
        fs::remove_all(base.path() / "out");
    }
}

TEST(ModuleFileFuzz, DamagedModuleBytesFailReadsWithTheReason) {
    test::TempFolder base;
    const fs::path packed = base.path() / "skin.mod";
    ASSERT_TRUE(ModulePacker::pack(test::moduleFixture("skin"), packed).ok());
    for (const std::string& bytes : variations(test::readWholeFile(packed), 120, 31)) {
        // Works on bytes in memory; the given name serves as the start of the messages, which the
        // checks below rely on.
        const ModuleFile module = ModuleFile::archiveBytes(bytes, "damaged.mod");
        const auto manifest = module.read(ModuleFile::kManifest, 1 << 20);
        if (!manifest) {
            EXPECT_TRUE(manifest.error.starts_with("damaged.mod")) << manifest.error;
            continue;
        }
        // The manifest may still come out whole or changed. Its messages then carry the archive's
        // name followed by the path inside it.
        const ModuleReadResult r = ModuleReader::read(manifest.value, "damaged.mod/module.xml");
        for (const std::string& e : r.errors) EXPECT_TRUE(e.starts_with("damaged.mod/module.xml:")) << e;
    }
}

TEST(ValueJsonFuzz, DamagedTextParsesOrIsRefused) {
    // Covers an escaped accent, a surrogate pair, numbers with fraction and exponent, empty
    // containers and the escaped characters, so that damage can fall on each of these.
    const std::string valid =
        R"({"title":"Caf\u00e9 \ud83d\ude00","pages":[1,2.5,-3e-7,1e308,true,false,null],)"
        R"("nested":{"a":[[],{}],"b":"\"quoted\" \\ \/ \n"},"last":0})";
    ASSERT_TRUE(ValueJson::parse(valid));
    std::vector<std::string> cases = variations(valid, 600, 41);
    for (std::string& v : oddValues(valid, 200, 42)) cases.push_back(std::move(v));
    for (const std::string& text : cases) {
        const std::optional<Value> v = ValueJson::parse(text);
        if (!v) continue;
        // What was read is stored again as valid UTF-8 JSON that reads back the same.
        const std::string again = ValueJson::stringify(*v);
        EXPECT_TRUE(validUtf8(again)) << text;
        const std::optional<Value> reread = ValueJson::parse(again);
        ASSERT_TRUE(reread) << again;
        // Compares the written texts and not the values: writing, reading and writing again must
        // settle at once.
        EXPECT_EQ(again, ValueJson::stringify(*reread));
    }
}

TEST(ValueJsonFuzz, NestingPastTheLimitIsRefusedInsteadOfOverflowingTheStack) {
    // Builds depth openings, the inner text and as many closings. Depth 2 with a brace and "1"
    // gives {"k":{"k":1}}.
    auto nested = [](int depth, char open, const char* inner, char close) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += open + std::string(open == '{' ? "\"k\":" : "");
        text += inner;
        return text + std::string(size_t(depth), close);
    };
    // Checks both sides of the limit for arrays and objects: the exact depth is accepted and one
    // more is refused. The 200000 levels further down would overflow the stack if the parser
    // descended before checking.
    EXPECT_TRUE(ValueJson::parse(nested(ValueJson::kMaxDepth, '[', "1", ']')));
    EXPECT_TRUE(ValueJson::parse(nested(ValueJson::kMaxDepth, '{', "1", '}')));
    EXPECT_FALSE(ValueJson::parse(nested(ValueJson::kMaxDepth + 1, '[', "1", ']')));
    EXPECT_FALSE(ValueJson::parse(nested(ValueJson::kMaxDepth + 1, '{', "1", '}')));
    EXPECT_FALSE(ValueJson::parse(nested(200000, '[', "", ']')));
    EXPECT_FALSE(ValueJson::parse(nested(200000, '{', "{}", '}')));
}

// A POSIX extended expression that must match the whole text.
class Grammar {
public:
    // The pattern has to carry its own ^ and $, since regexec is content with a match anywhere.
    // REG_NOSUB is enough because only the yes or no is used.
    explicit Grammar(const char* pattern) { regcomp(&regex_, pattern, REG_EXTENDED | REG_NOSUB); }
    ~Grammar() { regfree(&regex_); }
    // A copied regex_t would be freed twice.
    Grammar(const Grammar&) = delete;
    Grammar& operator=(const Grammar&) = delete;
    // Matching ends at the first NUL because the text is passed as a C string; the texts generated
    // here contain none.
    bool matches(const std::string& text) const { return regexec(&regex_, text.c_str(), 0, nullptr, 0) == 0; }

private:
    regex_t regex_;
};

// The value of base-2^bits digits, correctly rounded; nullopt past 128 bits.
std::optional<double> integerValue(std::string_view digits, int bits) {
    unsigned __int128 v = 0;
    for (char c : digits) {
        // Stops when the next shift would push set bits out at the top. Checking before the shift
        // means no digit is lost unnoticed.
        if (v >> (128 - bits)) return std::nullopt;
        // For "1f" with 4 bits the value goes from 1 to 1 * 16 + 15 = 31. The digits must fit the
        // base, which the prefix grammar has checked.
        v = v << bits | unsigned(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    // The sum is exact until here, so rounding happens once; rounding digit by digit could end on
    // a neighbouring double.
    return double(v);
}

// ToNumber by its grammar: decimal literals (through strtod), 0x/0o/0b integers, else NaN; nullopt
// for integers too long to check here.
std::optional<double> expectedNumber(std::string text) {
    static const Grammar decimal("^[+-]?(Infinity|([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?)$");
    static const Grammar prefixed("^0([xX][0-9a-fA-F]+|[oO][0-7]+|[bB][01]+)$");
    const size_t begin = text.find_first_not_of(" \t\n");
    // Empty or blank text counts as 0 and not as NaN.
    if (begin == std::string::npos) return 0;
    text = text.substr(begin, text.find_last_not_of(" \t\n") - begin + 1);
    // The prefixed form takes no sign, so "0x1f" gives 31 while "-0x1f" fits neither grammar and
    // becomes NaN.
    if (prefixed.matches(text)) {
        const char p = char(std::tolower(text[1]));
        return integerValue(std::string_view(text).substr(2), p == 'x' ? 4 : p == 'o' ? 3 : 1);
    }
    // The grammar has to come first, because strtod by itself also accepts forms such as "inf",
    // "nan" and numbers with trailing text.
    if (decimal.matches(text)) return std::strtod(text.c_str(), nullptr);
    return std::numeric_limits<double>::quiet_NaN();
}

TEST(StringToNumberFuzz, AgreesWithTheGrammarOnGeneratedLiterals) {
    static const char* const kPieces[] = {"0",  "7",  "12", "0000", "9007199254740993", ".", ".5", "e",  "E",  "e-",
                                          "e+", "e9", "e400", "e-400", "e0000000000000000000001", "-", "+", " ",
                                          "\t", "x",  "0x", "0X1f", "0o", "0o17", "0b", "0b101", "Infinity", "inf",
                                          "!",  "_",  ",",  "\xC2\xA0", "\xFF", "\xE2\x80"};
    Dice dice(51);
    for (int k = 0; k < 3000; ++k) {
        std::string text;
        for (size_t n = 1 + dice.below(6); n > 0; --n) text += dice.pick(kPieces);
        // Called before the filter, so texts whose value is not compared still have to be
        // survived.
        const double got = Value::stringToNumber(text);
        const std::optional<double> expected = expectedNumber(text);
        const bool asciiOnly = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
        if (!asciiOnly || !expected) continue;  // non-ASCII pieces are there to reach the trimming of other spaces
        const double want = *expected;
        // NaN is unequal to itself and needs its own check. The plain comparison treats 0 and -0
        // as equal, so the sign of zero is not covered.
        if (std::isnan(want))
            EXPECT_TRUE(std::isnan(got)) << '"' << text << "\" gave " << got;
        else
            EXPECT_EQ(want, got) << '"' << text << '"';
    }
}

TEST(StringToNumberFuzz, ExponentsFollowedByOtherTextAreNotNumbers) {
    // The number at the start must not win, even when its exponent already settles the value as
    // infinity or zero.
    for (const char* text : {"1e400x", "1e400 x", "2e3!", "1e5x", "1e1!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!", "5e-400-",
                             "1e99999999999999999999999999999999999..."})
        EXPECT_TRUE(std::isnan(Value::stringToNumber(text))) << text;
}

TEST(EscapeFuzz, UnescapeUndoesEscapeAndSurvivesBrokenSequences) {
    // Holds pieces of escape sequences together with lone halves of surrogate pairs. Three of four
    // units come from here, so broken sequences turn up often.
    static const char16_t kUnits[] = {u'%', u'u', u'U', u'0', u'7', u'a', u'F', u'g', u'z', u' ',
                                      0x00,  0x7F, 0xFF, 0x100, 0xD800, 0xDC00, 0xFFFD, 0xFFFF};
    Dice dice(61);
    for (int k = 0; k < 2000; ++k) {
        std::u16string text;
        for (size_t n = dice.below(24); n > 0; --n)
            text += dice.below(4) ? dice.pick(kUnits) : char16_t(dice.below(0x10000));
        // The round trip must hold for arbitrary units, unpaired surrogates included.
        EXPECT_EQ(text, unescape(escape(text)));
        EXPECT_LE(unescape(text).size(), text.size());
        const std::string utf8 = toUtf8(text);
        EXPECT_TRUE(validUtf8(utf8));
        // Starts from the UTF-8 form and not from the original units, because valid UTF-8 cannot
        // carry an unpaired surrogate.
        EXPECT_EQ(utf8, toUtf8(toUtf16(utf8)));
    }
}

TEST(Utf8Fuzz, ArbitraryBytesBecomeValidTextAndIndicesStayInside) {
    Dice dice(71);
    for (int k = 0; k < 2000; ++k) {
        std::string bytes;
        for (size_t n = dice.below(24); n > 0; --n) bytes += dice.below(2) ? dice.pick(kTelling) : dice.byte();
        const std::string utf8 = toUtf8(toUtf16(bytes));
        EXPECT_TRUE(validUtf8(utf8));
        const int length = utf16::length(bytes);
        EXPECT_LE(size_t(length), bytes.size() * 2);
        // Runs one step past both ends, from -1 to length + 1, since callers may pass such
        // indices; the offset must still lie within the text.
        for (int i = -1; i <= length + 1; ++i) EXPECT_LE(utf16::byteOffset(bytes, i), bytes.size());
        EXPECT_LE(utf16::indexAt(bytes, bytes.size() + 3), length);
        // The same bytes serve as the pattern and as the text to filter, so both inputs are
        // damaged together.
        const CharacterRestriction restriction(bytes);
        EXPECT_TRUE(validUtf8(restriction.filter(bytes)));
    }
}

TEST(PathDataFuzz, DamagedPathsParseOrSayWhy) {
    static const char* const kPieces[] = {"M", "m", "L", "l", "H", "h", "V", "v", "C", "c", "S", "s", "Q",
                                          "q", "T", "t", "Z", "z", "A", "0", "-1", "2.5", ".5", "1e308",
                                          "-1e308", "1e309", "+", "-", ".", "e", " ", ",", "\t", "#"};
    Dice dice(81);
    for (int k = 0; k < 2000; ++k) {
        std::string d;
        for (size_t n = dice.below(16); n > 0; --n) d += dice.pick(kPieces);
        PathData path;
        std::string error;
        // A failed parse must leave a reason, and the path is then not drawn or measured.
        if (!path.parse(d, error)) {
            EXPECT_FALSE(error.empty()) << d;
            continue;
        }
        Graphics g;
        path.draw(g);
        // Coordinates near 1e308 can overflow to infinity, which is accepted; NaN is not, as it
        // would spread through later arithmetic and comparisons.
        const Rectangle b = path.bounds();
        EXPECT_FALSE(std::isnan(b.x) || std::isnan(b.y)) << d;
    }
}

TEST(TextFieldFuzz, MixedScriptsAndOddRangesKeepLinesAndIndicesInside) {
    static const char* const kPieces[] = {"a",  "word ", "\n", "\r\n", "\r", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",
                                          "\xD7\x90", "\xF0\x9F\x98\x80", "e\xCC\x81", "\t", "\xE2\x80\x8F", "\xFF",
                                          "\xE2\x80", "  "};
    static const TextFieldAutoSize kAutoSizes[] = {TextFieldAutoSize::None, TextFieldAutoSize::Left,
                                                   TextFieldAutoSize::Center, TextFieldAutoSize::Right};
    Dice dice(101);
    // One field serves all 150 rounds, so settings and layout left by one text meet the next one.
    auto field = std::make_shared<TextField>();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cr = cairo_create(surface);
    Renderer renderer;
    for (int k = 0; k < 150; ++k) {
        std::string text;
        for (size_t n = dice.below(12); n > 0; --n) text += dice.pick(kPieces);
        field->setText(text);
        field->setWordWrap(dice.below(2) == 1);
        field->setMultiline(dice.below(2) == 1);
        field->setRtl(dice.below(2) == 1);
        field->setAutoSize(dice.pick(kAutoSizes));
        field->setWidth(double(dice.below(120)));
        EXPECT_TRUE(validUtf8(field->text()));
        const int length = field->length();
        TextFormat format;
        format.size = double(1 + dice.below(40));
        format.bold = dice.below(2) == 1;
        // Both ends are drawn from -1 to length + 1. For a length of 5 that is -1 to 6, so
        // negative, reversed and overlong ranges all occur.
        const int begin = int(dice.below(size_t(length) + 3)) - 1, end = int(dice.below(size_t(length) + 3)) - 1;
        // A RangeError is a proper answer to such a range; another exception type would still fail
        // the test. The reversed arguments of the second call give it a different range to judge.
        try {
            field->setTextFormat(format, begin, end);
            (void)field->getTextFormat(end, begin);
        } catch (const RangeError&) {
        }
        const int lines = field->numLines();
        for (int line = 0; line < lines; ++line) {
            EXPECT_GE(field->getLineOffset(line), 0);
            EXPECT_LE(field->getLineOffset(line), length);
            EXPECT_TRUE(validUtf8(field->getLineText(line)));
            EXPECT_FALSE(std::isnan(field->getLineMetrics(line).width));
        }
        // Valid lines are 0 to lines - 1, so the count itself is the first index that must be
        // refused.
        EXPECT_THROW(field->getLineText(lines), RangeError);
        for (int i = -1; i <= length; ++i) {
            // No box is a valid answer, for instance at -1 or at the length. Where there is one,
            // the sum shows a NaN in either the position or the width.
            if (const auto box = field->getCharBoundaries(i)) {
                EXPECT_FALSE(std::isnan(box->x + box->width)) << i;
            }
        }
        renderer.renderTo(*field, cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// Writes `bytes` as `name` in the media folder (the extension picks the demuxer FFmpeg tries first).
std::string mediaFile(const std::string& name, const std::string& bytes) {
    // A later call with the same name replaces the file, so a decoder has to be gone before the
    // next one is written. The loops ensure this by declaring the decoder inside.
    const std::string path = test::mediaDir() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

TEST(AudioDecoderFuzz, DamagedSoundFilesDecodeToWholeFinitePairsOrFail) {
    const std::pair<const char*, const char*> seeds[] = {
        {"fuzz.mp3", "libmp3lame"}, {"fuzz.ogg", "libvorbis"}, {"fuzz.wav", "pcm_s16le"}, {"fuzz.flac", "flac"}};
    // Counts up from 111, giving each format its own run of damage.
    uint32_t seed = 111;
    for (const auto& [name, codec] : seeds) {
        const std::string valid = test::readWholeFile(test::tone(name, codec, 300));
        for (const std::string& bytes : variations(valid, 40, seed++)) {
            AudioDecoder decoder;
            std::string error;
            if (!decoder.open(mediaFile(std::string("damaged-") + name, bytes), 44100, error)) {
                EXPECT_FALSE(error.empty()) << name;
                continue;
            }
            std::vector<float> block;
            // The cap of 400 blocks ends the loop even if a damaged file keeps the decoder
            // delivering.
            for (int n = 0; n < 400 && decoder.read(block); ++n) {
                // Samples are interleaved, so a block that is no multiple of the channel count
                // would shift the channels against each other.
                ASSERT_EQ(0u, block.size() % AudioDecoder::kChannels) << name;
                for (float f : block) ASSERT_TRUE(std::isfinite(f)) << name;
            }
        }
    }
}

TEST(VideoDecoderFuzz, DamagedVideoFilesGiveWholePicturesOrFail) {
    // One short clip is the base for all 80 variations, which makes 20 of each kind of damage.
    const std::string valid = test::readWholeFile(test::video("fuzz.mp4", 6, 10, true));
    for (const std::string& bytes : variations(valid, 80, 121)) {
        VideoDecoder decoder;
        std::string error;
        if (!decoder.open(mediaFile("damaged.mp4", bytes), error)) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        VideoFrame frame;
        for (int n = 0; n < 60 && decoder.read(frame); ++n) {
            // The frame size must stay what open reported, even if the damaged stream claims
            // otherwise later.
            EXPECT_EQ(decoder.info().width, frame.width);
            EXPECT_EQ(decoder.info().height, frame.height);
            // Four bytes per pixel are the minimum for a row, and the buffer must hold the full
            // stride for each row. Asserted fatally, because later frames tell nothing once the
            // layout is broken.
            ASSERT_GE(frame.stride, frame.width * 4);
            ASSERT_GE(frame.pixels.size(), size_t(frame.stride) * size_t(frame.height));
        }
    }
}

TEST(ScreenSizeFuzz, OnlyWholeSidesInRangeAreSizes) {
    static const char* const kPieces[] = {"1", "0", "-", "x", "X", "2048", "99999999999", " ", "phone", "+", "1.5"};
    Dice dice(91);
    for (int k = 0; k < 1000; ++k) {
        std::string text;
        // Zero to four pieces, so the empty text is tried as well as a plain form such as
        // "2048x1".
        for (size_t n = dice.below(5); n > 0; --n) text += dice.pick(kPieces);
        // The flag is drawn at random, so texts are parsed under both settings. Refusal is fine;
        // an accepted size must have both sides from 1 to kMaxSide.
        if (const auto size = ScreenSize::parse(text, dice.below(2) == 1)) {
            EXPECT_GE(size->width, 1) << text;
            EXPECT_GE(size->height, 1) << text;
            EXPECT_LE(size->width, ScreenSize::kMaxSide) << text;
            EXPECT_LE(size->height, ScreenSize::kMaxSide) << text;
        }
    }
}

}  // namespace
}  // namespace rt
