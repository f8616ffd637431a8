#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "runtime/values/Value.h"

namespace rt {

// Values as JSON, the way JSON.stringify and JSON.parse see them: numbers are doubles (NaN and
// infinities become null), strings UTF-8 (invalid bytes become U+FFFD). Undefined values,
// functions and display objects are not stored: object fields holding them are dropped and
// array elements become null, so indices stay. A cyclic value throws ArgumentError.
class ValueJson {
public:
    static nlohmann::json toJson(const Value& v);
    static Value fromJson(const nlohmann::json& j);

    // Arrays and objects nested deeper than this are refused by parse.
    static constexpr int kMaxDepth = 512;

    static std::string stringify(const Value& v);
    // nullopt when `text` is not JSON or nests deeper than kMaxDepth.
    static std::optional<Value> parse(std::string_view text);
};

}  // namespace rt
