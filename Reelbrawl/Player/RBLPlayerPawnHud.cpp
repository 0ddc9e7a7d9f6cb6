/*
 * Presents what floats in front of the player: the clapperboard slate, title and status texts, a
 * hover label, a logo, a monitor, two edit buttons and the pointer beam. ShowSlate and
 * SetPointerBeam store state that UpdateSlate and UpdatePointerBeam turn into visible motion,
 * while UpdateHudPlacement keeps the title with the view. The logo, monitor and buttons are
 * instead placed once when they appear and then stay put in the world. On the flat screen
 * SetHoverLabel also depends on where the title stands at that moment, because it moves the label
 * off it.
 */
#include "Player/RBLPlayerPawn.h"

#include "Player/RBLPawnAssetPaths.h"
#include "SceneFlow/RBLTextUtilities.h"

#include "Audio/AudioStatics.h"

#include "Render/CameraComponent.h"
#include "Render/Font.h"
#include "Render/TextRenderComponent.h"

#include "World/AssetRegistry.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/StaticMeshComponent.h"

#include "Core/MathUtil.h"
#include "Core/Matrix.h"
#include "Core/StringUtil.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
const FColor ButtonCream(231, 218, 190, 255);

// The engine's text equality: ASCII letters compare without case.
bool SameText(const std::string& A, const std::string& B)
{
    if (A.size() != B.size())
    {
        return false;
    }
    for (size_t I = 0; I < A.size(); ++I)
    {
        char X = A[I];
        char Y = B[I];
        if (X >= 'a' && X <= 'z')
        {
            X = static_cast<char>(X - 'a' + 'A');
        }
        if (Y >= 'a' && Y <= 'z')
        {
            Y = static_cast<char>(Y - 'a' + 'A');
        }
        if (X != Y)
        {
            return false;
        }
    }
    return true;
}

// Leaves the component alone when SameText finds no difference, so callers may pass the same value
// repeatedly; a change of letter case alone counts as no difference.
void SetTextIfDifferent(UTextRenderComponent* Text, const std::string& Value)
{
    if (!SameText(Text->GetText(), Value))
    {
        Text->SetText(Value);
    }
}

// The horizontal unit vector of a yaw in degrees.
FVector YawDirection(double Yaw)
{
    const double Radians = FMath::DegreesToRadians(Yaw);
    return FVector(std::cos(Radians), std::sin(Radians), 0.0);
}

// The logo and monitor planes face the viewer: face (+Z) back at the camera, local X to the
// viewer's right and local Y downward.
FQuat PlaneFacingRotation(double CameraYaw)
{
    const FQuat AboutUp180(FVector(0.0, 0.0, 1.0), FMath::PI);
    const FQuat AboutUp90(FVector(0.0, 0.0, 1.0), FMath::HALF_PI);
    // The factors apply right to left: a quarter turn in the plane, then the plane is stood up,
    // then a half turn brings its face round. With CameraYaw 0, local +Z ends along -X, local X
    // along +Y and local Y along -Z.
    return AboutUp180 * FRotator(90.0, CameraYaw + 180.0, 0.0).Quaternion() * AboutUp90;
}

constexpr float HoverLabelLineSizes = 24.f; // the longest hover label line, in label sizes
constexpr double HudClearance = 0.012;      // tangent of the gap kept between the label and the HUD

// The camera of a view: its eye and unit axes.
struct FViewAxes
{
    FVector Eye;
    FVector Forward;
    FVector Right;
    FVector Up;
};

// A rectangle of the view in tangents of the camera's axes (right, up).
struct FViewRect
{
    double Left = 0.0;
    double Right = 0.0;
    double Bottom = 0.0;
    double Top = 0.0;
    bool bValid = false;

    // The first point replaces the zeros of an empty rectangle; merging with them would make the
    // centre of the view count as covered.
    void Add(double X, double Y)
    {
        Left = bValid ? FMath::Min(Left, X) : X;
        Right = bValid ? FMath::Max(Right, X) : X;
        Bottom = bValid ? FMath::Min(Bottom, Y) : Y;
        Top = bValid ? FMath::Max(Top, Y) : Y;
        bValid = true;
    }
    FViewRect Union(const FViewRect& Other) const
    {
        if (!Other.bValid)
        {
            return *this;
        }
        FViewRect Out = *this;
        // Two opposite corners are enough to take in the whole of Other, and Add copes with this
        // rectangle still being invalid.
        Out.Add(Other.Left, Other.Bottom);
        Out.Add(Other.Right, Other.Top);
        return Out;
    }
    FViewRect Grown(double By) const
    {
        FViewRect Out = *this;
        Out.Left -= By;
        Out.Right += By;
        Out.Bottom -= By;
        Out.Top += By;
        return Out;
    }
    bool Overlaps(const FViewRect& Other) const
    {
        // The comparisons are strict, so rectangles that merely touch do not overlap and a label
        // moved exactly to the edge counts as clear.
        return bValid && Other.bValid && Left < Other.Right && Other.Left < Right && Bottom < Other.Top &&
               Other.Bottom < Top;
    }
};

// Where a text's glyphs lie in the view; invalid for an empty text or one not ahead of the eye.
FViewRect GlyphRect(const UTextRenderComponent& Text, const FViewAxes& View)
{
    const FBox Local = Text.GetLocalBounds();
    FViewRect Rect;
    if (Text.GetText().empty() || !Local.IsValid())
    {
        return Rect;
    }
    const FTransform& ToWorld = Text.GetComponentTransform();
    // The four corners are taken in the text's local plane X = 0. Dividing by depth turns them
    // into tangents: a corner 50 to the right at depth 200 gives 0.25.
    for (const double Y : {Local.Min.Y, Local.Max.Y})
    {
        for (const double Z : {Local.Min.Z, Local.Max.Z})
        {
            const FVector P = ToWorld.TransformPosition(FVector(0.0, Y, Z)) - View.Eye;
            const double Depth = FVector::DotProduct(P, View.Forward);
            // One corner beside or behind the eye would divide by a tiny or negative depth, so it
            // invalidates the whole rectangle.
            if (Depth < 1.0)
            {
                return FViewRect();
            }
            Rect.Add(FVector::DotProduct(P, View.Right) / Depth, FVector::DotProduct(P, View.Up) / Depth);
        }
    }
    return Rect;
}

UFont* ReadableFont()
{
    // The weak pointer caches the font without keeping it alive. If the font is gone or was not
    // found, the next call looks it up again, and callers must accept null.
    static TWeakObjectPtr<UFont> Font;
    if (!Font.IsValid())
    {
        Font = FAssetRegistry::Find<UFont>(RBLPawnAssetPaths::ReadableFont);
    }
    return Font.Get();
}
} // namespace

// Restarts the slate from the open position by setting SlateTime to 0; UpdateSlate does the rest.
// With bNoClap the negative ClapTime holds the board open until ClapSlate is called, otherwise it
// claps 0.34 s in. Takes below 1 are shown as 01.
void ARBLPlayerPawn::ShowSlate(const std::string& Line, int32_t Take, const FColor& LineColor, bool bNoClap,
                               const std::string& Hint)
{
    // Under the line, inside the board's 57 x 46.5 cm face: 2 cm from its sides, down to 0.5 cm
    // above its lower edge.
    RBLFitTextToBox(ClapHint, Hint, 2.5f, 53.f, 7.f);
    char TakeText[64];
    std::snprintf(TakeText, sizeof(TakeText), "SCENE %02d      TAKE %02d", SceneNumber, FMath::Max(Take, 1));
    ClapTake->SetText(TakeText);
    ClapLine->SetText(Line);
    ClapLine->SetTextRenderColor(LineColor);
    SlateTime = 0.f;
    bClapPlayed = false;
    ClapTime = bNoClap ? -1.f : 0.34f;
}

// Schedules the clap for a board that is up and has none pending, but not before 0.22 s, when the
// rise in UpdateSlate ends. Called at 0.1 s it claps at 0.22 s; called at 3 s it claps at once. A
// negative result means no slate is showing.
float ARBLPlayerPawn::ClapSlate()
{
    if (SlateTime >= 0.f && ClapTime < 0.f)
    {
        ClapTime = FMath::Max(SlateTime, 0.22f);
    }
    return SlateTime;
}

void ARBLPlayerPawn::UpdateSlate(float DeltaSeconds)
{
    if (SlateTime < 0.f)
    {
        ClapRoot->SetVisibility(false, true);
        return;
    }
    SlateTime += DeltaSeconds;
    float Angle = 26.f; // open
    float SinceClap = -1.f;
    if (ClapTime >= 0.f && SlateTime >= ClapTime)
    {
        SinceClap = SlateTime - ClapTime;
        // The arm takes 0.07 s to shut and gathers speed: halfway through, Shut is 0.5 and the
        // angle is still 0.75 * 26 = 19.5 degrees.
        const float Shut = FMath::Clamp(SinceClap / 0.07f, 0.f, 1.f);
        Angle = (1.f - Shut * Shut) * 26.f;
        if (Shut >= 1.f)
        {
            // A small bounce after the snap.
            const float After = SinceClap - 0.07f;
            Angle = FMath::Abs(FMath::Sin(After * 48.f)) * FMath::Exp(-22.f * After) * 3.2f;
            // The arm stays shut for many updates, so this flag keeps the sound and rumble to one
            // per ShowSlate.
            if (!bClapPlayed)
            {
                bClapPlayed = true;
                FAudioStatics::PlaySound2D(this, ClapSound, 1.f, 1.f);
                Rumble(0.9f, 0.08f, true, 1);
            }
        }
    }
    ClapArm->SetRelativeRotation(FRotator(Angle, 0.0, 0.0));

    const float In = FMath::Clamp(SlateTime / 0.22f, 0.f, 1.f);
    float Out = 0.f;
    if (SinceClap >= 0.f)
    {
        // The board rests until 0.82 s after the clap and then leaves over 0.2 s. With the clap at
        // 0.34 s the slate ends at about 1.36 s, where SlateTime goes back to -1, the idle value.
        // Without a clap SinceClap stays negative and the board remains.
        Out = FMath::Clamp((SinceClap - 0.82f) * 5.f, 0.f, 1.f);
        if (Out >= 1.f)
        {
            SlateTime = -1.f;
            ClapRoot->SetVisibility(false, true);
            return;
        }
    }

    const FVector Head = Camera->GetComponentLocation();
    const double Yaw = Camera->GetComponentRotation().Yaw;
    // Fast at first and then settling: at In 0.5 the board has already made about 0.82 of its
    // rise. Rise also sets the drop below the head, from 69 cm at 0 to 14 cm at 1.
    const float Rise = (1.f - FMath::Pow(1.f - In, 2.5f)) * (1.f - Out * Out);
    const FVector Target = Head + YawDirection(Yaw) * 82.0 - FVector(0.0, 0.0, (1.f - Rise) * 55.f + 14.f);
    // Once fully up in VR the board drifts after the head and keeps its rotation, instead of being
    // locked to the view. While rising or leaving it is placed directly, since the slow
    // interpolation would lag behind that motion.
    if (bVRPlay && In >= 1.f && Out == 0.f)
    {
        ClapRoot->SetWorldLocation(FMath::VInterpTo(ClapRoot->GetComponentLocation(), Target, DeltaSeconds, 1.5f));
    }
    else
    {
        ClapRoot->SetWorldLocationAndRotation(Target, FRotator(0.0, Yaw + 90.0, (1.f - Rise) * 26.f));
    }
    // The floor of 0.05 keeps the scale from reaching zero at the two ends of the movement.
    ClapRoot->SetWorldScale3D(FVector(FMath::Max(Rise, 0.05f)));
    ClapRoot->SetVisibility(true, true);
}

void ARBLPlayerPawn::SetHudText(const std::string& Main, const std::string& Sub, const FColor& Color)
{
    SetTextIfDifferent(HudMain, Main);
    if (HudMain->TextRenderColor != Color)
    {
        HudMain->SetTextRenderColor(Color);
    }
    SetTextIfDifferent(HudSub, Sub);
    // The panel belongs to the second line: it shows only while Sub has text and bHidePanel is
    // off.
    HudPanel->SetVisibility(!Sub.empty() && !bHidePanel, true);
}

void ARBLPlayerPawn::UpdateHudPlacement(float DeltaSeconds)
{
    // Covers a share of the remaining gap per update, 0.2 of it at 0.025 s. The clamp stops a
    // frame longer than 0.125 s from overshooting, and the small threshold below ends the approach
    // exactly on HudHeight.
    HudHeightShown += (HudHeight - HudHeightShown) * FMath::Clamp(8.f * DeltaSeconds, 0.f, 1.f);
    if (FMath::Abs(HudHeight - HudHeightShown) < 0.0001f)
    {
        HudHeightShown = HudHeight;
    }

    const FVector Head = Camera->GetComponentLocation();
    if (bVRPlay)
    {
        const FVector Target =
            Head + YawDirection(Camera->GetComponentRotation().Yaw) * 230.0 + FVector(0.0, 0.0, HudHeightShown + 5.f);
        const FVector Current = HudMain->GetComponentLocation();
        // The title trails the head smoothly, but a gap above 600 cm is jumped rather than flown
        // across.
        const FVector Next =
            FVector::Dist(Current, Target) > 600.0 ? Target : FMath::VInterpTo(Current, Target, DeltaSeconds, 3.5f);
        const FRotator Facing = (Head - Next).Rotation();
        HudMain->SetWorldLocationAndRotation(Next, FRotator(Facing.Pitch, Facing.Yaw, 0.0));
    }
    else
    {
        // On the flat screen the title is fixed to the camera's own axes, pitch included, so it
        // keeps its place in the picture.
        const FVector Forward = Camera->GetForwardVector();
        HudMain->SetWorldLocationAndRotation(
            Head + Forward * 200.0 + Camera->GetUpVector() * (HudHeightShown * 0.72f + 22.f), (-Forward).Rotation());
    }

    // TakeHit sets HitAge to 0, which turns the status text red until 0.4 s; a negative HitAge
    // means there is no hit to show.
    const FColor Status = HitAge >= 0.f && HitAge < 0.4f ? FColor(255, 40, 30, 255) : FColor(235, 235, 235, 255);
    if (StatusText->TextRenderColor != Status)
    {
        StatusText->SetTextRenderColor(Status);
    }
}

void ARBLPlayerPawn::SetStatusText(const std::string& Text)
{
    SetTextIfDifferent(StatusText, Text);
}

// Shows Text at a world point, turned to the head by yaw alone, and clears the label when Text is
// empty. HoverLabelText keeps the text as it was passed, because the component holds it with line
// breaks added and could not be compared with the next call's text.
void ARBLPlayerPawn::SetHoverLabel(const std::string& Text, const FVector& Location)
{
    const bool bNewText = !SameText(HoverLabelText, Text);
    if (bNewText)
    {
        HoverLabelText = Text;
    }
    if (Text.empty())
    {
        SetTextIfDifferent(HoverLabel, Text);
        return;
    }
    const FVector Head = Camera->GetComponentLocation();
    HoverLabel->SetWorldLocationAndRotation(Location, FRotator(0.0, (Head - Location).Rotation().Yaw, 0.0));
    RBLApplyReadableFont(HoverLabel);
    // Growing with distance keeps the label about equally large in the view: 500 cm away gives 14,
    // and anything nearer than about 179 cm stays at 5.
    const float Size = FMath::Clamp(static_cast<float>(FVector::Dist(Location, Head)) * 0.028f, 5.f, 320.f);
    if (bNewText || HoverLabel->GetText().empty())
    {
        // The breaks scale with the size, so they are made once per text.
        RBLFitTextToBox(HoverLabel, Text, Size, HoverLabelLineSizes * Size, std::numeric_limits<float>::max());
    }
    HoverLabel->SetWorldSize(Size);
    if (!bVRPlay)
    {
        KeepHoverLabelClearOfHud();
    }
}

// Moves the label along the camera's up axis until it clears the title and second line, preferring
// the space below them. It needs the label's final size and position, so SetHoverLabel calls it
// last. It stops at the first pass without overlap and makes at most three moves.
void ARBLPlayerPawn::KeepHoverLabelClearOfHud()
{
    const FVector Eye = Camera->GetComponentLocation();
    const FViewAxes Axes{Eye, Camera->GetForwardVector(), Camera->GetRightVector(), Camera->GetUpVector()};
    const FViewRect Hud = GlyphRect(*HudMain, Axes).Union(GlyphRect(*HudSub, Axes));
    // The view is taken to be no wider than 16:9.
    const double HalfHeight = std::tan(FMath::DegreesToRadians(Camera->FieldOfView * 0.5)) * 9.0 / 16.0;
    for (int32_t Pass = 0; Pass < 3; ++Pass)
    {
        const FViewRect Label = GlyphRect(*HoverLabel, Axes);
        if (!Hud.bValid || !Label.bValid || !Label.Overlaps(Hud.Grown(HudClearance)))
        {
            return;
        }
        double Drop = Label.Top - (Hud.Bottom - HudClearance);
        // The lower edge after the move would leave the view; with a 90 degree field of view
        // HalfHeight is 0.5625. The replacement Drop is negative, which moves the label up.
        if (Label.Bottom - Drop < -HalfHeight)
        {
            Drop = Label.Bottom - (Hud.Top + HudClearance); // above the title instead
        }
        const FVector At = HoverLabel->GetComponentLocation();
        // Drop is a tangent, so multiplying by depth gives a distance: 0.05 at depth 400 moves the
        // label 20 cm in the first pass.
        const double Depth = FVector::DotProduct(At - Eye, Axes.Forward);
        // Nudged a little further each pass: the label's corners lie at other depths than its origin.
        HoverLabel->SetWorldLocation(At - Axes.Up * (Drop * Depth * (1.0 + 0.05 * Pass)));
    }
}

// Takes logo 1 or 2; any other number, or a missing material, hides the plane and forgets the logo
// so that the next one is placed afresh. Repeated calls with the same number change only opacity
// and visibility, so a fade does not drag the logo along with the head.
void ARBLPlayerPawn::ShowLogo(int32_t Logo, float Opacity)
{
    if (Logo < 1 || Logo > 2 || !LogoMIDs[Logo - 1])
    {
        LogoPlane->SetVisibility(false, true);
        ShownLogo = 0;
        return;
    }
    UMaterialInstanceDynamic* MID = LogoMIDs[Logo - 1];
    if (Logo != ShownLogo)
    {
        ShownLogo = Logo;
        LogoPlane->SetMaterial(0, MID);
        const FVector Head = Camera->GetComponentLocation();
        const double Yaw = Camera->GetComponentRotation().Yaw;
        LogoPlane->SetWorldLocationAndRotation(Head + YawDirection(Yaw) * 220.0, PlaneFacingRotation(Yaw));
        LogoPlane->SetWorldScale3D(Logo == 1 ? FVector(1.25, 1.25, 1.0) : FVector(1.8, 0.94, 1.0));
    }
    MID->SetScalarParameterValue("Opacity", FMath::Clamp(Opacity, 0.f, 1.f));
    LogoPlane->SetVisibility(Opacity > 0.f);
}

// May be called repeatedly with new textures: the first call places the screen, later ones swap
// the picture. A null texture hides it and lets the next call place it in front of the head again.
// The 0.96 by 0.54 scale gives 16:9.
void ARBLPlayerPawn::ShowMonitor(UTexture* Texture)
{
    if (!Texture || !MonitorMID)
    {
        MonitorPlane->SetVisibility(false, true);
        bMonitorPlaced = false;
        return;
    }
    MonitorMID->SetTextureParameterValue("Screen", Texture);
    if (!bMonitorPlaced)
    {
        bMonitorPlaced = true;
        const FVector Head = Camera->GetComponentLocation();
        const double Yaw = Camera->GetComponentRotation().Yaw;
        const double Below = bVRPlay ? 52.0 : 40.0;
        MonitorPlane->SetWorldLocationAndRotation(Head + YawDirection(Yaw) * 150.0 - FVector(0.0, 0.0, Below),
                                                  PlaneFacingRotation(Yaw));
        MonitorPlane->SetWorldScale3D(FVector(0.96, 0.54, 1.0));
    }
    MonitorPlane->SetVisibility(true);
}

void ARBLPlayerPawn::ShowEditButtons(bool bShow)
{
    // Placement happens only on the change from hidden to shown, so the buttons do not follow the
    // head while the player points at them. They stand 6 and 19 cm below head height, each turned
    // to the head.
    if (bShow && !bEditButtonsShown)
    {
        const FVector Head = Camera->GetComponentLocation();
        const double Yaw = Camera->GetComponentRotation().Yaw;
        const FVector Forward = YawDirection(Yaw);
        const FVector Right = FRotationMatrix(FRotator(0.0, Yaw, 0.0)).GetUnitAxis(EAxis::Y);
        for (int32_t Index = 0; Index < 2; ++Index)
        {
            const FVector Place = Head + Forward * 78.0 + Right * 60.0 - FVector(0.0, 0.0, 6.0 + 13.0 * Index);
            EditButtons[Index]->SetWorldLocationAndRotation(Place, FRotator(0.0, (Head - Place).Rotation().Yaw, 0.0));
        }
    }
    bEditButtonsShown = bShow;
    HighlightedEditButton = -1;
    for (UTextRenderComponent* Button : EditButtons)
    {
        Button->SetVisibility(bShow, true);
        Button->SetTextRenderColor(ButtonCream);
    }
}

// Lights one button and dims the other; -1 dims both. The early return makes the rumble mark a
// change of button instead of running for as long as the pointer rests there.
void ARBLPlayerPawn::HighlightEditButton(int32_t Index)
{
    if (Index == HighlightedEditButton)
    {
        return;
    }
    HighlightedEditButton = Index;
    UFont* Font = ReadableFont();
    for (int32_t I = 0; I < 2; ++I)
    {
        UTextRenderComponent* Button = EditButtons[I];
        const bool bLit = I == Index;
        Button->SetTextRenderColor(bLit ? FColor(255, 255, 255, 255) : ButtonCream);
        if (Font && Button->GetFont() != Font)
        {
            Button->SetFont(Font);
        }
        Button->SetWorldSize(bLit ? 5.3f : 5.f);
        // The sign behind the text is optional: a missing child or a material that is not dynamic
        // is passed over.
        if (auto* Sign = dynamic_cast<UStaticMeshComponent*>(Button->GetChildComponent(0)))
        {
            if (auto* MID = dynamic_cast<UMaterialInstanceDynamic*>(Sign->GetMaterial(0)))
            {
                MID->SetVectorParameterValue("State", FLinearColor(bLit ? 1.f : 0.f, 0.f, -1.f, -1.f));
            }
        }
    }
    if (Index >= 0)
    {
        Rumble(0.25f, 0.03f, false, 1);
    }
}

void ARBLPlayerPawn::SetPointerBeam(int32_t Mode, float Length, const FLinearColor& Color)
{
    PointerBeamMode = Mode;
    PointerBeamLength = Length;
    PointerBeamColor = Color;
}

void ARBLPlayerPawn::UpdatePointerBeam()
{
    // A beam is drawn in VR alone, and mode 0 switches it off there too.
    if (PointerBeamMode == 0 || !bVRPlay)
    {
        PointerBeam->SetVisibility(false, true);
        return;
    }
    FVector Origin;
    FVector Direction;
    GetHandRay(PointingHand, Origin, Direction);
    // GetHandRay can return a zero direction; both ends then coincide and DrawBeam hides the beam.
    DrawBeam(PointerBeam, Origin, Origin + Direction * PointerBeamLength, 0.4f);
    if (PointerMID)
    {
        PointerMID->SetVectorParameterValue("Color", PointerBeamColor);
        PointerMID->SetScalarParameterValue("Intensity", 3.f);
    }
}

// Stretches the mesh between two points by centring it on their midpoint and turning its Z axis
// along the line. The factor 0.01 suits a mesh 100 units in size, so a 250 cm beam gets a Z scale
// of 2.5. Below 1 cm the beam is hidden, which also keeps the division for Axis away from zero.
void ARBLPlayerPawn::DrawBeam(UStaticMeshComponent* Beam, const FVector& From, const FVector& To, float Width)
{
    if (!Beam)
    {
        return;
    }
    const double Length = FVector::Dist(From, To);
    if (Length < 1.0)
    {
        Beam->SetVisibility(false, true);
        return;
    }
    const FVector Axis = (To - From) / Length;
    Beam->SetWorldLocationAndRotation((From + To) * 0.5, FRotationMatrix::MakeFromZ(Axis).ToQuat());
    Beam->SetWorldScale3D(FVector(0.01 * Width, 0.01 * Width, 0.01 * Length));
    Beam->SetVisibility(true);
}
