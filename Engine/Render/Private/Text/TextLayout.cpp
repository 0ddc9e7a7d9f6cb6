/*
 * Turns a UTF-8 string into line widths, a total size and, on request, one textured quad per
 * visible glyph. The text is decoded and split into lines, a first pass measures each line, and a
 * second pass places the glyphs using those stored widths for alignment. Both passes must advance
 * the pen by the same rules, or aligned text drifts from its measured size.
 */
#include "Text/TextLayout.h"

#include "Core/Utf8.h"
#include "Text/FontFace.h"

#include <algorithm>

namespace
{
// Drops each carriage return and breaks at each line feed, so "a\r\nb" gives two lines and "a\n"
// gives "a" and an empty line.
std::vector<std::u32string> SplitLines(const std::u32string& Text)
{
    std::vector<std::u32string> Lines;
    if (Text.empty())
    {
        return Lines;
    }
    std::u32string Current;
    for (size_t I = 0; I < Text.size(); ++I)
    {
        const char32_t C = Text[I];
        if (C == U'\r')
        {
            continue;
        }
        if (C == U'\n')
        {
            Lines.push_back(Current);
            Current.clear();
            continue;
        }
        Current.push_back(C);
    }
    Lines.push_back(Current);
    return Lines;
}
} // namespace

FTextLayoutResult RBLLayoutText(FFontFace& Face, const std::string& Text, const FTextLayoutParams& Params, bool bQuads)
{
    FTextLayoutResult Result;
    const std::vector<std::u32string> Lines = SplitLines(FUtf8::ToUtf32(Text));
    if (Lines.empty())
    {
        return Result;
    }
    // The floor of 1 keeps the division below finite for a face that reports no height.
    const float FontHeight = std::max(Face.GetMaxCharHeight(), 1.f);
    const float Scale = Params.WorldSize / FontHeight; // cm per font unit
    const float LineAdvance = (Params.WorldSize + Params.VertSpacingAdjust) * Params.YScale;

    Result.LineCount = static_cast<int>(Lines.size());
    Result.LineWidths.reserve(Lines.size());
    for (const std::u32string& Line : Lines)
    {
        float Pen = 0.f; // font units
        uint32_t Previous = 0;
        for (size_t I = 0; I < Line.size(); ++I)
        {
            const FFontGlyph& Glyph = Face.GetGlyph(Line[I]);
            Pen += Face.GetKerning(Previous, Glyph.GlyphIndex);
            Pen += Glyph.Advance;
            Previous = Glyph.GlyphIndex;
        }
        float Width = Pen * Scale;
        if (Line.size() > 1)
        {
            // Spacing belongs to the gaps, one fewer than the characters: 3 characters with an
            // adjust of 2 add 4 cm.
            Width += Params.HorizSpacingAdjust * static_cast<float>(Line.size() - 1);
        }
        Width *= Params.XScale;
        Result.LineWidths.push_back(Width);
        Result.Width = std::max(Result.Width, Width);
    }
    // Each line counts a full advance, the last included: two lines of 26 with an adjust of 4 and
    // YScale 1 give 60.
    Result.Height = LineAdvance * static_cast<float>(Lines.size());
    if (!bQuads)
    {
        return Result;
    }

    float BlockTop = 0.f;
    // The origin lies at v = 0 and up is positive, so a centred block 60 high starts at 30 and
    // ends at -30. Value 3 takes the default and is placed like 0.
    switch (Params.VerticalAlignment)
    {
    case 1:
        BlockTop = Result.Height * 0.5f;
        break;
    case 2:
        BlockTop = Result.Height;
        break;
    default:
        BlockTop = 0.f;
        break;
    }
    for (size_t LineIndex = 0; LineIndex < Lines.size(); ++LineIndex)
    {
        const std::u32string& Line = Lines[LineIndex];
        const float Width = Result.LineWidths[LineIndex];
        float Start = 0.f;
        if (Params.HorizontalAlignment == 1)
        {
            Start = -Width * 0.5f;
        }
        else if (Params.HorizontalAlignment == 2)
        {
            Start = -Width;
        }
        const float LineTop = BlockTop - LineAdvance * static_cast<float>(LineIndex);
        const float Baseline = LineTop - Face.GetAscender() * Scale * Params.YScale;
        float Pen = 0.f; // cm before XScale
        uint32_t Previous = 0;
        for (size_t I = 0; I < Line.size(); ++I)
        {
            const FFontGlyph& Glyph = Face.GetGlyph(Line[I]);
            Pen += Face.GetKerning(Previous, Glyph.GlyphIndex) * Scale;
            // A glyph without a bitmap, such as a space, gets no quad but still moves the pen.
            if (Glyph.bHasBitmap)
            {
                FTextGlyphQuad Quad;
                Quad.Left = Start + (Pen + Glyph.BearingX * Scale) * Params.XScale;
                Quad.Right = Quad.Left + Glyph.Width * Scale * Params.XScale;
                Quad.Top = Baseline + Glyph.BearingY * Scale * Params.YScale;
                Quad.Bottom = Quad.Top - Glyph.Height * Scale * Params.YScale;
                Quad.U0 = Glyph.U0;
                Quad.V0 = Glyph.V0;
                Quad.U1 = Glyph.U1;
                Quad.V1 = Glyph.V1;
                Result.Quads.push_back(Quad);
            }
            // The spacing added after the last glyph shifts no quad, so the placed line agrees
            // with the measured width.
            Pen += Glyph.Advance * Scale + Params.HorizSpacingAdjust;
            Previous = Glyph.GlyphIndex;
        }
    }
    return Result;
}
