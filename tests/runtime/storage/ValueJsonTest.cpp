/*
 * Checks the JSON form of runtime values in both directions. A table of values is written with
 * stringify, compared with the expected JSON, then read back and compared with the value it should
 * have become, since some inputs do not survive the trip unchanged. The remaining tests cover
 * number parsing, malformed text, invalid UTF-8 and a value that contains itself.
 */
#include "runtime/storage/ValueJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "runtime/values/Errors.h"

namespace rt {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Same structure and content; numbers compare by value.
bool sameValue(const Value& a, const Value& b) {
    // The array and object branches below ask `a` alone which kind it is, so the types have to
    // agree before `b` is read the same way.
    if (a.type() != b.type()) return false;
    if (a.isArray()) {
        if (a.length() != b.length()) return false;
        for (size_t i = 0; i < a.length(); ++i) {
            if (!sameValue(a.at(i), b.at(i))) return false;
        }
        return true;
    }
    if (a.isObject()) {
        const auto &x = *a.objectRef(), &y = *b.objectRef();
        if (x.size() != y.size()) return false;
        for (const auto& [key, field] : x) {
            // With equal sizes, finding each key of `a` in `b` proves that the key sets match, so
            // no second pass over `b` is needed.
            if (!b.has(key) || !sameValue(field, b.get(key))) return false;
        }
        return true;
    }
    return a.strictEquals(b);
}

// A callable value, which JSON cannot express: as an object field it is left out, as an array
// element it turns into null.
Value fn() {
    return Value([](const ValueArray&) { return Value(); });
}

TEST(ValueJson, StoresWhatJsonCanHoldAndDropsTheRest) {
    struct Case {
        const char* what;
        Value in;
        const char* json;  // the stored form
        Value back;        // what reading it gives
    };
    // Placed under two keys below. A repeated reference is not a cycle, so it has to be written
    // out in full both times.
    const Value shared = ValueArray{1, 2};
    const Case cases[] = {
        {"whole number", 42, "42.0", 42},
        {"fraction", -1.5, "-1.5", -1.5},
        {"large", 1e300, "1e+300", 1e300},
        {"NaN", kNaN, "null", Value::null()},
        {"infinity", kInf, "null", Value::null()},
        {"minus infinity", -kInf, "null", Value::null()},
        {"true", true, "true", true},
        {"null", Value::null(), "null", Value::null()},
        {"undefined", Value(), "null", Value::null()},
        {"arabic", "كتاب الحكمة", "\"كتاب الحكمة\"", "كتاب الحكمة"},
        {"emoji and escapes", "😀 \"q\" \\ \n\t", "\"😀 \\\"q\\\" \\\\ \\n\\t\"", "😀 \"q\" \\ \n\t"},
        {"nested arrays", ValueArray{ValueArray{1, ValueArray{2}}, ValueArray{}}, "[[1.0,[2.0]],[]]",
         ValueArray{ValueArray{1, ValueArray{2}}, ValueArray{}}},
        {"nested objects", ValueObject{{"a", ValueObject{{"b", ValueArray{true, Value::null()}}}}, {"e", ValueObject{}}},
         R"({"a":{"b":[true,null]},"e":{}})", ValueObject{{"a", ValueObject{{"b", ValueArray{true, Value::null()}}}},
                                                       {"e", ValueObject{}}}},
        {"unstorable fields dropped", ValueObject{{"keep", 1}, {"u", Value()}, {"f", fn()}}, R"({"keep":1.0})",
         ValueObject{{"keep", 1}}},
        {"unstorable elements become null", ValueArray{Value(), fn(), kNaN, 3}, "[null,null,null,3.0]",
         ValueArray{Value::null(), Value::null(), Value::null(), 3}},
        {"shared reference written twice", ValueObject{{"x", shared}, {"y", shared}}, R"({"x":[1.0,2.0],"y":[1.0,2.0]})",
         ValueObject{{"x", ValueArray{1, 2}}, {"y", ValueArray{1, 2}}}},
    };
    for (const Case& c : cases) {
        const std::string text = ValueJson::stringify(c.in);
        // Both sides are parsed so that key order and spacing do not matter. Numbers compare by
        // value here, so 42 and 42.0 count as equal.
        EXPECT_EQ(nlohmann::json::parse(c.json), nlohmann::json::parse(text)) << c.what << ": " << text;
        const auto back = ValueJson::parse(text);
        ASSERT_TRUE(back) << c.what;
        EXPECT_TRUE(sameValue(c.back, *back)) << c.what << ": " << text;
    }
}

TEST(ValueJson, ParsesNumbersAsDoublesAndRefusesBrokenText) {
    struct Case {
        const char* text;
        double number;
    };
    // 18446744073709551615 is 2^64 - 1, which a double cannot hold; the literal and the parsed
    // text both round to 2^64, so exact comparison works.
    const Case numbers[] = {{"-3", -3}, {"18446744073709551615", 18446744073709551615.0}, {"1e-7", 1e-7}, {"0", 0}};
    for (const Case& c : numbers) {
        const auto v = ValueJson::parse(c.text);
        ASSERT_TRUE(v && v->isNumber()) << c.text;
        EXPECT_EQ(c.number, v->toNumber()) << c.text;
    }
    // Broken input gives an empty result, not an exception. "[1] x" starts with a complete value,
    // so trailing text has to be noticed too.
    for (const char* broken : {"", "{", "[1,]", "NaN", "{\"a\":}", "'x'", "[1] x"})
        EXPECT_FALSE(ValueJson::parse(broken)) << broken;
}

TEST(ValueJson, InvalidUtf8IsReplacedNotThrown) {
    // 0xFF cannot occur in UTF-8, and 0xC3 announces a second byte that is missing. Both the key
    // and the value get U+FFFD, the bytes EF BF BD, in place of the bad byte.
    const std::string text = ValueJson::stringify(ValueObject{{"k\xFF", "a\xC3"}});
    const auto back = ValueJson::parse(text);
    ASSERT_TRUE(back);
    EXPECT_EQ("a\xEF\xBF\xBD", back->get("k\xEF\xBF\xBD").toString());
}

TEST(ValueJson, CyclicValueThrows) {
    const Value outer = Value::object();
    const Value inner = ValueArray{1};
    outer.set("inner", inner);
    // Closes the loop: outer holds inner and inner now holds outer.
    inner.push(outer);
    EXPECT_THROW(ValueJson::stringify(outer), ArgumentError);
    inner.arrayRef()->clear();  // breaks the reference cycle so both are freed
}

}  // namespace
}  // namespace rt
