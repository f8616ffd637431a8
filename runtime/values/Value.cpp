/*
 * Implements a dynamically typed value with ECMAScript rules for conversion, comparison and
 * element access. Text becomes a number by way of trimSpace, then parsePrefixed, then
 * parseDecimal, and numberToString goes the other way. Arrays reach a number or a primitive
 * comparison through their joined string, so joinArray affects toNumber and looseEquals as well as
 * toString. Arrays and objects are held by shared pointer, which is why push and set can be const
 * and why changes show in every copy of the value. Since such references can form cycles, both
 * joining and deep copying keep track of what they have already entered.
 */
#include "runtime/values/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <system_error>

namespace rt {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Decodes the UTF-8 code point that starts at s[i]; `len` receives its byte count.
char32_t decodeAt(std::string_view s, size_t i, size_t& len) {
    const auto b = static_cast<unsigned char>(s[i]);
    len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // A sequence cut short by the end of the string counts as its first byte alone, so the loop
    // below cannot read past the end.
    if (len == 1 || i + len > s.size()) {
        len = 1;
        return b;
    }
    // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four.
    char32_t c = b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return c;
}

// ECMAScript WhiteSpace and LineTerminator.
bool isSpace(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trimSpace(std::string_view s) {
    size_t len = 0;
    while (!s.empty() && isSpace(decodeAt(s, 0, len))) s.remove_prefix(len);
    while (!s.empty()) {
        // To trim from the back, step over continuation bytes to the lead byte, at most four bytes
        // from the end. For a trailing U+3000 (E3 80 80) that is two steps back.
        size_t start = s.size() - 1;
        while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        // The decoded character must end exactly at the end of the string. A space followed by a
        // stray continuation byte does not, and trimming stops there.
        if (!isSpace(decodeAt(s, start, len)) || start + len != s.size()) break;
        s.remove_suffix(len);
    }
    return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Larger than any base in use, so a check against the base refuses non-digits too.
    return 99;
}

// Rewrites digits of base 2^bits (bits 1 or 3) as hex digits of the same value.
std::string asHex(std::string_view digits, int bits) {
    std::string bin;
    for (char c : digits) {
        for (int b = bits - 1; b >= 0; --b) bin += static_cast<char>('0' + ((digitValue(c) >> b) & 1));
    }
    // Pads on the left to whole groups of four bits, which leaves the value alone: octal 17 is
    // 001111, becomes 00001111 and then 0f.
    bin.insert(0, (4 - bin.size() % 4) % 4, '0');
    std::string hex;
    for (size_t i = 0; i < bin.size(); i += 4) {
        int nibble = 0;
        for (size_t b = i; b < i + 4; ++b) nibble = nibble * 2 + (bin[b] - '0');
        hex += "0123456789abcdef"[nibble];
    }
    return hex;
}

// "0x1F", "0o17", "0b101" (no sign). Octal and binary go through hex so that from_chars rounds
// long inputs correctly in one step.
std::optional<double> parsePrefixed(std::string_view s) {
    // No result means that there is no prefix and the decimal parser should try. NaN means that
    // the prefix was there but what follows is wrong, which settles the matter: "0x" and "0b12"
    // are NaN. A signed "-0x10" has no prefix here and becomes NaN in parseDecimal.
    if (s.size() < 2 || s[0] != '0') return std::nullopt;
    // Setting bit 0x20 folds the letter to lower case, so 0X, 0O and 0B work as well.
    const char p = static_cast<char>(s[1] | 0x20);
    const int bits = p == 'x' ? 4 : p == 'o' ? 3 : p == 'b' ? 1 : 0;
    if (bits == 0) return std::nullopt;
    const std::string_view digits = s.substr(2);
    if (digits.empty()) return kNaN;
    for (char c : digits) {
        if (digitValue(c) >= (1 << bits)) return kNaN;
    }
    const std::string hex = bits == 4 ? std::string(digits) : asHex(digits, bits);
    double value = 0;
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, std::chars_format::hex);
    // The digits form a whole number, so out of range can only mean too large.
    if (ec == std::errc::result_out_of_range) return kInf;
    return ec == std::errc() && end == hex.data() + hex.size() ? value : kNaN;
}

// The number of digits in s from `from` on.
size_t digitRun(std::string_view s, size_t from) {
    size_t i = from;
    while (i < s.size() && isDigit(s[i])) ++i;
    return i - from;
}

// [+-] (digits [. digits] | . digits) [(e|E) [+-] digits]
double parseDecimal(std::string_view s) {
    const bool negative = !s.empty() && s[0] == '-';
    // from_chars takes no leading plus, so the sign is removed here and applied to the result at
    // the end. That also makes "-0" give -0.
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    if (s == "Infinity") return negative ? -kInf : kInf;
    const size_t intDigits = digitRun(s, 0);
    size_t i = intDigits;
    size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        fracDigits = digitRun(s, i + 1);
        i += 1 + fracDigits;
    }
    // At least one digit is needed on either side of the point, so "5." and ".5" pass and "." does
    // not. This also keeps out "inf" and "nan", which from_chars would accept.
    if (intDigits + fracDigits == 0) return kNaN;
    const std::string_view mantissa = s.substr(0, i);
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const size_t expDigits = digitRun(s, i);
        if (expDigits == 0) return kNaN;
        // The cap keeps a long run of exponent digits from overflowing. This exponent serves only
        // the out-of-range case below; from_chars reads the exponent from the text itself.
        for (const size_t end = i + expDigits; i < end; ++i)
            exponent = std::min(exponent * 10 + (s[i] - '0'), 1'000'000'000LL);
        if (negativeExponent) exponent = -exponent;
    }
    if (i != s.size()) return kNaN;
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Only the extremes are out of range, so the rough decimal magnitude tells overflow from
        // underflow: the count of whole digits, or minus the count of leading zeros after the point.
        const auto first = static_cast<long long>(mantissa.find_first_not_of("0."));
        const auto whole = static_cast<long long>(intDigits);
        // "1e400" has magnitude 1, and 1 + 400 is positive, so it is infinity. "0.001e-400" has
        // its first nonzero digit at index 4 and one whole digit, so magnitude is 1 + 1 - 4 = -2,
        // and -402 gives zero.
        const long long magnitude = first < whole ? whole - first : whole + 1 - first;
        value = magnitude + exponent > 0 ? kInf : 0.0;
    } else if (ec != std::errc() || end != s.data() + s.size()) {
        return kNaN;
    }
    return negative ? -value : value;
}

template <class T>
T truncateClamped(double x, T fallback) {
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    if (std::isnan(x)) return fallback;
    // Compares with -lo, a power of two that a double holds exactly, because the maximum of a
    // 64-bit integer would round up to 2^63 on conversion. Casting a double outside the range of T
    // is undefined, so both ends are handled before the cast.
    if (x >= -lo) return std::numeric_limits<T>::max();
    if (x <= lo) return std::numeric_limits<T>::min();
    return static_cast<T>(x);
}

// `open` holds the arrays on the path from the outermost one down to this one, not all those
// visited. An array that appears twice side by side is therefore written twice, and only one
// inside itself is left out. Null and undefined elements leave their place empty: [1, null, 2]
// gives "1,,2".
std::string joinArray(const ValueArray& array, std::vector<const ValueArray*>& open) {
    open.push_back(&array);
    std::string out;
    for (size_t i = 0; i < array.size(); ++i) {
        if (i > 0) out += ',';
        const Value& e = array[i];
        if (const auto nested = e.arrayRef()) {
            // A cycle joins as empty, as browsers do, instead of recursing forever.
            if (std::find(open.begin(), open.end(), nested.get()) == open.end()) out += joinArray(*nested, open);
        } else if (!e.isNullish()) {
            out += e.toString();
        }
    }
    open.pop_back();
    return out;
}

Value deepCopyOf(const Value& v, std::map<const void*, Value>& copies) {
    const auto array = v.arrayRef();
    const auto object = v.objectRef();
    if (!array && !object) return v;
    const void* key = array ? static_cast<const void*>(array.get()) : object.get();
    if (const auto it = copies.find(key); it != copies.end()) return it->second;
    Value copy = array ? Value::array() : Value::object();
    // Registered before it is filled, so that a cycle back to the source finds this copy instead
    // of recursing without end. The map entry shares storage with `copy`, so elements added below
    // show in both. An array reached by two paths is copied once and stays shared within the
    // result.
    copies.emplace(key, copy);
    if (array) {
        for (const Value& e : *array) copy.push(deepCopyOf(e, copies));
    } else {
        for (const auto& [k, e] : *object) copy.set(k, deepCopyOf(e, copies));
    }
    return copy;
}

// Relies on the reference types coming last in Type, from Array on. The enum must also keep the
// order of the alternatives in data_, since type() is a cast of the variant's index.
bool isReference(Value::Type t) { return t >= Value::Type::Array; }

}  // namespace

Value::Value(std::shared_ptr<DisplayObject> d) {
    if (d) {
        data_ = std::move(d);
    } else {
        data_ = Null{};
    }
}

bool Value::toBoolean() const {
    switch (type()) {
    case Type::Undefined:
    case Type::Null:
        return false;
    case Type::Bool:
        return std::get<bool>(data_);
    case Type::Number: {
        const double n = std::get<double>(data_);
        return !(n == 0 || std::isnan(n));
    }
    case Type::String:
        return !std::get<std::string>(data_).empty();
    default:
        // References are true whatever they hold, even an empty array.
        return true;
    }
}

double Value::toNumber() const {
    switch (type()) {
    case Type::Undefined:
        return kNaN;
    case Type::Null:
        return 0;
    case Type::Bool:
        return std::get<bool>(data_) ? 1 : 0;
    case Type::Number:
        return std::get<double>(data_);
    case Type::String:
        return stringToNumber(std::get<std::string>(data_));
    case Type::Array:
        // Goes through the joined string: [] gives "" and so 0, [5] gives 5, and [1, 2] gives
        // "1,2" and so NaN.
        return stringToNumber(toString());
    default:
        return kNaN;
    }
}

std::string Value::toString() const {
    switch (type()) {
    case Type::Undefined:
        return "undefined";
    case Type::Null:
        return "null";
    case Type::Bool:
        return std::get<bool>(data_) ? "true" : "false";
    case Type::Number:
        return numberToString(std::get<double>(data_));
    case Type::String:
        return std::get<std::string>(data_);
    case Type::Array: {
        std::vector<const ValueArray*> open;
        return joinArray(*arrayRef(), open);
    }
    case Type::Object:
        return "[object Object]";
    case Type::DisplayObject:
        return "[object DisplayObject]";
    case Type::Function:
        return "function Function() {}";
    }
    return {};
}

int64_t Value::toInteger(int64_t fallback) const {
    const double n = toNumber();
    // Infinities are turned away here, before the clamp, so they give the fallback, whereas
    // toIntSafe clamps them.
    return std::isfinite(n) ? truncateClamped<int64_t>(n, fallback) : fallback;
}

std::shared_ptr<ValueArray> Value::arrayRef() const {
    const auto* p = std::get_if<std::shared_ptr<ValueArray>>(&data_);
    return p ? *p : nullptr;
}

std::shared_ptr<ValueObject> Value::objectRef() const {
    const auto* p = std::get_if<std::shared_ptr<ValueObject>>(&data_);
    return p ? *p : nullptr;
}

std::shared_ptr<DisplayObject> Value::displayObject() const {
    const auto* p = std::get_if<std::shared_ptr<DisplayObject>>(&data_);
    return p ? *p : nullptr;
}

Value Value::get(std::string_view key) const {
    const auto object = objectRef();
    if (!object) return {};
    const auto it = object->find(key);
    return it == object->end() ? Value() : it->second;
}

bool Value::has(std::string_view key) const {
    const auto object = objectRef();
    return object && object->find(key) != object->end();
}

bool Value::set(std::string_view key, Value v) const {
    const auto object = objectRef();
    if (!object) return false;
    object->insert_or_assign(std::string(key), std::move(v));
    return true;
}

Value Value::at(size_t index) const {
    const auto array = arrayRef();
    return array && index < array->size() ? (*array)[index] : Value();
}

size_t Value::length() const {
    if (const auto array = arrayRef()) return array->size();
    const auto* s = std::get_if<std::string>(&data_);
    if (!s) return 0;
    // Every code point is one UTF-16 unit except those of four UTF-8 bytes (a surrogate pair).
    size_t units = 0;
    for (char c : *s) {
        const auto b = static_cast<unsigned char>(c);
        // Counts lead bytes and skips continuation bytes; the next line adds the second surrogate.
        // "a" followed by U+1F600 gives 1 + 2 = 3.
        if ((b & 0xC0) != 0x80) ++units;
        if (b >= 0xF0) ++units;
    }
    return units;
}

bool Value::push(Value v) const {
    const auto array = arrayRef();
    if (!array) return false;
    array->push_back(std::move(v));
    return true;
}

Value Value::call(const ValueArray& args) const {
    const auto* f = std::get_if<std::shared_ptr<ValueFunction>>(&data_);
    // The second test is for an empty std::function, which would throw std::bad_function_call when
    // called.
    return f && **f ? (**f)(args) : Value();
}

Value Value::deepCopy() const {
    std::map<const void*, Value> copies;
    return deepCopyOf(*this, copies);
}

bool Value::looseEquals(const Value& o) const {
    const Type a = type();
    const Type b = o.type();
    if (a == b) return strictEquals(o);
    // Must come before the numeric comparison: null converts to 0 there and would equal 0 and
    // false.
    if (isNullish() || o.isNullish()) return isNullish() && o.isNullish();
    if (isReference(a) && isReference(b)) return false;
    // Objects compare through their primitive form, which is their string form here.
    if (isReference(a)) return Value(toString()).looseEquals(o);
    if (isReference(b)) return looseEquals(Value(o.toString()));
    // Two primitives of different types, bools included, compare as numbers.
    return toNumber() == o.toNumber();
}

bool Value::strictEquals(const Value& o) const {
    // The alternatives' == gives ===: doubles make NaN unequal and -0 equal to 0, pointers compare identity.
    return data_ == o.data_;
}

double Value::stringToNumber(std::string_view s) {
    s = trimSpace(s);
    if (s.empty()) return 0;
    if (const auto prefixed = parsePrefixed(s)) return *prefixed;
    return parseDecimal(s);
}

std::string Value::numberToString(double n) {
    if (std::isnan(n)) return "NaN";
    if (n == 0) return "0";
    if (std::isinf(n)) return n < 0 ? "-Infinity" : "Infinity";
    char buf[32];
    // Without a precision, to_chars writes the shortest digits that read back as the same double.
    // The sign is left out through fabs and added later, so sci[0] is a digit.
    const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(n), std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<size_t>(result.ptr - buf));
    // sci is "d[.ddd]e±XX": split into the digits and the position of the decimal point.
    const size_t e = sci.find('e');
    std::string digits(1, sci[0]);
    if (e > 1) digits.append(sci.substr(2, e - 2));
    int exponent = 0;
    // from_chars does not accept a plus sign, so it is skipped, while a minus is left for it to
    // read.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    const auto k = static_cast<int>(digits.size());
    // The number is 0.digits times ten to the power `point`. 12.5 has digits 125 and point 2, 100
    // has digits 1 and point 3, and 0.05 has digits 5 and point -1.
    const int point = exponent + 1;
    // Built by appending only: g++ 12 at -O3 gives false -Wrestrict errors on string insert and +.
    std::string out(n < 0 ? "-" : "");
    // The four branches are whole numbers padded with zeros, a point inside the digits, leading
    // zeros after "0.", and exponent form. The limits decide the look: 0.0000015 has point -5 and
    // is written out, while 1.5e-7 has point -6 and keeps its exponent.
    if (k <= point && point <= 21) {
        out.append(digits).append(static_cast<size_t>(point - k), '0');
    } else if (0 < point && point <= 21) {
        out.append(digits, 0, static_cast<size_t>(point)).append(1, '.').append(digits, static_cast<size_t>(point));
    } else if (-6 < point && point <= 0) {
        out.append("0.").append(static_cast<size_t>(-point), '0').append(digits);
    } else {
        out.append(digits, 0, 1);
        if (k > 1) out.append(1, '.').append(digits, 1);
        out.append(exponent < 0 ? "e-" : "e+").append(std::to_string(std::abs(exponent)));
    }
    return out;
}

double roundHalfUp(double x) {
    // From 2^52 on every double is whole, and adding 0.5 could round up to the next one.
    constexpr double kWhole = 4503599627370496.0;
    // Halves go towards positive infinity, so 2.5 gives 3 and -2.5 gives -2, unlike std::round,
    // which gives -3.
    return std::fabs(x) >= kWhole ? x : std::floor(x + 0.5);
}

int toIntSafe(double x, int fallback) { return truncateClamped<int>(x, fallback); }

}  // namespace rt
