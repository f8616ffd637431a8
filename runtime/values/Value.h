#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rt {

class DisplayObject;
class Value;

using ValueArray = std::vector<Value>;
using ValueObject = std::map<std::string, Value, std::less<>>;
using ValueFunction = std::function<Value(const ValueArray& args)>;

// The dynamic value of parameter bags, hook arguments, extra fields and store records.
// Arrays, objects and functions are references, as in ECMAScript: copies share them.
// They are reference counted, so a cycle (an array holding itself) is freed only once broken.
class Value {
public:
    enum class Type { Undefined, Null, Bool, Number, String, Array, Object, DisplayObject, Function };

    Value() = default;
    Value(std::nullptr_t) : data_(Null{}) {}
    // Templates so that only a real bool is a Bool: pointers and captureless lambdas would
    // otherwise convert to bool, and size_t or long long would be ambiguous between int types.
    template <std::same_as<bool> B>
    Value(B b) : data_(b) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    Value(I n) : data_(static_cast<double>(n)) {}
    Value(double n) : data_(n) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(std::string_view s) : data_(std::string(s)) {}
    Value(ValueArray a) : data_(std::make_shared<ValueArray>(std::move(a))) {}
    Value(ValueObject o) : data_(std::make_shared<ValueObject>(std::move(o))) {}
    // A null pointer gives null.
    Value(std::shared_ptr<DisplayObject> d);
    Value(ValueFunction f) : data_(std::make_shared<ValueFunction>(std::move(f))) {}

    static Value null() { return Value(nullptr); }
    static Value array() { return Value(ValueArray{}); }
    static Value object() { return Value(ValueObject{}); }

    Type type() const { return static_cast<Type>(data_.index()); }
    bool isUndefined() const { return type() == Type::Undefined; }
    bool isNull() const { return type() == Type::Null; }
    bool isNullish() const { return isUndefined() || isNull(); }
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }
    bool isDisplayObject() const { return type() == Type::DisplayObject; }
    bool isFunction() const { return type() == Type::Function; }

    // ECMAScript ToBoolean, ToNumber, ToString.
    bool toBoolean() const;
    double toNumber() const;
    std::string toString() const;
    // ToNumber then a whole number; NaN and infinities give `fallback`, others are truncated and clamped.
    int64_t toInteger(int64_t fallback = 0) const;

    // The array or object itself (shared); nullptr when the value is of another type.
    std::shared_ptr<ValueArray> arrayRef() const;
    std::shared_ptr<ValueObject> objectRef() const;
    std::shared_ptr<DisplayObject> displayObject() const;

    // Field access on objects: a missing field or a non-object reads as undefined; `set` on a
    // non-object does nothing and returns false.
    Value get(std::string_view key) const;
    bool has(std::string_view key) const;
    bool set(std::string_view key, Value v) const;
    // Element access on arrays: out of range reads as undefined.
    Value at(size_t index) const;
    size_t length() const;  // array length, string length in UTF-16 code units, else 0
    bool push(Value v) const;

    // Calls a function value; any other value does nothing and gives undefined.
    Value call(const ValueArray& args = {}) const;

    // A copy that shares nothing with this value (functions and display objects stay shared).
    Value deepCopy() const;

    // ECMAScript == and === (references compare by identity).
    bool looseEquals(const Value& o) const;
    bool strictEquals(const Value& o) const;

    // ECMAScript conversions between numbers and strings, in one place.
    // "" and white space give 0; "0x1F" gives 31; "12abc" gives NaN; "Infinity" is understood.
    static double stringToNumber(std::string_view s);
    // Shortest round-trip form: 1 -> "1", 0.5 -> "0.5", 1e21 -> "1e+21", NaN -> "NaN", -0 -> "0".
    static std::string numberToString(double n);

private:
    struct Null {
        bool operator==(const Null&) const = default;
    };
    std::variant<std::monostate, Null, bool, double, std::string, std::shared_ptr<ValueArray>,
                 std::shared_ptr<ValueObject>, std::shared_ptr<DisplayObject>, std::shared_ptr<ValueFunction>>
        data_;
};

// "Round halves up": floor(x + 0.5). NaN stays NaN.
double roundHalfUp(double x);
// A double to int without undefined behaviour: NaN gives `fallback`, out of range clamps.
int toIntSafe(double x, int fallback = 0);

}  // namespace rt
