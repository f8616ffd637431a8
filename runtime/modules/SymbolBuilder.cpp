/*
 * Turns a module description into live display objects. create() first resolves the outside
 * symbols, behaviour classes and code entry by name; after that, build() and buildRoot() work from
 * the stored factories alone. Both lead through instantiate(), which gives a clip its timeline and
 * passes it to complete(). The timeline holds child factories that call back into makeChild(), and
 * a child that is itself a symbol goes through build() again. Those factories share ownership of
 * the builder, so it has to be held by a shared_ptr.
 */
#include "runtime/modules/SymbolBuilder.h"

#include <numbers>

#include "runtime/display/Bitmap.h"
#include "runtime/display/Shape.h"
#include "runtime/modules/BoundSymbol.h"
#include "runtime/text/TextField.h"

namespace rt {

namespace {

// Members that are not set leave the object's own value alone.
void place(DisplayObject& o, const Placement& p) {
    if (p.scaleX) o.setScaleX(*p.scaleX);
    if (p.scaleY) o.setScaleY(*p.scaleY);
    if (p.rotation) o.setRotation(*p.rotation);
    if (p.x) o.setX(*p.x);
    if (p.y) o.setY(*p.y);
    if (p.alpha) o.setAlpha(*p.alpha);
    if (p.visible) o.setVisible(*p.visible);
}

// A keyframe's values over the child's own: the matrix when any transform member is set.
TimelineKeyframe keyframeOf(int frame, const Placement& key, const Placement& base) {
    TimelineKeyframe k{frame};
    if (key.x || key.y || key.scaleX || key.scaleY || key.rotation) {
        // Each member comes from the key, else the child's placement, else the neutral value. A
        // key with only x = 50 over a placement with scaleX = 2 gives a matrix with scale 2 at x
        // 50.
        auto pick = [](const std::optional<double>& a, const std::optional<double>& b, double fallback) {
            return a ? *a : b ? *b : fallback;
        };
        k.matrix = Matrix::createBox(pick(key.scaleX, base.scaleX, 1), pick(key.scaleY, base.scaleY, 1),
                                     pick(key.rotation, base.rotation, 0) * std::numbers::pi / 180,
                                     pick(key.x, base.x, 0), pick(key.y, base.y, 0));
    }
    // Alpha does not fall back to the placement: a key without one leaves it unset.
    k.alpha = key.alpha;
    return k;
}

std::vector<TimelineKeyframe> keyframesOf(const ChildDescription& c) {
    std::vector<TimelineKeyframe> out;
    // Without keys the child relies on the placement that makeChild() applies.
    if (c.keyframes.empty()) return out;
    // The child's own placement holds until its first key, and again whenever the clip loops back.
    if (c.keyframes.front().frame > c.firstFrame) {
        Placement start = c.placement;
        start.x = start.x.value_or(0);  // so that the key sets the whole matrix
        start.alpha = start.alpha.value_or(1);
        out.push_back(keyframeOf(c.firstFrame, start, c.placement));
    }
    for (const KeyframeDescription& k : c.keyframes) out.push_back(keyframeOf(k.frame, k.placement, c.placement));
    return out;
}

// Format, wrapping and size are set before the text goes in, and auto-sizing is switched on last.
// A border or background is turned on only when its colour is given.
std::shared_ptr<TextField> makeText(const TextDescription& d) {
    auto t = std::make_shared<TextField>();
    t->setDefaultTextFormat(d.format);
    t->setMultiline(d.multiline);
    t->setWordWrap(d.wordWrap);
    t->setSelectable(d.selectable);
    t->setRtl(d.rtl);
    if (d.width) t->setWidth(*d.width);
    if (d.height) t->setHeight(*d.height);
    if (d.border) {
        t->setBorder(true);
        t->setBorderColor(*d.border);
    }
    if (d.background) {
        t->setBackground(true);
        t->setBackgroundColor(*d.background);
    }
    t->setText(d.text);
    t->setAutoSize(d.autoSize);
    return t;
}

void addAction(MovieClip& clip, const FrameAction& a) {
    MovieClip* self = &clip;  // the script lives inside the clip, so it never outlives it
    // The action is captured by copy, so the script does not depend on the description's lifetime.
    // Capturing a shared_ptr to the clip instead would make the clip own itself and never be
    // freed.
    clip.addFrameScript(a.frame, [self, a] {
        switch (a.kind) {
            case FrameAction::Kind::Stop: self->stop(); break;
            case FrameAction::Kind::Play: self->play(); break;
            case FrameAction::Kind::GotoAndStop: self->gotoAndStop(a.target); break;
            case FrameAction::Kind::GotoAndPlay: self->gotoAndPlay(a.target); break;
        }
    });
}

void setFields(DisplayObject& o, const std::vector<FieldDescription>& fields) {
    for (const FieldDescription& f : fields) o.setField(f.name, f.value);
}

}  // namespace

SymbolBuilder::SymbolBuilder(ModuleDescription module, ModuleAssets assets)
    : module_(std::move(module)), assets_(std::move(assets)) {
    // Reads module_, as the parameter has been moved from. The stored indexes also serve
    // behaviours_, so the symbol list must not be reordered afterwards. Of two symbols with the
    // same name, the first is kept.
    for (size_t i = 0; i < module_.symbols.size(); ++i) own_.emplace(module_.symbols[i].name, i);
}

std::shared_ptr<SymbolBuilder> SymbolBuilder::create(ModuleDescription module, ModuleAssets assets,
                                                     const ClassDomain& domain, const ClassRegistry& registry,
                                                     const std::string& label, std::vector<std::string>& errors) {
    auto builder = std::make_shared<SymbolBuilder>(std::move(module), std::move(assets));
    // The caller's list may already hold messages, so success means that none were added, not that
    // it is empty.
    const size_t before = errors.size();
    builder->resolve(domain, registry, label, errors);
    return errors.size() == before ? builder : nullptr;
}

void SymbolBuilder::resolve(const ClassDomain& domain, const ClassRegistry& registry, const std::string& label,
                            std::vector<std::string>& errors) {
    // The module's own symbols win over domain definitions of the same name. Problems are
    // collected rather than ending the pass, so one run reports them all.
    auto useOutside = [&](const std::string& name, const std::string& where) {
        if (own_.contains(name) || outside_.contains(name)) return;
        if (ClassDomain::Factory f = domain.getDefinition(name))
            outside_.emplace(name, std::move(f));
        else
            errors.push_back(label + ": " + where + ": unknown symbol: " + name);
    };
    for (const SymbolDescription& s : module_.symbols) {
        // Adds an entry even for a symbol without a behaviour, because build() looks up
        // behaviours_ by symbol index.
        behaviours_.emplace_back();
        if (!s.behaviour.empty()) {
            if (const ClassRegistry::Factory* f = registry.behaviour(s.behaviour))
                behaviours_.back() = *f;
            else
                errors.push_back(label + ": " + s.where + ": unknown behaviour class: " + s.behaviour);
        }
        for (const ChildDescription& c : s.children)
            if (auto* i = std::get_if<InstanceDescription>(&c.content)) useOutside(i->symbol, c.where);
    }
    const RootDescription& root = module_.root;
    if (!root.symbol.empty()) useOutside(root.symbol, root.where);
    if (!root.code.empty()) {
        if (const ClassRegistry::Factory* f = registry.codeEntry(root.code))
            code_ = *f;
        else
            errors.push_back(label + ": " + root.where + ": unknown code entry: " + root.code);
    }
}

void SymbolBuilder::defineAll(ClassDomain& domain) const {
    // Each definition shares ownership of the builder, which therefore lives as long as the domain
    // keeps any of them.
    std::shared_ptr<const SymbolBuilder> self = shared_from_this();
    for (size_t i = 0; i < module_.symbols.size(); ++i)
        domain.define(module_.symbols[i].name,
                      [self, i]() -> std::shared_ptr<DisplayObject> { return self->build(i); });
}

std::shared_ptr<MovieClip> SymbolBuilder::build(size_t index) const {
    return instantiate(index, behaviours_[index], nullptr);
}

std::shared_ptr<DisplayObject> SymbolBuilder::buildRoot() const {
    const RootDescription& root = module_.root;
    // For a root in this module the code entry, if there is one, takes the place of the symbol's
    // own behaviour class.
    if (auto own = own_.find(root.symbol); own != own_.end())
        return instantiate(own->second, code_ ? code_ : behaviours_[own->second], &root.fields);
    if (root.symbol.empty()) {
        // With no root symbol the clip starts from an empty timeline and receives only the root
        // fields.
        std::shared_ptr<MovieClip> clip = code_ ? code_(Timeline{}) : std::make_shared<MovieClip>();
        if (clip) complete(*clip, {}, {}, root.fields);
        return clip;
    }
    // A symbol from another module is complete when made; the root fields come after.
    std::shared_ptr<DisplayObject> made = outside_.at(root.symbol)();
    if (made) setFields(*made, root.fields);
    return made;
}

std::shared_ptr<MovieClip> SymbolBuilder::instantiate(size_t index, const ClassRegistry::Factory& cls,
                                                      const std::vector<FieldDescription>* rootFields) const {
    const SymbolDescription& s = module_.symbols[index];
    // The class is handed the timeline when it is made; a factory that returns null is passed on
    // to the caller.
    std::shared_ptr<MovieClip> clip = cls ? cls(timelineOf(index)) : std::make_shared<MovieClip>(timelineOf(index));
    if (clip) complete(*clip, s.actions, s.fields, rootFields ? *rootFields : std::vector<FieldDescription>{});
    return clip;
}

void SymbolBuilder::complete(MovieClip& clip, const std::vector<FrameAction>& actions,
                             const std::vector<FieldDescription>& fields,
                             const std::vector<FieldDescription>& rootFields) {
    clip.start();
    for (const FrameAction& a : actions) addAction(clip, a);
    setFields(clip, fields);
    // Root fields follow the symbol's own, so for a name in both the root's value is applied last.
    // symbolBuilt() waits until both sets are in place.
    setFields(clip, rootFields);
    if (auto* bound = dynamic_cast<BoundSymbol*>(&clip)) bound->symbolBuilt();
}

Timeline SymbolBuilder::timelineOf(size_t index) const {
    const SymbolDescription& s = module_.symbols[index];
    Timeline t{s.totalFrames, s.labels, {}};
    std::shared_ptr<const SymbolBuilder> self = shared_from_this();
    for (size_t i = 0; i < s.children.size(); ++i) {
        const ChildDescription& c = s.children[i];
        // The reference to c points into module_, which stays valid because self keeps the builder
        // alive and module_ is not changed after construction. Capturing the builder without
        // shared ownership would leave it dangling once the caller let go.
        t.children.push_back({[self, &c] { return self->makeChild(c); }, c.name, static_cast<int>(i), c.firstFrame,
                              c.lastFrame, keyframesOf(c)});
    }
    return t;
}

std::shared_ptr<DisplayObject> SymbolBuilder::makeChild(const ChildDescription& c) const {
    std::shared_ptr<DisplayObject> o = makeContent(c.content);
    // The placement goes on top of finished content, so it also applies to nested symbols and to
    // symbols from outside.
    if (o) place(*o, c.placement);
    return o;
}

std::shared_ptr<DisplayObject> SymbolBuilder::makeContent(const ChildContent& content) const {
    if (auto* shape = std::get_if<ShapeDescription>(&content)) {
        auto s = std::make_shared<Shape>();
        for (const ShapePrimitive& p : shape->primitives) p.draw(s->graphics());
        return s;
    }
    // Pictures and SVGs are both shown as bitmaps prepared beforehand. at() throws when one is
    // absent, so the assets must cover every picture and SVG that gets built.
    if (auto* p = std::get_if<PictureDescription>(&content))
        return std::make_shared<Bitmap>(assets_.bitmaps.at(ModuleAssets::keyOf(*p)), PixelSnapping::Auto, p->smoothing);
    if (auto* v = std::get_if<SvgDescription>(&content))
        return std::make_shared<Bitmap>(assets_.bitmaps.at(ModuleAssets::keyOf(*v)), PixelSnapping::Auto, v->smoothing);
    if (auto* t = std::get_if<TextDescription>(&content)) return makeText(*t);
    const std::string& name = std::get<InstanceDescription>(content).symbol;
    // Looks in the same order as resolve(), own symbols first. Building nested symbols ends only
    // because the module's symbols contain no cycle, which ModuleReader checks.
    auto own = own_.find(name);
    return own != own_.end() ? build(own->second) : outside_.at(name)();
}

}  // namespace rt
