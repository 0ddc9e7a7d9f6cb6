#pragma once

#include <memory>
#include <string>
#include <vector>

class FFontFace;

// Lays a text out in a text component's local plane: X = 0, the text reads along -Y (the
// right of a viewer looking at the +X face) and Z is up. All lengths in cm.
struct FTextLayoutParams
{
    float WorldSize = 26.f;         // height of one line of the font
    float XScale = 1.f;             // horizontal scale
    float YScale = 1.f;             // vertical scale
    float HorizSpacingAdjust = 0.f; // cm added between two characters (before XScale)
    float VertSpacingAdjust = 0.f;  // cm added between two lines (before YScale)
    int HorizontalAlignment = 0;    // 0 left, 1 centre, 2 right
    int VerticalAlignment = 0;      // 0 text top, 1 centre, 2 bottom, 3 quad top
};

struct FTextGlyphQuad
{
    float Left = 0.f, Right = 0.f, Top = 0.f, Bottom = 0.f; // u (to the right) and v (up)
    float U0 = 0.f, V0 = 0.f, U1 = 0.f, V1 = 0.f;
};

struct FTextLayoutResult
{
    float Width = 0.f;  // widest line
    float Height = 0.f; // all lines
    int LineCount = 0;
    std::vector<float> LineWidths;
    std::vector<FTextGlyphQuad> Quads;
};

// Measures (and with bQuads, builds the glyph quads of) a UTF-8 text. Lines break at "\n"
// ("\r\n" counts once). An empty text has no lines and no size.
FTextLayoutResult RBLLayoutText(FFontFace& Face, const std::string& Text, const FTextLayoutParams& Params, bool bQuads);
