/*
 * Loads font files through FreeType and packs the glyphs asked for into one coverage atlas per
 * face. Load shares a face between users of the same path; GetGlyph then measures a character,
 * rasterises it on first use and caches the result. Metrics, bearings and kerning are all in font
 * units, so callers scale them to any text size. One lock guards the path cache, and another in
 * each face guards its glyphs and atlas.
 */
#include "Text/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace
{
constexpr int RasterPixels = 48; // em size of the atlas glyphs
constexpr int GlyphPadding = 2;

// FreeType is started once, on the first call. If that fails the null result is kept, and each
// Load of a face not already cached returns null.
FT_Library GetLibrary()
{
    static FT_Library Library = []
    {
        FT_Library Lib = nullptr;
        if (FT_Init_FreeType(&Lib) != 0)
        {
            Lib = nullptr;
        }
        return Lib;
    }();
    return Library;
}

std::mutex& CacheMutex()
{
    static std::mutex Mutex;
    return Mutex;
}

// Weak entries let a face be freed with its last user; the path stays in the map and is filled
// again by the next Load.
std::unordered_map<std::string, std::weak_ptr<FFontFace>>& Cache()
{
    static std::unordered_map<std::string, std::weak_ptr<FFontFace>> Faces;
    return Faces;
}
} // namespace

FFontFace::~FFontFace()
{
    if (Face)
    {
        FT_Done_Face(Face);
    }
}

std::string FFontFace::FindSystemFont(const std::string& FileName)
{
    static const char* Folders[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype",
                                    "/usr/share/fonts"};
    for (const char* Folder : Folders)
    {
        std::error_code Error;
        const std::filesystem::path Candidate = std::filesystem::path(Folder) / FileName;
        // The error_code overload makes a missing or unreadable folder count as not found instead
        // of throwing.
        if (std::filesystem::is_regular_file(Candidate, Error))
        {
            return Candidate.string();
        }
    }
    return std::string();
}

std::shared_ptr<FFontFace> FFontFace::GetDefault()
{
    // The search runs once, so a font absent at the first call is not looked for again.
    static const std::string DefaultPath = FindSystemFont("DejaVuSans.ttf");
    return DefaultPath.empty() ? nullptr : Load(DefaultPath);
}

std::shared_ptr<FFontFace> FFontFace::Load(const std::string& Path)
{
    std::lock_guard Lock(CacheMutex());
    // Indexing adds an empty entry for a new path, and locking it gives null, which leads on to
    // loading.
    if (auto Existing = Cache()[Path].lock())
    {
        return Existing;
    }
    FT_Library Library = GetLibrary();
    if (!Library)
    {
        return nullptr;
    }
    FT_Face NewFace = nullptr;
    // Bitmap-only fonts are turned away because the metrics and the scale below rely on
    // units_per_EM.
    if (FT_New_Face(Library, Path.c_str(), 0, &NewFace) != 0 || !NewFace || !FT_IS_SCALABLE(NewFace))
    {
        if (NewFace)
        {
            FT_Done_Face(NewFace);
        }
        return nullptr;
    }
    std::shared_ptr<FFontFace> Result(new FFontFace());
    Result->Path = Path;
    Result->Face = NewFace;
    Result->bKerning = FT_HAS_KERNING(NewFace);
    Result->UnitsPerEm = static_cast<float>(NewFace->units_per_EM);
    Result->Ascender = static_cast<float>(NewFace->ascender);
    Result->Descender = static_cast<float>(NewFace->descender);
    FT_Set_Pixel_Sizes(NewFace, 0, RasterPixels);
    // Pixels per font unit: 48 / 2048 is about 0.0234 for a font with 2048 units per em.
    Result->RasterScale = static_cast<float>(RasterPixels) / Result->UnitsPerEm;
    Result->Atlas.assign(static_cast<size_t>(Result->AtlasSize) * Result->AtlasSize, 0);
    Cache()[Path] = Result;
    return Result;
}

// A character the font lacks gets glyph index 0, the font's own missing-glyph shape. Failures are
// cached as well, so a bad glyph is not tried again.
const FFontGlyph& FFontFace::GetGlyph(char32_t CodePoint)
{
    std::lock_guard Lock(Mutex);
    auto Found = Glyphs.find(CodePoint);
    if (Found != Glyphs.end())
    {
        return Found->second;
    }
    FFontGlyph Glyph;
    Glyph.GlyphIndex = FT_Get_Char_Index(Face, CodePoint);
    if (FT_Load_Glyph(Face, Glyph.GlyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
    {
        const FT_Glyph_Metrics& M = Face->glyph->metrics;
        Glyph.Advance = static_cast<float>(Face->glyph->advance.x);
        Glyph.BearingX = static_cast<float>(M.horiBearingX);
        Glyph.BearingY = static_cast<float>(M.horiBearingY);
        Glyph.Width = static_cast<float>(M.width);
        Glyph.Height = static_cast<float>(M.height);
    }
    // Blank characters such as the space have an advance but no box, so they take no atlas room.
    if (Glyph.Width > 0.f && Glyph.Height > 0.f)
    {
        Rasterise(Glyph);
    }
    return Glyphs.emplace(CodePoint, Glyph).first->second;
}

// Packs glyphs left to right on shelves, each as tall as its tallest glyph. Expects the face's
// Mutex to be held, as GetGlyph does.
bool FFontFace::Rasterise(FFontGlyph& Glyph)
{
    if (FT_Load_Glyph(Face, Glyph.GlyphIndex, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0)
    {
        return false;
    }
    const FT_Bitmap& Bitmap = Face->glyph->bitmap;
    const int W = static_cast<int>(Bitmap.width);
    const int H = static_cast<int>(Bitmap.rows);
    if (W <= 0 || H <= 0 || W + 2 * GlyphPadding > AtlasSize || H + 2 * GlyphPadding > AtlasSize)
    {
        return false;
    }
    // Opens a new shelf when the row is full: in an atlas 512 wide, ShelfX 490 and W 24 need 516.
    if (ShelfX + W + GlyphPadding > AtlasSize)
    {
        ShelfX = 1;
        ShelfY += ShelfHeight + GlyphPadding;
        ShelfHeight = 0;
    }
    if (ShelfY + H + GlyphPadding > AtlasSize)
    {
        return false; // atlas full: the glyph draws as a blank
    }
    for (int Row = 0; Row < H; ++Row)
    {
        // Rows are copied singly since FreeType's pitch may exceed the width.
        const unsigned char* Src = Bitmap.buffer + static_cast<ptrdiff_t>(Row) * Bitmap.pitch;
        std::memcpy(&Atlas[static_cast<size_t>(ShelfY + Row) * AtlasSize + ShelfX], Src, static_cast<size_t>(W));
    }
    // The bitmap's own box (pixel-aligned) replaces the outline box so the quad matches the texels.
    const float InvScale = 1.f / RasterScale;
    // Dividing by RasterScale turns pixels back into font units: at 2048 units per em, 24 pixels
    // become 1024. The advance stays as loaded unscaled.
    Glyph.BearingX = static_cast<float>(Face->glyph->bitmap_left) * InvScale;
    Glyph.BearingY = static_cast<float>(Face->glyph->bitmap_top) * InvScale;
    Glyph.Width = static_cast<float>(W) * InvScale;
    Glyph.Height = static_cast<float>(H) * InvScale;
    const float Inv = 1.f / static_cast<float>(AtlasSize);
    Glyph.U0 = static_cast<float>(ShelfX) * Inv;
    Glyph.V0 = static_cast<float>(ShelfY) * Inv;
    Glyph.U1 = static_cast<float>(ShelfX + W) * Inv;
    Glyph.V1 = static_cast<float>(ShelfY + H) * Inv;
    Glyph.bHasBitmap = true;
    ShelfX += W + GlyphPadding;
    ShelfHeight = std::max(ShelfHeight, H);
    // Changes with each stored glyph, so a holder of an atlas copy can tell that it is out of
    // date.
    ++AtlasSerial;
    return true;
}

float FFontFace::GetKerning(uint32_t LeftGlyph, uint32_t RightGlyph) const
{
    // Index 0 stands for a missing glyph, which has no pairs.
    if (!bKerning || LeftGlyph == 0 || RightGlyph == 0)
    {
        return 0.f;
    }
    std::lock_guard Lock(Mutex);
    FT_Vector Delta{0, 0};
    if (FT_Get_Kerning(Face, LeftGlyph, RightGlyph, FT_KERNING_UNSCALED, &Delta) != 0)
    {
        return 0.f;
    }
    return static_cast<float>(Delta.x);
}
