#pragma once

#include "World/PrimitiveComponent.h"

#include "Core/Color.h"
#include "Core/Vector.h"

#include <string>

class UFont;
class UMaterialInterface;

enum EHorizontalTextAlignment : uint8_t
{
    EHTA_Left,
    EHTA_Center,
    EHTA_Right,
};

enum EVerticalTextAlignment : uint8_t
{
    EVRTA_TextTop,
    EVRTA_TextCenter,
    EVRTA_TextBottom,
    EVRTA_QuadTop,
};

// Text in the world. The text lies in the component's local YZ plane and reads from its +X
// side: it runs toward local -Y (the viewer's right) with lines going down local Z. WorldSize is
// the height of one line in cm; XScale narrows or widens the letters; HorizSpacingAdjust adds cm
// between characters, VertSpacingAdjust cm between lines (both before the scales). Lines break at
// "\n". Without a material, text draws unlit in its colour, blended like a translucent surface;
// with one, the material draws the glyphs (its colour and opacity times the text colour, an opaque
// material cut out along the glyphs).
class UTextRenderComponent : public UPrimitiveComponent
{
public:
    using Super = UPrimitiveComponent;

    UTextRenderComponent();
    ~UTextRenderComponent() override;

    static void DeclareProperties(UClass& Class);

    void SetText(const std::string& Value);
    const std::string& GetText() const { return Text; }
    void SetTextRenderColor(FColor Value);
    void SetWorldSize(float Value);
    void SetXScale(float Value);
    void SetYScale(float Value);
    void SetHorizSpacingAdjust(float Value);
    void SetHorizontalAlignment(EHorizontalTextAlignment Value);
    void SetVerticalAlignment(EVerticalTextAlignment Value);
    // Null restores the default font.
    void SetFont(UFont* Value);
    UFont* GetFont() const { return Font; }
    void SetTextMaterial(UMaterialInterface* Material);

    // Measurement without drawing, in local space: (0, width, height) in cm, scales included.
    FVector GetTextLocalSize() const;
    // The same in world space (the component's scale applied).
    FVector GetTextWorldSize() const;
    // Lines of the current text (0 for an empty text).
    int32_t GetLineCount() const;

    int32_t GetNumMaterials() const override { return 1; }
    UMaterialInterface* GetMaterial(int32_t ElementIndex) const override;
    void SetMaterial(int32_t ElementIndex, UMaterialInterface* Material) override;
    FBoxSphereBounds CalcLocalBounds() const override;

    std::string Text;
    UMaterialInterface* TextMaterial = nullptr;
    UFont* Font = nullptr;
    FColor TextRenderColor = FColor::White;
    float XScale = 1.f;
    float YScale = 1.f;
    float WorldSize = 26.f;
    float HorizSpacingAdjust = 0.f;
    float VertSpacingAdjust = 0.f;
    EHorizontalTextAlignment HorizontalAlignment = EHTA_Left;
    EVerticalTextAlignment VerticalAlignment = EVRTA_TextBottom;
};
