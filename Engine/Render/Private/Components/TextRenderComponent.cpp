/*
 * Holds the settings of a text component and measures the text they produce. Setters store a value
 * and mark the render state dirty, while the size and bounds methods run a fresh layout on each
 * call from the current fields. The layout's width runs along Y and its height along Z, with X at
 * zero.
 */
#include "Render/TextRenderComponent.h"

#include "Render/Font.h"
#include "Text/FontFace.h"
#include "Text/TextLayout.h"

#include "World/MaterialInterface.h"
#include "World/PropertyJson.h"

#include <algorithm>

namespace
{
// Falls back to the default face when there is no font or the font has no face. The static pointer
// keeps the default alive, but the returned raw pointer owns nothing, so callers use it only
// within their own call. It can be null if no default face was obtained.
FFontFace* FaceOf(const UFont* Font)
{
    static std::shared_ptr<FFontFace> Default = FFontFace::GetDefault();
    if (Font)
    {
        if (std::shared_ptr<FFontFace> Face = Font->GetFace())
        {
            return Face.get();
        }
    }
    return Default.get();
}

FTextLayoutParams ParamsOf(const UTextRenderComponent& C)
{
    FTextLayoutParams Params;
    Params.WorldSize = C.WorldSize;
    Params.XScale = C.XScale;
    Params.YScale = C.YScale;
    Params.HorizSpacingAdjust = C.HorizSpacingAdjust;
    Params.VertSpacingAdjust = C.VertSpacingAdjust;
    // Alignments are passed as plain integers, so the numeric values of the enums must agree with
    // what the layout expects.
    Params.HorizontalAlignment = static_cast<int>(C.HorizontalAlignment);
    Params.VerticalAlignment = static_cast<int>(C.VerticalAlignment);
    return Params;
}
} // namespace

UTextRenderComponent::UTextRenderComponent()
{
    SetCollisionEnabled(ECollisionEnabled::NoCollision);
    CastShadow = false;
}

UTextRenderComponent::~UTextRenderComponent() = default;

void UTextRenderComponent::DeclareProperties(UClass& Class)
{
    Class.AddProperty("Text", &UTextRenderComponent::Text);
    Class.AddProperty("WorldSize", &UTextRenderComponent::WorldSize);
    Class.AddProperty("XScale", &UTextRenderComponent::XScale);
    Class.AddProperty("YScale", &UTextRenderComponent::YScale);
    Class.AddProperty("HorizSpacingAdjust", &UTextRenderComponent::HorizSpacingAdjust);
    Class.AddProperty("VertSpacingAdjust", &UTextRenderComponent::VertSpacingAdjust);
    Class.AddProperty("TextRenderColor", &UTextRenderComponent::TextRenderColor);
    Class.AddProperty("Font", &UTextRenderComponent::Font);
    Class.AddProperty("TextMaterial", &UTextRenderComponent::TextMaterial);
}

void UTextRenderComponent::SetText(const std::string& Value)
{
    // Setting the same text again leaves the render state alone, which keeps repeated calls cheap.
    if (Text != Value)
    {
        Text = Value;
        MarkRenderStateDirty();
    }
}

void UTextRenderComponent::SetTextRenderColor(FColor Value)
{
    if (TextRenderColor != Value)
    {
        TextRenderColor = Value;
        MarkRenderStateDirty();
    }
}

void UTextRenderComponent::SetWorldSize(float Value)
{
    WorldSize = Value;
    MarkRenderStateDirty();
}

void UTextRenderComponent::SetXScale(float Value)
{
    XScale = Value;
    MarkRenderStateDirty();
}

void UTextRenderComponent::SetYScale(float Value)
{
    YScale = Value;
    MarkRenderStateDirty();
}

void UTextRenderComponent::SetHorizSpacingAdjust(float Value)
{
    HorizSpacingAdjust = Value;
    MarkRenderStateDirty();
}

void UTextRenderComponent::SetHorizontalAlignment(EHorizontalTextAlignment Value)
{
    HorizontalAlignment = Value;
    MarkRenderStateDirty();
}

void UTextRenderComponent::SetVerticalAlignment(EVerticalTextAlignment Value)
{
    VerticalAlignment = Value;
    MarkRenderStateDirty();
}

void UTextRenderComponent::SetFont(UFont* Value)
{
    Font = Value;
    MarkRenderStateDirty();
}

void UTextRenderComponent::SetTextMaterial(UMaterialInterface* Material)
{
    TextMaterial = Material;
    MarkRenderStateDirty();
}

UMaterialInterface* UTextRenderComponent::GetMaterial(int32_t ElementIndex) const
{
    // There is one material slot, number 0; other indices give null here and are ignored by
    // SetMaterial.
    return ElementIndex == 0 ? TextMaterial : nullptr;
}

void UTextRenderComponent::SetMaterial(int32_t ElementIndex, UMaterialInterface* Material)
{
    if (ElementIndex == 0)
    {
        SetTextMaterial(Material);
    }
}

FVector UTextRenderComponent::GetTextLocalSize() const
{
    FFontFace* Face = FaceOf(Font);
    if (!Face)
    {
        return FVector::ZeroVector;
    }
    // Only the overall width and height are used here, whereas CalcLocalBounds passes true and
    // reads the glyph quads.
    const FTextLayoutResult Result = RBLLayoutText(*Face, Text, ParamsOf(*this), false);
    return FVector(0.0, Result.Width, Result.Height);
}

FVector UTextRenderComponent::GetTextWorldSize() const
{
    const FVector Local = GetTextLocalSize();
    // Absolute values keep the size positive on a mirrored component: 10 by 5 with a scale of -2
    // on Y and 3 on Z gives 20 by 15. Rotation is not applied.
    const FVector Scale = GetComponentScale().GetAbs();
    return FVector(0.0, Local.Y * Scale.Y, Local.Z * Scale.Z);
}

int32_t UTextRenderComponent::GetLineCount() const
{
    if (Text.empty())
    {
        return 0;
    }
    // Counts line breaks in the text itself, so a trailing break adds a line: "a\n" counts as 2.
    return 1 + static_cast<int32_t>(std::count(Text.begin(), Text.end(), '\n'));
}

FBoxSphereBounds UTextRenderComponent::CalcLocalBounds() const
{
    FFontFace* Face = FaceOf(Font);
    if (!Face || Text.empty())
    {
        return FBoxSphereBounds();
    }
    const FTextLayoutResult Result = RBLLayoutText(*Face, Text, ParamsOf(*this), true);
    FBox Box;
    for (const FTextGlyphQuad& Q : Result.Quads)
    {
        // Y is negated because the layout's left-to-right direction runs toward negative Y. Two
        // opposite corners are enough to enclose each quad.
        Box += FVector(0.0, -Q.Left, Q.Top);
        Box += FVector(0.0, -Q.Right, Q.Bottom);
    }
    // Text that produced no quads leaves the box invalid, and default bounds are returned instead.
    return Box.IsValid() ? FBoxSphereBounds(Box) : FBoxSphereBounds();
}
