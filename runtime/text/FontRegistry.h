#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;
typedef struct _FcConfig FcConfig;

namespace rt {

// The faces text may use, under the family names the books and font modules give them.
// Fonts are resolved through a private fontconfig configuration that holds only these
// faces, so text looks the same on every machine and in every run. Main thread only.
class FontRegistry {
public:
    // Family of the face that draws characters the requested family lacks, and unknown families.
    static constexpr const char* kFallbackFamily = "DejaVu Sans";

    // The process-wide registry, made on first use with the stand-in faces
    // ("Arial", "Times New Roman", "Traditional Arabic", the fallback). Throws std::runtime_error
    // when a stand-in font file is missing.
    static FontRegistry& instance();

    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;
    ~FontRegistry();

    // Registers the face in `fontFilePath` as the given style of `family`; a later face for the
    // same family and style replaces the earlier one. Returns false when nothing changed (the
    // same face again). ArgumentError for an empty family or a file that is not a usable font.
    bool registerFont(const std::string& family, const std::string& fontFilePath, bool bold = false,
                      bool italic = false);
    // The same for a font held in memory (a face inside a module file).
    bool registerFontData(const std::string& family, std::string_view bytes, bool bold = false,
                          bool italic = false);

    // Family names compare as fontconfig compares them: ignoring case and spaces.
    bool hasFamily(std::string_view family) const;
    // Registered family names, sorted, each once.
    std::vector<std::string> families() const;

    // Back to the stand-in faces only (tests).
    void reset();

    // The font map every text layout uses; it lives as long as the process.
    PangoFontMap* fontMap() const { return fontMap_; }
    // A new context on the font map with the reader's rendering options: grayscale
    // antialiasing, no hinting, unrounded glyph positions. The caller unrefs it.
    PangoContext* createContext() const;
    // Grows whenever the set of faces changes; layouts made at an older generation are stale.
    uint64_t generation() const { return generation_; }

private:
    struct Face {
        std::string family;
        std::string path;
        bool bold = false;
        bool italic = false;
    };

    friend class ProcessState;  // makes the process's one
    FontRegistry();
    void addStandIns();
    bool add(Face face);
    void rebuildConfig();
    void addToConfig(FcConfig* config, const Face& face) const;
    std::string storeBytes(std::string_view bytes);

    PangoFontMap* fontMap_ = nullptr;
    FcConfig* config_ = nullptr;
    std::vector<Face> faces_;
    std::string tempDir_;
    std::vector<std::string> tempFiles_;
    uint64_t generation_ = 0;
};

}  // namespace rt
