/*
 * Turns a module source into a display object in stages: read and check the manifest, read all the
 * files it names, create the symbol builder, register the fonts, define the symbols and build the
 * root. The file stages add their messages to one shared error list, so a single load reports
 * every file that failed in them. Fonts and definitions outlive the load, so they are touched only
 * after all files have been read and the builder exists.
 */
#include "runtime/modules/ModuleLoader.h"

#include "runtime/display/BitmapData.h"
#include "runtime/loading/ImageDecoder.h"
#include "runtime/loading/Loader.h"
#include "runtime/modules/SymbolBuilder.h"
#include "runtime/text/FontRegistry.h"

namespace rt {

namespace {

using Errors = std::vector<std::string>;

// The folder flag wins over bytes, and bytes win over the path, which then serves only as the
// label in messages.
ModuleFile openSource(const ModuleSource& source) {
    if (source.isFolder) return ModuleFile::folder(source.path);
    if (!source.bytes.empty())
        return ModuleFile::archiveBytes(source.bytes, source.path.empty() ? "module in memory" : source.path);
    return ModuleFile::archive(source.path);
}

// Reads the file-backed fields into their values.
void readFields(std::vector<FieldDescription>& fields, const ModuleFile& file, const ModuleLimits& limits,
                Errors& errors) {
    // Inline values are left as they are. A failed read leaves the field unchanged and the loop
    // goes on to collect further errors.
    for (FieldDescription& f : fields) {
        if (f.src.empty()) continue;
        auto text = file.read(f.src, limits.maxFileBytes);
        if (text)
            f.value = std::move(text.value);
        else
            errors.push_back(text.error);
    }
}

// key and src differ for drawings: one SVG at 10x10 and at 20x20 is read twice and stored as
// "a.svg@10x10" and "a.svg@20x20". Only successes are stored, so a broken picture used by two
// children is reported twice.
void decode(ModuleAssets& assets, const std::string& key, const std::string& src,
            std::optional<ImageDecoder::Size> size, const ModuleFile& file, const ModuleLimits& limits,
            Errors& errors) {
    if (assets.bitmaps.contains(key)) return;
    auto bytes = file.read(src, limits.maxFileBytes);
    if (!bytes) return errors.push_back(bytes.error);
    ImageDecoder::Result decoded = ImageDecoder::decode(bytes.value, size);
    if (!decoded.bitmap) return errors.push_back(file.label() + ": " + src + ": " + decoded.error);
    assets.bitmaps.emplace(key, std::move(decoded.bitmap));
}

ModuleAssets decodePictures(const ModuleDescription& module, const ModuleFile& file, const ModuleLimits& limits,
                            Errors& errors) {
    ModuleAssets assets;
    for (const SymbolDescription& s : module.symbols) {
        for (const ChildDescription& c : s.children) {
            if (auto* p = std::get_if<PictureDescription>(&c.content))
                decode(assets, ModuleAssets::keyOf(*p), p->src, std::nullopt, file, limits, errors);
            if (auto* v = std::get_if<SvgDescription>(&c.content)) {
                std::optional<ImageDecoder::Size> size;
                // Width alone decides: at 0 no size is passed and the drawing keeps its own,
                // stored under a key ending in "@0x0".
                if (v->width > 0) size = ImageDecoder::Size{v->width, v->height};
                decode(assets, ModuleAssets::keyOf(*v), v->src, size, file, limits, errors);
            }
        }
    }
    return assets;
}

// font points at an element of the module's font list, which must outlive the face. Moving that
// vector keeps its elements at their addresses; a copy would not carry the pointers along.
struct FontFace {
    const FontDescription* font;
    std::string bytes;
};

std::vector<FontFace> readFonts(const ModuleDescription& module, const ModuleFile& file, const ModuleLimits& limits,
                                Errors& errors) {
    std::vector<FontFace> faces;
    for (const FontDescription& f : module.fonts) {
        auto bytes = file.read(f.src, limits.maxFileBytes);
        if (bytes)
            faces.push_back({&f, std::move(bytes.value)});
        else
            errors.push_back(bytes.error);
    }
    return faces;
}

// Turns exceptions from the registry into messages, so one bad font does not hide the errors of
// those after it.
void registerFonts(const std::vector<FontFace>& faces, const ModuleFile& file, Errors& errors) {
    for (const FontFace& face : faces) {
        try {
            FontRegistry::instance().registerFontData(face.font->family, face.bytes, face.font->bold,
                                                      face.font->italic);
        } catch (const std::exception& e) {
            errors.push_back(file.label() + ": " + face.font->src + ": " + e.what());
        }
    }
}

}  // namespace

// The temporary ModuleFile lives until the inner load returns, and an in-memory archive's file on
// disk goes with it. Everything needed from the module must therefore be read during the load.
ModuleResult ModuleLoader::load(const ModuleSource& source, const LoaderContext& context, const ModuleLimits& limits) {
    return load(openSource(source), context, limits);
}

ModuleResult ModuleLoader::load(const ModuleFile& file, const LoaderContext& context, const ModuleLimits& limits) {
    auto manifest = file.read(ModuleFile::kManifest, limits.maxManifestBytes);
    if (!manifest) return {nullptr, manifest.error};
    ModuleReadResult read = ModuleReader::read(manifest.value, file.label() + "/" + ModuleFile::kManifest, limits);
    if (!read.ok()) return {nullptr, read.errorText()};
    ModuleDescription module = std::move(read.module);

    Errors errors;
    for (SymbolDescription& s : module.symbols) readFields(s.fields, file, limits, errors);
    readFields(module.root.fields, file, limits, errors);
    ModuleAssets assets = decodePictures(module, file, limits, errors);
    std::vector<FontFace> faces = readFonts(module, file, limits, errors);
    // Last exit before anything is built; the lists above are all filled first so that their
    // errors are reported together.
    if (!errors.empty()) return {nullptr, joinedMessages(errors)};

    // A domain from the context receives the module's definitions directly. Otherwise the module
    // gets a new child of the system domain, which sees the built-in classes and keeps its names
    // apart from other modules.
    std::shared_ptr<ClassDomain> domain =
        context.domain ? context.domain : std::make_shared<ClassDomain>(ClassDomain::system());
    std::shared_ptr<SymbolBuilder> builder = SymbolBuilder::create(std::move(module), std::move(assets), *domain,
                                                                   ClassRegistry::instance(), file.label(), errors);
    if (!builder) return {nullptr, joinedMessages(errors)};
    // Comes before the root is built, so the families are registered by the time its content is
    // made.
    registerFonts(faces, file, errors);
    if (!errors.empty()) return {nullptr, joinedMessages(errors)};

    // Defining first lets code that runs while the root is built find the module's symbols in the
    // domain.
    builder->defineAll(*domain);
    std::shared_ptr<DisplayObject> root = builder->buildRoot();
    if (!root) return {nullptr, file.label() + ": the root class made no object"};
    return {root, {}};
}

// Drops the limits parameter, leaving its default, so that the function can be handed to Loader.
ModuleResult loadModule(const ModuleSource& source, const LoaderContext& context) {
    return ModuleLoader::load(source, context);
}

// Connects Loader to this code at run time; call it before Loader is asked for a module.
void installModuleFactory() { Loader::setModuleFactory(loadModule); }

}  // namespace rt
