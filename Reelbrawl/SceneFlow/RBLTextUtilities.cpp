/*
 * Sets font, material and size of 3D texts, converts colours and spawns the signs behind a menu.
 * Fonts and material come through one weakly caching loader, so the cache alone does not keep them
 * alive. The world-wide material pass applies the per-actor one to living actors and again to
 * later spawns. Box fitting measures on the component itself, wrapping at ever smaller sizes, and
 * leaves a word that is still too wide to the width fit.
 */
#include "SceneFlow/RBLTextUtilities.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLSignContent.h"

#include "Render/Font.h"
#include "Render/TextRenderComponent.h"

#include "World/ActorIterator.h"
#include "World/AssetRegistry.h"
#include "World/MaterialInterface.h"
#include "World/WeakObjectPtr.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/MathUtil.h"
#include "Core/Parse.h"

#include <cstdlib>

namespace
{
const FName SolidTextTag("RBLSolidText");

// Returns the held object while it lives and otherwise loads it by path. A failed load leaves the
// cache empty, so the next call tries again.
template <class T> T* LoadWeak(TWeakObjectPtr<T>& Cache, const char* Path)
{
    if (T* Held = Cache.Get())
    {
        return Held;
    }
    T* Loaded = LoadObject<T>(nullptr, Path);
    Cache = Loaded;
    return Loaded;
}

UFont* GetReadableFont()
{
    static TWeakObjectPtr<UFont> Font;
    return LoadWeak(Font, RBLSignAssets::ReadableFont);
}

UMaterialInterface* GetSceneTextMaterial()
{
    static TWeakObjectPtr<UMaterialInterface> Material;
    return LoadWeak(Material, RBLSignAssets::TextMaterial);
}

constexpr FColor Palette[10] = {
    FColor(222, 138, 22), FColor(40, 150, 228), FColor(152, 92, 226), FColor(54, 184, 108),  FColor(226, 92, 140),
    FColor(196, 188, 76), FColor(46, 190, 190), FColor(214, 110, 60), FColor(120, 136, 230), FColor(150, 196, 70),
};

// Sign pieces of a backdrop, in cm.
ARBLButton* SpawnBackdropSign(UWorld* World, const FVector& Location, const FVector& Viewer, float SignWidth,
                              float SignHeight, ERBLSignStyle SignStyle)
{
    FVector Facing = Viewer - Location;
    // Dropping the height turns the sign about the vertical axis only. A viewer straight above or
    // below leaves no direction, and the yaw falls back to 0.
    Facing.Z = 0.0;
    const double Yaw = Facing.IsNearlyZero() ? 0.0 : FMath::RadiansToDegrees(std::atan2(Facing.Y, Facing.X));
    FActorSpawnParameters Params;
    // The signs of a backdrop overlap one another on purpose, so a collision must not keep one
    // from spawning.
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    ARBLButton* Sign = World->SpawnActor<ARBLButton>(Location, FRotator(0.0, Yaw, 0.0), Params);
    if (!Sign)
    {
        return nullptr;
    }
    Sign->Setup(0, std::string(), SignWidth, SignHeight, 1.f, false);
    Sign->SetStyle(SignStyle);
    return Sign;
}
} // namespace

void RBLApplyReadableFont(UTextRenderComponent* Component)
{
    if (!Component)
    {
        return;
    }
    UFont* Font = GetReadableFont();
    if (Font && Component->GetFont() != Font)
    {
        Component->SetFont(Font);
    }
}

UFont* RBLGetHeadingFont()
{
    static TWeakObjectPtr<UFont> Font;
    return LoadWeak(Font, RBLSignAssets::HeadingFont);
}

void RBLApplyUITextMaterial(AActor* Actor)
{
    if (!Actor || Cast<ARBLButton>(Actor))
    {
        return;
    }
    UMaterialInterface* Material = GetSceneTextMaterial();
    if (!Material)
    {
        return;
    }
    std::vector<UTextRenderComponent*> Texts;
    Actor->GetComponents(Texts);
    for (UTextRenderComponent* Text : Texts)
    {
        if (!Text->ComponentHasTag(SolidTextTag) && Text->GetMaterial(0) != Material)
        {
            Text->SetTextMaterial(Material);
        }
    }
}

void RBLApplyUITextMaterialToWorld(UWorld* World)
{
    if (!World || FParse::Param(FCommandLine::Get(), "RBLPlainText"))
    {
        return;
    }
    for (TActorIterator<AActor> It(World); It; ++It)
    {
        RBLApplyUITextMaterial(*It);
    }
    // The loop covers the actors already there, the handler those still to come. Each call adds a
    // handler, so one call per world is enough.
    World->AddOnActorSpawnedHandler([](AActor* Actor) { RBLApplyUITextMaterial(Actor); });
}

void RBLFitTextToWidth(UTextRenderComponent* Component, float Size, float MaxWidth)
{
    if (!Component)
    {
        return;
    }
    // Undoes the squeeze and size of an earlier fit, so that the measurement below starts from
    // plain letters.
    Component->SetXScale(1.f);
    Component->SetWorldSize(Size);
    const float Measured = static_cast<float>(Component->GetTextLocalSize().Y);
    if (Measured > MaxWidth && Measured > 1.f && MaxWidth > 1.f)
    {
        const float Ratio = MaxWidth / Measured;
        // A text 100 cm wide with a limit of 80 gets scale 0.8 and keeps its size. At 200 cm with
        // a limit of 100 the ratio is 0.5: the scale stops at 0.72 and the size drops to about
        // 0.69 of Size, which together give 0.5.
        Component->SetXScale(FMath::Max(Ratio, 0.72f));
        if (Ratio < 0.72f)
        {
            Component->SetWorldSize(Ratio * Size / 0.72f);
        }
    }
}

namespace
{
// Measuring replaces the shown text, so whoever calls this must set the final text afterwards.
float MeasuredWidth(UTextRenderComponent& Component, const std::string& Text)
{
    Component.SetText(Text);
    return static_cast<float>(Component.GetTextLocalSize().Y);
}

// The text with each of its lines broken at spaces to fit MaxWidth at the component's size.
std::string WrapToWidth(UTextRenderComponent& Component, const std::string& Text, float MaxWidth)
{
    std::string Out;
    size_t Start = 0;
    while (Start <= Text.size())
    {
        size_t End = Text.find('\n', Start);
        End = End == std::string::npos ? Text.size() : End;
        std::string Line;
        size_t Word = Start;
        while (Word < End)
        {
            size_t Space = Text.find(' ', Word);
            // A space beyond the line break belongs to a later line, so the word ends at the
            // break.
            Space = Space == std::string::npos || Space > End ? End : Space;
            const std::string Next = Text.substr(Word, Space - Word);
            const std::string Longer = Line.empty() ? Next : Line + " " + Next;
            // Greedy filling: the line is closed just before the word that would overflow it. A
            // line's first word is taken whatever its width, which is why RBLFitTextToBox checks
            // the width once more at the end. Spaces at the start of a line are dropped, while
            // runs between words on one line are kept.
            if (!Line.empty() && MeasuredWidth(Component, Longer) > MaxWidth)
            {
                Out += Line + "\n";
                Line = Next;
            }
            else
            {
                Line = Longer;
            }
            Word = Space + 1;
        }
        Out += Line;
        if (End >= Text.size())
        {
            break;
        }
        Out += "\n";
        Start = End + 1;
    }
    return Out;
}
} // namespace

void RBLFitTextToBox(UTextRenderComponent* Component, const std::string& Text, float Size, float MaxWidth,
                     float MaxHeight)
{
    if (!Component)
    {
        return;
    }
    Component->SetXScale(1.f);
    std::string Wrapped = Text;
    // Tries eleven sizes, from 1 down to 0.5. The small slack keeps the last one, since repeated
    // subtraction of 0.05 may land just under 0.5. If even half the size is too tall, that last
    // try stays.
    for (float Share = 1.f; Share >= 0.5f - 1e-4f; Share -= 0.05f)
    {
        Component->SetWorldSize(Size * Share);
        // Wraps the original text afresh at each size, because smaller letters fit more words on a
        // line and may need fewer lines.
        Wrapped = WrapToWidth(*Component, Text, MaxWidth);
        Component->SetText(Wrapped);
        if (Component->GetTextLocalSize().Z <= MaxHeight)
        {
            break;
        }
    }
    // A word wider than the box alone: narrowed to fit.
    if (Component->GetTextLocalSize().Y > MaxWidth)
    {
        // Starts from the size the loop ended with; passing Size would undo the shrinking.
        RBLFitTextToWidth(Component, Component->WorldSize, MaxWidth);
    }
}

FColor RBLPaletteColor(int32_t Index)
{
    // |Index| without overflow for the most negative value.
    const int64_t Magnitude = std::llabs(static_cast<int64_t>(Index));
    // Both 13 and -13 pick entry 3.
    return Palette[static_cast<size_t>(Magnitude % 10)];
}

FColor RBLQuantizeColor(const FLinearColor& Color)
{
    // Adding 0.5 before truncating rounds to the nearest step: 0.5 becomes 128. The clamp keeps 1
    // at 255 and out-of-range values from wrapping around.
    auto Channel = [](float Value)
    { return static_cast<uint8_t>(static_cast<int32_t>(FMath::Clamp(Value, 0.f, 1.f) * 255.f + 0.5f)); };
    return FColor(Channel(Color.R), Channel(Color.G), Channel(Color.B), Channel(Color.A));
}

std::vector<ARBLButton*> RBLSpawnMenuBackdrop(UWorld* World, const FVector& Viewer, const FVector& Center,
                                              const FVector& Right, float Top, float Rows, bool bReels)
{
    std::vector<ARBLButton*> Signs;
    if (!World)
    {
        return Signs;
    }
    // With Top at 100 and 5 rows, the bottom lies at 4 and the panel top at 166, so the panel is
    // 162 cm high and centred 85 cm above Center.
    const float Bottom = Top - (Rows - 1.f) * 19.f - 20.f;
    const float PanelTop = Top + 66.f;
    const float PanelHeight = PanelTop - Bottom;
    const FVector Up(0.0, 0.0, 1.0);
    const FVector PanelCenter = Center + Up * static_cast<double>((PanelTop + Bottom) * 0.5f);
    // A sign that failed to spawn is left out, so the list holds no null and a position in it does
    // not identify a particular piece.
    auto Add = [&](ARBLButton* Sign)
    {
        if (Sign)
        {
            Signs.push_back(Sign);
        }
    };
    Add(SpawnBackdropSign(World, PanelCenter, Viewer, 284.f, PanelHeight, ERBLSignStyle::Backdrop));
    // 8 cm less in width and height sets the frame 4 cm inside the panel's edge on every side.
    Add(SpawnBackdropSign(World, PanelCenter, Viewer, 276.f, PanelHeight - 8.f, ERBLSignStyle::Frame));
    Add(SpawnBackdropSign(World, Center + Up * static_cast<double>(Top + 30.f), Viewer, 270.f, 135.f,
                          ERBLSignStyle::Haze));
    if (bReels)
    {
        const FVector Raise = Up * static_cast<double>(Top + 38.f);
        Add(SpawnBackdropSign(World, Center - Right * 110.0 + Raise, Viewer, -26.f, 26.f, ERBLSignStyle::Reel));
        Add(SpawnBackdropSign(World, Center + Right * 110.0 + Raise, Viewer, 26.f, 26.f, ERBLSignStyle::Reel));
    }
    return Signs;
}
