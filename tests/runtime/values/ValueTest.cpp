/*
 * Pins down how Value converts, compares, copies and calls, largely through tables of inputs and
 * expected results walked by a loop. Parsing and printing of numbers are tested on their own
 * first, since the conversions and loose equality of the other types build on them. Number results
 * that may be NaN or negative zero go through a helper, because == cannot judge either. Arrays and
 * objects act as shared handles, so the tests change their contents even through const Values and
 * then look for the change through another handle.
 */
#include "runtime/values/Value.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <type_traits>

#include "runtime/display/DisplayObject.h"

namespace rt {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Same number, with NaN equal to NaN and the sign of zero significant.
void expectSameNumber(double expected, double actual, const std::string& context) {
    // NaN never compares equal to itself, so EXPECT_EQ would fail even on a correct result.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << context << " gave " << actual;
    } else {
        EXPECT_EQ(expected, actual) << context;
        // 0.0 == -0.0 holds, so only the sign bit can show that \"-1e-400\" underflowed to -0 and
        // not to 0.
        EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << context << " sign of zero";
    }
}

// Each call makes a separate function, so two results of fn(1) behave alike but are not the same
// reference. The equality table relies on this.
Value fn(double result) {
    return Value([result](const ValueArray&) { return Value(result); });
}

// The long decimal inputs need digits and exponent to be weighed together. A point, 400 zeros and
// a 1 is 1e-401, which alone underflows to 0, yet with e400 the answer is 0.1. Exponents too long
// for an integer type must still end in infinity or zero instead of wrapping.
TEST(ValueStringToNumber, ParsesLikeEcmaScript) {
    struct Case {
        std::string in;
        double out;
    };
    // Hex, binary and octal forms take no sign, fraction or exponent. Values beyond 53 bits round
    // to nearest, ties to even: the long octal case is 2^53 + 3, halfway between 2^53 + 2 and 2^53
    // + 4, and gives the latter. The 256 f digits make 2^1024 - 1, which rounds up to infinity.
    const Case cases[] = {
        {"", 0},
        {"   ", 0},
        {" 12 ", 12},
        {"\t\n3\n", 3},
        {"\r\v\f4\r\n", 4},
        {"\u00A07\uFEFF", 7},
        {"\u2028\u2029\u3000\u20058\u202F\u205F\u1680", 8},
        {"\u200B1", kNaN},  // zero width space is not white space
        {"1\u200B", kNaN},
        {"12", 12},
        {"-12", -12},
        {"+12", 12},
        {"-0", -0.0},
        {"0", 0},
        {"007", 7},
        {".5", 0.5},
        {"+.5", 0.5},
        {"-.5", -0.5},
        {"5.", 5},
        {"1.25", 1.25},
        {"1e3", 1000},
        {"1E+3", 1000},
        {"25e-2", 0.25},
        {".5e1", 5},
        {"5.e1", 50},
        {"0.1", 0.1},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e-400", 0},
        {"-1e-400", -0.0},
        {"1" + std::string(400, '0'), kInf},
        {"0." + std::string(400, '0') + "1", 0},
        {"0." + std::string(400, '0') + "1e400", 0.1},
        {"1" + std::string(400, '0') + "e-400", 1},
        {"0." + std::string(330, '0') + "1e20", 1e-311},
        {"1e99999999999999999999", kInf},
        {"1e-99999999999999999999", 0},
        {"Infinity", kInf},
        {"+Infinity", kInf},
        {"-Infinity", -kInf},
        {" Infinity ", kInf},
        {"infinity", kNaN},
        {"inf", kNaN},
        {"NaN", kNaN},
        {"Infinityx", kNaN},
        {"0x1F", 31},
        {"0X1f", 31},
        {"0xff", 255},
        {"0x", kNaN},
        {"0xg", kNaN},
        {"0x1p3", kNaN},
        {"0x1.8", kNaN},
        {"-0x1", kNaN},
        {"+0x1", kNaN},
        {"0x20000000000001", 9007199254740992.0},  // 2^53 + 1 rounds to even
        {"0x20000000000003", 9007199254740996.0},
        {"0x" + std::string(256, 'f'), kInf},
        {"0b101", 5},
        {"0B11", 3},
        {"0b", kNaN},
        {"0b102", kNaN},
        {"0b1" + std::string(52, '0') + "1", 9007199254740992.0},
        {"0o17", 15},
        {"0O7", 7},
        {"0o8", kNaN},
        {"0o400000000000000003", 9007199254740996.0},
        {"12abc", kNaN},
        {"1 2", kNaN},
        {"abc", kNaN},
        {"1e", kNaN},
        {"1e+", kNaN},
        {"e5", kNaN},
        {".", kNaN},
        {"+", kNaN},
        {"-", kNaN},
        {"--1", kNaN},
        {"+-1", kNaN},
        {"- 1", kNaN},
        {"1..2", kNaN},
        {"1e2.5", kNaN},
        {"1_000", kNaN},
        {"1,5", kNaN},
    };
    // The quotes around the input make blank and empty cases visible in a failure message.
    for (const Case& c : cases) expectSameNumber(c.out, Value::stringToNumber(c.in), "\"" + c.in + "\"");
}

// Plain notation is used from 1e-6 up to but not including 1e21, and exponent notation outside
// that range, so 1e20 prints all its zeros while 1e21 becomes 1e+21.
TEST(ValueNumberToString, FormatsLikeEcmaScript) {
    struct Case {
        double in;
        const char* out;
    };
    // The digits are the fewest that read back as the same double. 12345678901234567890 therefore
    // prints as 12345678901234567 padded with three zeros, while 0.1 + 0.2 needs 17 digits to
    // differ from 0.3.
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-1, "-1"},
        {100, "100"},
        {0.5, "0.5"},
        {-0.5, "-0.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123.456, "123.456"},
        {1.0 / 3, "0.3333333333333333"},
        {9007199254740992.0, "9007199254740992"},
        {12345678901234567890.0, "12345678901234567000"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {-1e21, "-1e+21"},
        {1e100, "1e+100"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.000001, "0.000001"},
        {0.0000015, "0.0000015"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {-1.5e-7, "-1.5e-7"},
        {1.23e-18, "1.23e-18"},
        {5e-324, "5e-324"},
        {kNaN, "NaN"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.out, Value::numberToString(c.in)) << c.in;
}

TEST(ValueNumberToString, RoundTripsThroughStringToNumber) {
    // The fixed seed makes a failure repeatable.
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<uint64_t> bits;
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns spread over all exponents, including very small and very large ones
        // that a uniform range of numbers would almost never hit.
        const double x = std::bit_cast<double>(bits(rng));
        // Some patterns are NaN or infinity. NaN could not pass the equality check below.
        if (!std::isfinite(x)) continue;
        const std::string s = Value::numberToString(x);
        // Negative zero prints as \"0\", so its sign is not expected back.
        ASSERT_EQ(x == 0 ? 0.0 : x, Value::stringToNumber(s)) << s;
    }
}

// Arrays become numbers by way of their string: [5] gives \"5\" and then 5, [1,2] gives \"1,2\"
// and then NaN, and [] gives the empty string and then 0. Null and undefined print their names
// alone but leave an empty slot when joined.
TEST(ValueConversion, ToBooleanToNumberToString) {
    Value nested = ValueArray{ValueArray{1, 2}, 3};
    struct Case {
        const char* name;
        Value v;
        bool b;
        double n;
        std::string s;
    };
    // Truth ignores what a string or container holds: \"0\", \"false\" and [] are all true, and
    // only the empty string is false. An empty display object pointer behaves as null throughout.
    const Case cases[] = {
        {"undefined", Value(), false, kNaN, "undefined"},
        {"null", Value::null(), false, 0, "null"},
        {"true", true, true, 1, "true"},
        {"false", false, false, 0, "false"},
        {"0", 0, false, 0, "0"},
        {"-0", -0.0, false, -0.0, "0"},
        {"NaN", kNaN, false, kNaN, "NaN"},
        {"1.5", 1.5, true, 1.5, "1.5"},
        {"-Infinity", -kInf, true, -kInf, "-Infinity"},
        {"empty string", "", false, 0, ""},
        {"\"0\"", "0", true, 0, "0"},
        {"\" \"", " ", true, 0, " "},
        {"\"false\"", "false", true, kNaN, "false"},
        {"\" 0x10 \"", " 0x10 ", true, 16, " 0x10 "},
        {"[]", Value::array(), true, 0, ""},
        {"[5]", ValueArray{5}, true, 5, "5"},
        {"[\" 7 \"]", ValueArray{" 7 "}, true, 7, " 7 "},
        {"[1,2]", ValueArray{1, 2}, true, kNaN, "1,2"},
        {"[null,undefined,1]", ValueArray{nullptr, Value(), 1}, true, kNaN, ",,1"},
        {"[[1,2],3]", nested, true, kNaN, "1,2,3"},
        {"[[]]", ValueArray{Value::array()}, true, 0, ""},
        {"[true,\"a\",0.5]", ValueArray{true, "a", 0.5}, true, kNaN, "true,a,0.5"},
        {"{}", Value::object(), true, kNaN, "[object Object]"},
        {"{a:1}", ValueObject{{"a", 1}}, true, kNaN, "[object Object]"},
        {"function", fn(1), true, kNaN, "function Function() {}"},
        {"display object", std::make_shared<DisplayObject>(), true, kNaN, "[object DisplayObject]"},
        {"null display object", std::shared_ptr<DisplayObject>(), false, 0, "null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.b, c.v.toBoolean()) << c.name;
        expectSameNumber(c.n, c.v.toNumber(), c.name);
        EXPECT_EQ(c.s, c.v.toString()) << c.name;
    }
}

TEST(ValueConversion, SelfContainingArrayJoinsTheCycleAsEmpty) {
    Value a = ValueArray{1};
    // The array now holds a handle to itself. toString has to notice that it is already inside
    // this array, or it would recurse without end.
    a.push(a);
    a.push(2);
    EXPECT_EQ("1,,2", a.toString());
    a.arrayRef()->clear();  // reference counting frees a cycle only once it is broken
}

// The fallback -7 is a result no row could reach by conversion, so a plain 0 cannot be mistaken
// for it. It covers NaN and both infinities, while finite values out of range are clamped. Null
// converts to 0 and so does not use it, but undefined converts to NaN and does.
TEST(ValueConversion, ToIntegerTruncatesClampsAndFallsBack) {
    struct Case {
        Value v;
        int64_t out;
    };
    // Casting a double outside the int64_t range is undefined behaviour, so clamping has to come
    // before the cast. 2^63 is the first value too large, whereas -2^63 still fits. The last
    // literal is 2^53 + 1, which is already rounded to 2^53 as a double.
    const Case cases[] = {
        {12.9, 12},
        {-12.9, -12},
        {"  42.7 ", 42},
        {true, 1},
        {Value::null(), 0},
        {-0.0, 0},
        {kNaN, -7},
        {kInf, -7},
        {-kInf, -7},
        {"abc", -7},
        {Value(), -7},
        {Value::object(), -7},
        {1e300, INT64_MAX},
        {-1e300, INT64_MIN},
        {9223372036854775808.0, INT64_MAX},
        {-9223372036854775808.0, INT64_MIN},
        {9007199254740993.0, 9007199254740992},
    };
    for (const Case& c : cases) EXPECT_EQ(c.out, c.v.toInteger(-7)) << c.v.toString();
    EXPECT_EQ(0, Value(kNaN).toInteger());
}

TEST(ValueConstruction, TypesFollowTheArgument) {
    EXPECT_EQ(Value::Type::Undefined, Value().type());
    EXPECT_EQ(Value::Type::Null, Value(nullptr).type());
    EXPECT_EQ(Value::Type::Bool, Value(false).type());
    EXPECT_EQ(Value::Type::Number, Value(size_t{3}).type());
    EXPECT_EQ(Value::Type::Number, Value(-5LL).type());
    EXPECT_EQ(Value::Type::Number, Value(7u).type());
    EXPECT_EQ(Value::Type::Number, Value(int64_t{1} << 40).type());
    EXPECT_EQ(Value::Type::Number, Value(2.5f).type());
    // A string literal needs a constructor of its own: overload resolution prefers the built-in
    // pointer-to-bool conversion over building a std::string.
    EXPECT_EQ(Value::Type::String, Value("a").type());
    EXPECT_EQ(Value::Type::String, Value(std::string_view("a")).type());
    EXPECT_EQ(Value::Type::Function, Value([](const ValueArray&) { return Value(); }).type());
    EXPECT_EQ(Value::Type::DisplayObject, Value(std::make_shared<DisplayObject>()).type());
    // An empty pointer gives Null, so code that sees the DisplayObject type after this
    // construction has an object to use.
    EXPECT_TRUE(Value(std::shared_ptr<DisplayObject>()).isNull());
    // The type check alone would miss a lost upper half: 2^40 cut to 32 bits is 0.
    EXPECT_EQ(1099511627776.0, Value(int64_t{1} << 40).toNumber());
    EXPECT_EQ(-5.0, Value(-5LL).toNumber());
    // A pointer must not silently become a Bool.
    static_assert(!std::is_constructible_v<Value, const int*>);
    // Checked at compile time, since pointers convert to bool implicitly and a plain bool
    // parameter would accept them.
    static_assert(!std::is_constructible_v<Value, const Value*>);
}

TEST(ValueEquality, LooseAndStrictTables) {
    // These named values let a row put the same reference on both sides. Rows that build a new
    // array or object instead have equal contents but a different identity, and must compare
    // unequal.
    const Value arr = ValueArray{1};
    const Value obj = ValueObject{{"a", 1}};
    const Value f = fn(1);
    const auto d = std::make_shared<DisplayObject>();
    struct Case {
        const char* name;
        Value a;
        Value b;
        bool loose;
        bool strict;
    };
    // In loose comparison a Bool turns into a number first, so true matches \"1\" but not
    // \"true\", which becomes NaN. Null matches only null and undefined, even though its number is
    // 0. A container is converted only against a primitive; two containers compare by identity,
    // even when their strings agree. Two strings compare as text, so \"1\" and \"1.0\" differ.
    const Case cases[] = {
        {"NaN, NaN", kNaN, kNaN, false, false},
        {"NaN, \"NaN\"", kNaN, "NaN", false, false},
        {"0, -0", 0, -0.0, true, true},
        {"1, 1", 1, 1.0, true, true},
        {"1, 2", 1, 2, false, false},
        {"undefined, undefined", Value(), Value(), true, true},
        {"null, null", Value::null(), Value::null(), true, true},
        {"null, undefined", Value::null(), Value(), true, false},
        {"null, 0", Value::null(), 0, false, false},
        {"undefined, 0", Value(), 0, false, false},
        {"null, false", Value::null(), false, false, false},
        {"null, \"\"", Value::null(), "", false, false},
        {"undefined, NaN", Value(), kNaN, false, false},
        {"null, {}", Value::null(), Value::object(), false, false},
        {"\"a\", \"a\"", "a", "a", true, true},
        {"\"a\", \"b\"", "a", "b", false, false},
        {"\"1\", 1", "1", 1, true, false},
        {"\" 0x10 \", 16", " 0x10 ", 16, true, false},
        {"\"abc\", NaN", "abc", kNaN, false, false},
        {"\"\", 0", "", 0, true, false},
        {"\"1\", \"1.0\"", "1", "1.0", false, false},
        {"true, true", true, true, true, true},
        {"true, 1", true, 1, true, false},
        {"true, 2", true, 2, false, false},
        {"true, \"1\"", true, "1", true, false},
        {"false, \"0\"", false, "0", true, false},
        {"false, \"\"", false, "", true, false},
        {"true, \"true\"", true, "true", false, false},
        {"[1], \"1\"", arr, "1", true, false},
        {"[1], 1", arr, 1, true, false},
        {"[1], true", arr, true, true, false},
        {"[], \"\"", Value::array(), "", true, false},
        {"[], 0", Value::array(), 0, true, false},
        {"[], false", Value::array(), false, true, false},
        {"[1,2], \"1,2\"", ValueArray{1, 2}, "1,2", true, false},
        {"[null], \"\"", ValueArray{nullptr}, "", true, false},
        {"{}, \"[object Object]\"", obj, "[object Object]", true, false},
        {"[1], same ref", arr, arr, true, true},
        {"[1], other [1]", arr, ValueArray{1}, false, false},
        {"[], {}", Value::array(), Value::object(), false, false},
        {"[\"[object Object]\"], {}", ValueArray{"[object Object]"}, Value::object(), false, false},
        {"obj, same ref", obj, obj, true, true},
        {"obj, equal obj", obj, ValueObject{{"a", 1}}, false, false},
        {"f, same ref", f, f, true, true},
        {"f, other f", f, fn(1), false, false},
        {"display, same", d, d, true, true},
        {"display, other", d, std::make_shared<DisplayObject>(), false, false},
        {"display, string", d, "[object DisplayObject]", true, false},
        {"display, null", d, Value::null(), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.loose, c.a.looseEquals(c.b)) << c.name << " (==)";
        // Both orders are tried because the conversion depends on the pair of types, and a rule
        // handled on one side only would pass in a single direction.
        EXPECT_EQ(c.loose, c.b.looseEquals(c.a)) << c.name << " (== reversed)";
        EXPECT_EQ(c.strict, c.a.strictEquals(c.b)) << c.name << " (===)";
        EXPECT_EQ(c.strict, c.b.strictEquals(c.a)) << c.name << " (=== reversed)";
    }
}

TEST(ValueReferences, CopiesShareArraysAndObjects) {
    const Value a = Value::array();
    const Value aliasA = a;
    // const protects the handle, not the array behind it, so push works here and shows through the
    // other handle.
    aliasA.push(1);
    EXPECT_EQ(1u, a.length());
    EXPECT_EQ(a.arrayRef(), aliasA.arrayRef());

    const Value o = Value::object();
    const Value aliasO = o;
    aliasO.set("k", "v");
    EXPECT_EQ("v", o.get("k").toString());
}

TEST(ValueReferences, DeepCopySharesNothingButFunctionsAndDisplayObjects) {
    const Value f = fn(3);
    const auto d = std::make_shared<DisplayObject>();
    // Kept outside the object so that a push into the copy's list would be noticed here if the
    // array were still shared.
    const Value inner = ValueArray{1, 2};
    const Value original = ValueObject{{"list", inner}, {"f", f}, {"d", d}, {"n", 1}};
    const Value copy = original.deepCopy();

    // get returns a handle to the copy's own list, so this changes the copy in place: 3 elements
    // there, still 2 in inner.
    copy.get("list").push(3);
    copy.set("n", 2);
    EXPECT_EQ(2u, inner.length());
    EXPECT_EQ(1.0, original.get("n").toNumber());
    EXPECT_EQ(3u, copy.get("list").length());
    EXPECT_FALSE(copy.strictEquals(original));
    EXPECT_TRUE(copy.get("f").strictEquals(f));
    EXPECT_EQ(d, copy.get("d").displayObject());
}

TEST(ValueReferences, DeepCopyKeepsSharedAndSelfReferencesInsideTheCopy) {
    const Value shared = ValueArray{1};
    const Value self = Value::array();
    self.push(shared);
    self.push(shared);
    // The array is now [shared, shared, self]. deepCopy must remember the containers it has
    // already copied: the second slot reuses the first slot's copy, and the third points at the
    // new outer array. Plain recursion would split the shared element in two and never return from
    // the cycle.
    self.push(self);
    const Value copy = self.deepCopy();

    // An assertion, because at() gives undefined past the end, and two undefined values would
    // satisfy the next check on an empty copy.
    ASSERT_EQ(3u, copy.length());
    EXPECT_TRUE(copy.at(0).strictEquals(copy.at(1)));
    EXPECT_FALSE(copy.at(0).strictEquals(shared));
    EXPECT_TRUE(copy.at(2).strictEquals(copy));
    EXPECT_FALSE(copy.at(2).strictEquals(self));
    self.arrayRef()->clear();  // reference counting frees a cycle only once it is broken
    // The copy contains a cycle of its own, separate from the original's, so it must be broken as
    // well.
    copy.arrayRef()->clear();
}

TEST(ValueAccess, FieldsOnObjectsOnly) {
    const Value o = ValueObject{{"a", 1}};
    EXPECT_TRUE(o.has("a"));
    EXPECT_FALSE(o.has("b"));
    EXPECT_TRUE(o.get("b").isUndefined());
    EXPECT_TRUE(o.set("b", "x"));
    EXPECT_TRUE(o.set("a", Value::null()));
    // A field set to null still exists. get returns undefined for a missing field, so has is the
    // way to tell absence from a stored undefined.
    EXPECT_TRUE(o.has("a"));
    EXPECT_TRUE(o.get("a").isNull());
    EXPECT_EQ("x", o.get("b").toString());

    // On the other types set reports false and leaves nothing behind for has or get to find.
    for (const Value& other : {Value(), Value(1), Value("a"), Value::array(), fn(1)}) {
        EXPECT_FALSE(other.set("a", 1)) << other.toString();
        EXPECT_FALSE(other.has("a")) << other.toString();
        EXPECT_TRUE(other.get("a").isUndefined()) << other.toString();
    }
}

TEST(ValueAccess, ElementsOnArraysOnly) {
    const Value a = ValueArray{"x"};
    EXPECT_TRUE(a.push(2));
    EXPECT_EQ(2u, a.length());
    EXPECT_EQ("x", a.at(0).toString());
    EXPECT_EQ(2.0, a.at(1).toNumber());
    EXPECT_TRUE(a.at(2).isUndefined());
    // The largest index catches a bounds check that adds 1 to it, which would wrap to 0 and look
    // valid.
    EXPECT_TRUE(a.at(SIZE_MAX).isUndefined());

    const Value o = Value::object();
    EXPECT_FALSE(o.push(1));
    EXPECT_EQ(0u, o.length());
    EXPECT_TRUE(o.at(0).isUndefined());
    // A number has no length; its five digits are not counted.
    EXPECT_EQ(0u, Value(12345).length());
}

TEST(ValueAccess, StringLengthCountsUtf16Units) {
    struct Case {
        const char* s;
        size_t units;
    };
    // The three counts differ: U+00E9 is two UTF-8 bytes but one unit, and U+1F600 is four bytes
    // and one code point but two units, a surrogate pair.
    const Case cases[] = {
        {"", 0}, {"abc", 3}, {"h\u00E9llo", 5}, {"\u4E2D\u6587", 2}, {"\U0001F600", 2}, {"a\U0001F600b", 4},
    };
    for (const Case& c : cases) EXPECT_EQ(c.units, Value(c.s).length()) << c.s;
}

TEST(ValueCall, CallsFunctionsWithTheArguments) {
    const Value sum([](const ValueArray& args) {
        double total = 0;
        for (const Value& a : args) total += a.toNumber();
        return Value(total);
    });
    // The arguments arrive unconverted and the function itself calls toNumber: 1 + 2 + 1 + 2 = 6,
    // with true counting as 1.
    EXPECT_EQ(6.0, sum.call({1, "2", true, 2}).toNumber());
    EXPECT_EQ(0.0, sum.call().toNumber());
    // A Value holding an empty function yields undefined, just as calling a value that is not a
    // function does below.
    EXPECT_TRUE(Value(ValueFunction()).call({1}).isUndefined());
    for (const Value& other : {Value(), Value(1), Value("f"), Value::array(), Value::object()}) {
        EXPECT_TRUE(other.call({1}).isUndefined()) << other.toString();
    }
}

TEST(ValueRounding, RoundHalfUp) {
    struct Case {
        double in;
        double out;
    };
    // Halves go towards positive infinity, so -2.5 gives -2, where std::round would give -3.
    const Case cases[] = {
        {2.5, 3},
        {-2.5, -2},
        {1.5, 2},
        {-1.5, -1},
        {0.4, 0},
        {-0.6, -1},
        {7, 7},
        {4503599627370497.0, 4503599627370497.0},  // 2^52 + 1: adding 0.5 would round to 2^52 + 2
        {-4503599627370497.0, -4503599627370497.0},
        {1e300, 1e300},
        {kInf, kInf},
        {-kInf, -kInf},
    };
    for (const Case& c : cases) EXPECT_EQ(c.out, roundHalfUp(c.in)) << c.in;
    // Kept out of the table because NaN would fail EXPECT_EQ against itself.
    EXPECT_TRUE(std::isnan(roundHalfUp(kNaN)));
}

TEST(ValueRounding, ToIntSafe) {
    struct Case {
        double in;
        int out;
    };
    // The fraction is dropped towards zero, and results beyond the int range stick to the nearer
    // limit. Infinity is clamped here too, unlike in toInteger, where it takes the fallback. Only
    // NaN uses the second argument, -1 in this table.
    const Case cases[] = {
        {3.9, 3},
        {-3.9, -3},
        {-0.0, 0},
        {kNaN, -1},
        {kInf, INT_MAX},
        {-kInf, INT_MIN},
        {1e10, INT_MAX},
        {-1e10, INT_MIN},
        {2147483647.5, INT_MAX},
        {2147483648.0, INT_MAX},
        {-2147483648.9, INT_MIN},
        {-2147483649.0, INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(c.out, toIntSafe(c.in, -1)) << c.in;
    // With no second argument, NaN becomes 0.
    EXPECT_EQ(0, toIntSafe(kNaN));
}

}  // namespace
}  // namespace rt
