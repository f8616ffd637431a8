/*
 * Answers two questions about a parsed module by walking its lists: where a symbol stands, and
 * which files the module needs.
 */
#include "runtime/modules/ModuleDescription.h"

#include <set>

namespace rt {

// With duplicate names the first one wins.
int ModuleDescription::symbolIndex(std::string_view name) const {
    for (size_t i = 0; i < symbols.size(); ++i)
        if (symbols[i].name == name) return static_cast<int>(i);
    return -1;
}

// The set sorts and removes repeats, so an SVG used at two sizes is listed once. Fields with
// inline values add nothing.
std::vector<std::string> ModuleDescription::files() const {
    std::set<std::string> out;
    auto addFields = [&](const std::vector<FieldDescription>& fields) {
        for (const FieldDescription& f : fields)
            if (!f.src.empty()) out.insert(f.src);
    };
    for (const FontDescription& f : fonts) out.insert(f.src);
    for (const SymbolDescription& s : symbols) {
        addFields(s.fields);
        for (const ChildDescription& c : s.children) {
            if (auto* p = std::get_if<PictureDescription>(&c.content)) out.insert(p->src);
            if (auto* v = std::get_if<SvgDescription>(&c.content)) out.insert(v->src);
        }
    }
    addFields(root.fields);
    out.erase("");
    return {out.begin(), out.end()};
}

}  // namespace rt
