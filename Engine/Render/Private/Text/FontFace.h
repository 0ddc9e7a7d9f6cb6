#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_FaceRec_;

// One FreeType face with its glyph atlas. Metrics are read unhinted in font units, so text
// measurement does not depend on the raster size; glyphs are rasterised on first use into an
// 8-bit coverage atlas that the renderer uploads when it changed.
struct FFontGlyph
{
    float Advance = 0.f;                          // font units
    float BearingX = 0.f;                         // font units, left edge from the pen
    float BearingY = 0.f;                         // font units, top edge above the baseline
    float Width = 0.f;                            // font units
    float Height = 0.f;                           // font units
    float U0 = 0.f, V0 = 0.f, U1 = 0.f, V1 = 0.f; // atlas rectangle (0..1), empty for blanks
    uint32_t GlyphIndex = 0;
    bool bHasBitmap = false;
};

class FFontFace
{
public:
    ~FFontFace();

    // The face of a font file, loaded once per process; null when the file is not a font.
    static std::shared_ptr<FFontFace> Load(const std::string& Path);
    // The default text face (DejaVu Sans), or null when it is not installed.
    static std::shared_ptr<FFontFace> GetDefault();
    static std::string FindSystemFont(const std::string& FileName);

    const std::string& GetPath() const { return Path; }
    float GetAscender() const { return Ascender; }
    // Ascender minus descender: the font height a text's world size stands for.
    float GetMaxCharHeight() const { return Ascender - Descender; }

    // The glyph of a code point (the missing-glyph box when the face has none); rasterises it.
    const FFontGlyph& GetGlyph(char32_t CodePoint);
    // Horizontal kerning between two glyphs in font units.
    float GetKerning(uint32_t LeftGlyph, uint32_t RightGlyph) const;

    // Atlas: AtlasSize x AtlasSize coverage bytes; the serial grows on every change.
    int GetAtlasSize() const { return AtlasSize; }
    const std::vector<uint8_t>& GetAtlas() const { return Atlas; }
    uint64_t GetAtlasSerial() const { return AtlasSerial; }

private:
    FFontFace() = default;
    bool Rasterise(FFontGlyph& Glyph);

    std::string Path;
    FT_FaceRec_* Face = nullptr;
    bool bKerning = false;
    float UnitsPerEm = 2048.f;
    float Ascender = 0.f;
    float Descender = 0.f;
    float RasterScale = 1.f; // atlas pixels per font unit
    std::unordered_map<char32_t, FFontGlyph> Glyphs;
    std::vector<uint8_t> Atlas;
    int AtlasSize = 1024;
    int ShelfX = 1, ShelfY = 1, ShelfHeight = 0;
    uint64_t AtlasSerial = 1;
    mutable std::mutex Mutex;
};
