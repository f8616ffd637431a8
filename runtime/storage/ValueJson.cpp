/*
 * Converts runtime values to JSON and back by recursion, one call per nesting level. The writing
 * path goes from stringify() through toJson() to convert(), which builds a JSON tree that is then
 * dumped as text; the reading path parses text under a depth limit and hands the tree to
 * fromJson(). The two are not exact inverses: a field dropped on writing stays absent after
 * reading, and a NaN comes back as null.
 */
#include "runtime/storage/ValueJson.h"

#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "runtime/values/Errors.h"

namespace rt {

namespace {

// Array elements and object fields are tested with this before convert() is called. A root value
// is not, so an undefined root falls to the default case there and becomes null.
bool isStorable(const Value& v) {
    return !v.isUndefined() && !v.isFunction() && !v.isDisplayObject();
}

// `open` holds the arrays and objects on the path from the root, to catch cycles; shared
// references that are not cycles are simply written twice.
nlohmann::json convert(const Value& v, std::set<const void*>& open) {
    switch (v.type()) {
    case Value::Type::Bool:
        return v.toBoolean();
    case Value::Type::Number:
        return std::isfinite(v.toNumber()) ? nlohmann::json(v.toNumber()) : nlohmann::json(nullptr);
    case Value::Type::String:
        return v.toString();
    case Value::Type::Array:
    case Value::Type::Object: {
        // The address of the shared container is its identity, so two equal but separate arrays do
        // not count as a cycle.
        const void* id = v.isArray() ? static_cast<const void*>(v.arrayRef().get()) : v.objectRef().get();
        if (!open.insert(id).second) throw ArgumentError("cannot store a cyclic value as JSON");
        nlohmann::json out = v.isArray() ? nlohmann::json::array() : nlohmann::json::object();
        if (v.isArray()) {
            for (const Value& e : *v.arrayRef()) out.push_back(isStorable(e) ? convert(e, open) : nullptr);
        } else {
            for (const auto& [key, field] : *v.objectRef()) {
                if (isStorable(field)) out[key] = convert(field, open);
            }
        }
        // Only ancestors may stay in the set. Without this erase, an array held by two sibling
        // fields would throw at its second visit.
        open.erase(id);
        return out;
    }
    default:
        return nullptr;
    }
}

}  // namespace

nlohmann::json ValueJson::toJson(const Value& v) {
    std::set<const void*> open;
    return convert(v, open);
}

Value ValueJson::fromJson(const nlohmann::json& j) {
    switch (j.type()) {
    case nlohmann::json::value_t::null:
        return Value::null();
    case nlohmann::json::value_t::boolean:
        return j.get<bool>();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        // Integers pass through double too, so 9007199254740993 is read as 9007199254740992.
        return j.get<double>();
    case nlohmann::json::value_t::string:
        return j.get<std::string>();
    case nlohmann::json::value_t::array: {
        ValueArray out;
        out.reserve(j.size());
        for (const auto& e : j) out.push_back(fromJson(e));
        return out;
    }
    case nlohmann::json::value_t::object: {
        ValueObject out;
        for (const auto& [key, field] : j.items()) out.emplace(key, fromJson(field));
        return out;
    }
    default:  // binary and discarded values have no Value form
        return Value();
    }
}

std::string ValueJson::stringify(const Value& v) {
    // The replace handler matters because dump() by default throws on invalid UTF-8.
    return toJson(v).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Value> ValueJson::parse(std::string_view text) {
    // fromJson and Value's destructor recurse once per level, so a deep text must not reach them.
    bool tooDeep = false;
    const auto depthGuard = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        tooDeep = tooDeep || depth > kMaxDepth;
        return !tooDeep;
    };
    nlohmann::json j = nlohmann::json::parse(text, depthGuard, false);
    // When the callback rejects the root, the parser returns null, not a discarded value. The flag
    // is what tells a too deep text from a real "null".
    if (j.is_discarded() || tooDeep) return std::nullopt;
    return fromJson(j);
}

}  // namespace rt
