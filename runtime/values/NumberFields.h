#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/values/PropertyTarget.h"

namespace rt {

// Plain numeric fields for tweens that animate something other than a display object.
class NumberFields : public PropertyTarget {
public:
    using Getter = std::function<double()>;
    using Setter = std::function<void(double)>;

    // A field kept here; defining it again replaces it.
    void define(std::string name, double initial = 0);
    // A field kept by the caller (a strip offset, a channel's volume).
    void bind(std::string name, Getter get, Setter set);
    // NaN when there is no such field.
    double get(std::string_view name) const;

    std::optional<double> numberProperty(std::string_view name) const override;
    bool setNumberProperty(std::string_view name, double value) override;

private:
    struct Field {
        Getter get;
        Setter set;
    };
    std::map<std::string, Field, std::less<>> fields_;
};

}  // namespace rt
