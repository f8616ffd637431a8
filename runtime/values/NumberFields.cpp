/*
 * Maps names to getter and setter pairs, so that stored numbers and numbers owned by the caller
 * are read and written in the same way.
 */
#include "runtime/values/NumberFields.h"

#include <limits>
#include <memory>

namespace rt {

void NumberFields::define(std::string name, double initial) {
    auto value = std::make_shared<double>(initial);
    // Both lambdas share ownership of one heap double, which therefore lives as long as the field
    // and stays common to copies of it.
    bind(std::move(name), [value] { return *value; }, [value](double v) { *value = v; });
}

void NumberFields::bind(std::string name, Getter get, Setter set) {
    fields_.insert_or_assign(std::move(name), Field{std::move(get), std::move(set)});
}

double NumberFields::get(std::string_view name) const {
    return numberProperty(name).value_or(std::numeric_limits<double>::quiet_NaN());
}

std::optional<double> NumberFields::numberProperty(std::string_view name) const {
    auto it = fields_.find(name);
    if (it == fields_.end()) return std::nullopt;
    return it->second.get();
}

bool NumberFields::setNumberProperty(std::string_view name, double value) {
    auto it = fields_.find(name);
    if (it == fields_.end()) return false;
    it->second.set(value);
    return true;
}

}  // namespace rt
