/*
 * Reads numbers from the engine config as text, converts them and brings them into range. The text
 * is fetched from the Manager at each call, so a newly loaded config takes effect at once.
 * bounded() checks the range and calls report() when it replaces a value. The only state kept is
 * the text last logged per element, which stops repeated reads from filling the log.
 */
#include "engine/ConfigNumbers.h"

#include <algorithm>
#include <cmath>

#include "engine/Manager.h"
#include "runtime/values/Value.h"

namespace engine {

namespace {

// Names the element in reports; digitsText() walks the path itself.
constexpr const char* kDigits = "content/attr/digits";

std::string digitsText() {
    auto doc = Manager::getInstance().configXML();
    if (!doc) return {};
    return doc->document_element().child("content").child("attr").child("digits").text().get();
}

double numberOf(const std::string& text) { return rt::Value::stringToNumber(text); }

}  // namespace

int ConfigNumbers::pages() const {
    const std::string text = Manager::getInstance().config("pages");
    return rt::toIntSafe(bounded("pages", text, numberOf(text), 0, kMaxPages, 0));
}

int ConfigNumbers::firstPage() const {
    const std::string text = Manager::getInstance().config("firstPage");
    // Without pages the upper bound would be -1, below the lower one.
    const double last = std::max(pages() - 1, 0);
    return rt::toIntSafe(bounded("firstPage", text, numberOf(text), 0, last, 0));
}

double ConfigNumbers::side(const char* element) const {
    const std::string text = Manager::getInstance().config(element);
    const double value = numberOf(text);
    // Negated so that NaN, which fails every comparison, lands here too. bounded() would raise 0
    // or -5 to 1.
    if (!(value > 0)) {
        report(element, text, text.empty() ? "is missing" : "is not a number above 0", 0);
        return 0;
    }
    return bounded(element, text, value, 1, kMaxSide, 0);
}

int ConfigNumbers::pagesOffset() const {
    const std::string text = Manager::getInstance().config("pagesOffset");
    return rt::toIntSafe(bounded("pagesOffset", text, numberOf(text), -kMaxPagesOffset, kMaxPagesOffset, 0));
}

std::optional<int> ConfigNumbers::digits() const {
    const std::string text = digitsText();
    if (text.empty()) return std::nullopt;
    return rt::toIntSafe(bounded(kDigits, text, numberOf(text), 0, kMaxDigits, 0));
}

double ConfigNumbers::bounded(const char* element, const std::string& text, double value, double low, double high,
                              double fallback) const {
    if (text.empty()) return fallback;
    if (std::isnan(value)) {
        report(element, text, "is not a number", fallback);
        return fallback;
    }
    if (value >= low && value <= high) {
        // A good value forgets the last report, so the same bad text is logged again if it
        // returns.
        if (auto it = reported_.find(element); it != reported_.end()) reported_.erase(it);
        return value;
    }
    // For pages, 250000 becomes 100000 and -3 becomes 0.
    const double used = value < low ? low : high;
    report(element, text,
           "is outside " + rt::Value::numberToString(low) + " to " + rt::Value::numberToString(high), used);
    return used;
}

void ConfigNumbers::report(const char* element, const std::string& text, const std::string& reason,
                           double used) const {
    auto it = reported_.find(element);
    if (it != reported_.end() && it->second == text) return;
    reported_[element] = text;
    Manager::getInstance().log("config <" + std::string(element) + "> \"" + text + "\" " + reason + "; using " +
                               rt::Value::numberToString(used));
}

}  // namespace engine
