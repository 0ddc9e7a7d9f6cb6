/*
 * Works out where each part of a sign goes and how large it is. Rebuild settles the style, clears
 * what the last layout left behind and hands over to one layout method. Layouts with text set the
 * font and the string first, then fit them to a width and place them, because a measurement
 * depends on what was set before it. They end in UpdateVisualState, which reads the Toggle,
 * ResolvedStyle and bCardForm settled on the way. The same components serve all styles, so each
 * layout also sets the visibility of those it does not use.
 */
#include "SceneFlow/RBLButton.h"

#include "SceneFlow/RBLSignContent.h"
#include "SceneFlow/RBLSignIcons.h"
#include "SceneFlow/RBLTextUtilities.h"

#include "Render/TextRenderComponent.h"
#include "Render/Texture2D.h"

#include "World/AssetRegistry.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/StaticMeshComponent.h"

#include "Core/MathUtil.h"
#include "Core/Quat.h"

#include <algorithm>
#include <string>

namespace
{
const FColor AccentText(255, 111, 4);
const FColor BrightText(255, 250, 240);
const FColor MutedText(143, 140, 133);
const FColor DimText(64, 66, 73);
const FColor CardBodyText(204, 195, 173);
const FColor DefaultText(231, 218, 190);

float FittedWidth(const UTextRenderComponent* Component)
{
    // Text lies in the component's Y-Z plane, so its width is the Y extent. It reflects the
    // current string, font and size, so measure after those are set.
    return static_cast<float>(Component->GetTextLocalSize().Y);
}

void SetTextLook(UTextRenderComponent* Component, const std::string& Value, EHorizontalTextAlignment Alignment,
                 float Spacing)
{
    Component->SetText(Value);
    Component->SetHorizontalAlignment(Alignment);
    Component->SetVerticalAlignment(EVRTA_TextCenter);
    Component->SetHorizSpacingAdjust(Spacing);
}

void SetColor(UTextRenderComponent* Component, const FColor& Color)
{
    if (Component->TextRenderColor != Color)
    {
        Component->SetTextRenderColor(Color);
    }
}

// The label before and after its first line break.
void SplitFirstLine(const std::string& Label, std::string& OutFirst, std::string& OutRest)
{
    const size_t Break = Label.find('\n');
    OutFirst = Break == std::string::npos ? Label : Label.substr(0, Break);
    OutRest = Break == std::string::npos ? std::string() : Label.substr(Break + 1);
}

int32_t CountLines(const std::string& Text)
{
    // Counts breaks plus one, so an empty string is one line and a trailing break adds another.
    return 1 + static_cast<int32_t>(std::count(Text.begin(), Text.end(), '\n'));
}

FQuat OrnamentRotation(double TurnDegrees)
{
    // Tick turns a reel with the same base and axis; the turn is applied first, in the mesh's own
    // frame, and the base then faces it to the front.
    const FQuat Base(FRotator(0.0, -90.0, 0.0));
    const FQuat Turn(FVector(0.0, 1.0, 0.0), FMath::DegreesToRadians(TurnDegrees));
    return Base * Turn;
}
} // namespace

FVector ARBLButton::PlateOffset(float Right, float Up, float Depth) const
{
    // The plate's scale multiplies these values again: on a 60 cm sign 15 cm to the right becomes
    // -25, and -25 * 0.6 is -15 cm along Y. A depth of 1 becomes 50, and 50 * 0.02 is 1 cm, the
    // plate's front surface.
    return FVector(50.0 * Depth, -100.0 * Right / FMath::Max(FMath::Abs(Width), 1.f),
                   100.0 * Up / FMath::Max(Height, 1.f));
}

void ARBLButton::PlaceText(UTextRenderComponent* Component, float Right, float Up, float Depth) const
{
    Component->SetRelativeLocation(PlateOffset(Right, Up, Depth));
}

void ARBLButton::ShowFace(float Inset, bool bTimeline)
{
    // With a null instance the face keeps whatever material it has. Otherwise this switches
    // between plate and timeline when a sign changes its style.
    UMaterialInterface* Wanted = bTimeline ? static_cast<UMaterialInterface*>(TimelineMID) : PlateMID;
    if (Wanted && Face->GetMaterial(0) != Wanted)
    {
        Face->SetMaterial(0, Wanted);
    }
    Face->SetVisibility(true);
    // Undoes the low priority that the Backdrop layout gives the face, in case the sign had that
    // style before.
    Face->SetTranslucentSortPriority(0);
    // The face ignores the plate's scale, so this is its real size: width 60 with an inset of 2
    // gives 0.64, or 64 cm.
    Face->SetRelativeScale3D(FVector((FMath::Abs(Width) + 2.f * Inset) * 0.01f, (Height + 2.f * Inset) * 0.01f, 1.0));
    // The plate's front lies 1 cm from its centre, so 1.05 puts the face just clear of it and
    // behind the texts at 1.4.
    Face->SetRelativeLocation(PlateOffset(0.f, 0.f, 1.05f));
}

void ARBLButton::HideOrnaments()
{
    for (UStaticMeshComponent* Ornament : Ornaments)
    {
        if (Ornament)
        {
            Ornament->SetVisibility(false);
        }
    }
}

void ARBLButton::SetIconParameter(float X, float Y, float Size, float Cell)
{
    if (PlateMID)
    {
        PlateMID->SetVectorParameterValue("Icon", FLinearColor(X, Y, Size, Cell));
    }
}

void ARBLButton::Rebuild()
{
    ResolvedStyle = RBLResolveSignStyle(Style, Id, bEnabled, Width, Height, TextSize);
    // These must be cleared before a layout runs: just LayoutGeneral sets Toggle and just
    // LayoutCard sets bCardForm, so a value from an earlier label or style would otherwise show up
    // in the next one.
    Toggle = -1.f;
    bCardForm = false;
    HideOrnaments();
    switch (ResolvedStyle)
    {
    case ERBLSignStyle::Haze:
    case ERBLSignStyle::Reel:
    case ERBLSignStyle::Frame:
    case ERBLSignStyle::Backdrop:
        UpdatePicture();
        return;
    case ERBLSignStyle::Award:
        LayoutAward();
        return;
    case ERBLSignStyle::Track:
        LayoutTrack();
        return;
    case ERBLSignStyle::Card:
    {
        std::string Title;
        std::string Body;
        std::string Footer;
        int32_t BodyLines = 0;
        if (RBLParseCardLabel(Label, &Title, &Body, &Footer, &BodyLines))
        {
            LayoutCard(Title, Body, Footer, BodyLines);
            return;
        }
        // A card label that does not parse falls through to the general layout, which shows it as
        // plain centred text on a card plate.
        break;
    }
    default:
        break;
    }
    LayoutGeneral();
}

void ARBLButton::LayoutGeneral()
{
    const ERBLSignStyle S = ResolvedStyle;
    const float W = FMath::Abs(Width);
    const float H = Height;
    const float T = TextSize;
    const bool bLogo = S == ERBLSignStyle::Logo;

    Face->SetVisibility(!bLogo);
    Picture->SetVisibility(bLogo);
    Text->SetVisibility(!bLogo && S != ERBLSignStyle::Marker);
    if (bLogo)
    {
        Picture->SetTranslucentSortPriority(0);
        // The logo is four times as wide as high, whatever the sign's height: a width of 60 gives
        // 60 by 15 cm.
        Picture->SetRelativeScale3D(FVector(W * 0.01f, W * 0.25f * 0.01f, 1.0));
        Picture->SetRelativeLocation(PlateOffset(0.f, 0.f, 1.2f));
        if (!PictureMID)
        {
            PictureMID = Picture->CreateDynamicMaterialInstance(0);
        }
        SubText->SetVisibility(false);
        ValueText->SetVisibility(false);
        // A logo shows neither plate nor text, so the rest of the layout and the visual state are
        // skipped.
        return;
    }

    ShowFace(RBLSignInset(S, H), false);
    const float Pad = FMath::Clamp(0.22f * H, 1.2f, 4.f);
    const float IconSize = FMath::Clamp(0.58f * H, 2.5f, 9.5f);
    const bool bInteractive = RBLIsInteractiveSignStyle(S);
    FRBLSignLabel Parsed;
    // Other styles show their label whole, so they get no value, switch or second line from it.
    if (bInteractive)
    {
        Parsed = RBLParseSignLabel(Label);
    }
    else
    {
        Parsed.Label = Label;
    }
    Toggle = Parsed.Toggle;

    // Room is taken from both ends before anything is fitted. A Button of 60 by 14 has Pad 3.08
    // and Lead 4.9; with a switch, SwitchWidth is 5.2 * 1.95 + 4.2 + 1.85, about 16.2, and Avail
    // drops from 56.9 to 40.7.
    const float Lead = (S == ERBLSignStyle::Button || S == ERBLSignStyle::Primary) ? 0.3f * H + 0.7f : 0.f;
    const float SwitchWidth = Toggle < 0.f ? 0.f : FMath::Min(0.42f * H, 5.2f) * 1.95f + 0.3f * H + 0.6f * Pad;
    float Avail = W - Pad - SwitchWidth;
    int32_t IconCell = Icon;
    if (IconCell == -2)
    {
        // An icon set by hand is kept as it is; -2 asks for the id's icon, which Field and the
        // styles that are not interactive do not get.
        IconCell = (bInteractive && S != ERBLSignStyle::Field) ? RBLButtonIconForId(Id, Label) : -1;
    }

    // Fonts are reset before any measuring, because an earlier layout may have left the heading
    // font on the main text.
    for (UTextRenderComponent* Component : {Text, SubText, ValueText})
    {
        RBLApplyReadableFont(Component);
    }
    Text->SetHorizSpacingAdjust(0.f);

    if (Parsed.HasValue())
    {
        ValueText->SetVisibility(true);
        SetTextLook(ValueText, Parsed.Value, EHTA_Right, 0.f);
        // The value is fitted first, to 46% of the width at most (27.6 of 60 cm), and its real
        // width is then taken from the room left for the label.
        RBLFitTextToWidth(ValueText, T, 0.46f * W);
        Avail -= Pad + FittedWidth(ValueText);
    }
    else
    {
        ValueText->SetVisibility(false);
    }

    float MainSize = T;
    float SubSize = 0.f;
    float MainUp = 0.f;
    if (Parsed.HasSubText())
    {
        const int32_t Lines = CountLines(Parsed.SubText);
        if (Parsed.bHeadingForm)
        {
            MainSize = 0.74f * T;
            SubSize = 1.06f * T;
        }
        else
        {
            MainSize = 1.06f * T;
            SubSize = Lines == 1 ? 0.8f * T : 0.7f * T;
        }
        // Centres both lines as one block with a line height of 1.22 times the size. For T = 5 and
        // one plain second line the sizes are 5.3 and 4: the label moves up 0.61 * 4 = 2.44 and
        // the second line down 0.61 * 5.3 = 3.23. More lines below push the label further up.
        MainUp = 0.61f * SubSize * static_cast<float>(Lines);
    }
    if (Parsed.HasValue())
    {
        PlaceText(ValueText, W * 0.5f - (Pad + 0.1f * H), MainUp, 1.4f);
    }

    SubText->SetVisibility(Parsed.HasSubText());
    if (bInteractive && S != ERBLSignStyle::Tile)
    {
        float Gap = Pad + Lead;
        if (IconCell >= 0)
        {
            Text->SetText(Parsed.Label);
            // Measured at full size and normal stretch, since the last fit may have changed
            // either.
            Text->SetXScale(1.f);
            Text->SetWorldSize(MainSize);
            // The factor is 1 / 0.86: the icon is dropped when the label would have to shrink
            // below 86% to sit beside it. With 20 cm of room, a label up to about 23.3 cm keeps
            // its icon.
            if (FittedWidth(Text) > (Avail - (IconSize + Gap + 0.8f * Pad)) * 1.1627907f)
            {
                IconCell = -1;
            }
        }
        // Taken before Gap grows to include the icon, as this is the icon's centre measured from
        // the left edge.
        const float IconX = IconSize * 0.5f + Gap;
        bool bLeftAligned = Parsed.HasValue() || Parsed.HasSwitch();
        if (IconCell >= 0)
        {
            Gap += 0.8f * Pad + IconSize;
            bLeftAligned = true;
        }
        // On a narrow or crowded sign the room can fall to zero or below; 4 cm keeps the fit
        // meaningful.
        const float Limit = FMath::Max(Avail - Gap, 4.f);
        const EHorizontalTextAlignment Alignment = bLeftAligned ? EHTA_Left : EHTA_Center;
        SetTextLook(Text, Parsed.Label, Alignment, 0.f);
        RBLFitTextToWidth(Text, MainSize, Limit);
        if (Parsed.HasSubText())
        {
            SetTextLook(SubText, Parsed.SubText, Alignment, 0.f);
            RBLFitTextToWidth(SubText, SubSize, Limit);
        }
        // Distances so far run from the left edge, and taking away W / 2 makes them relative to
        // the centre. A centred label sits in the middle of the free span: for a 60 by 14 Button
        // with nothing beside it, (56.92 + 7.98) / 2 - 30 = 2.45 cm right of centre.
        const float Anchor = (bLeftAligned ? Gap : (Avail + Gap) * 0.5f) - W * 0.5f;
        PlaceText(Text, Anchor, MainUp, 1.4f);
        PlaceText(SubText, Anchor, -0.61f * MainSize, 1.4f);
        SetIconParameter(IconX - W * 0.5f, 0.f, IconSize, static_cast<float>(IconCell));
    }
    else
    {
        float Spacing = 0.f;
        float Raise = 0.f;
        if (S == ERBLSignStyle::Title)
        {
            // Replaces the readable font set above, which stays in place when there is no heading
            // font.
            if (UFont* Heading = RBLGetHeadingFont())
            {
                Text->SetFont(Heading);
            }
            Spacing = 0.06f * T;
            MainSize = 0.92f * T;
            Raise = 0.06f * H;
        }
        SetTextLook(Text, Parsed.Label, EHTA_Center, Spacing);
        RBLFitTextToWidth(Text, MainSize, W - 2.f * Pad);
        if (Parsed.HasSubText())
        {
            SetTextLook(SubText, Parsed.SubText, EHTA_Center, 0.f);
            RBLFitTextToWidth(SubText, SubSize, W - 2.f * Pad);
        }
        PlaceText(Text, 0.f, MainUp + Raise, 1.4f);
        PlaceText(SubText, 0.f, -0.61f * MainSize, 1.4f);
        // Cell -1 switches off an icon that an earlier style may have left in the material.
        SetIconParameter(0.f, 0.f, IconSize, -1.f);
    }

    ApplyPlateStyle(PlateMID, S, W, H);
    SetColor(SubText, S == ERBLSignStyle::Disabled ? DimText : (Parsed.bHeadingForm ? AccentText : MutedText));
    SetColor(ValueText,
             S == ERBLSignStyle::Disabled ? DimText : (S == ERBLSignStyle::Primary ? BrightText : AccentText));
    // Comes last because it passes on the Toggle parsed above and colors the main text for the
    // resolved style.
    UpdateVisualState();
}

void ARBLButton::LayoutCard(const std::string& Title, const std::string& Body, const std::string& Footer,
                            int32_t BodyLines)
{
    const float W = FMath::Abs(Width);
    const float H = Height;
    const float T = TextSize;
    bCardForm = true;
    Picture->SetVisibility(false);
    ShowFace(RBLSignInset(ERBLSignStyle::Card, H), false);
    ApplyPlateStyle(PlateMID, ERBLSignStyle::Card, W, H);
    SetIconParameter(0.f, 0.f, 1.f, -1.f);

    for (UTextRenderComponent* Component : {Text, SubText, ValueText})
    {
        RBLApplyReadableFont(Component);
    }
    if (UFont* Heading = RBLGetHeadingFont())
    {
        Text->SetFont(Heading);
    }

    const bool bFooter = !Footer.empty();
    float TitleSize = 1.7f * T;
    float BodySize = 0.92f * T;
    float FooterSize = bFooter ? 1.12f * T : 0.f;
    // The height of the whole stack at full size. With T = 5, three body lines and a footer the
    // sizes are 8.5, 4.6 and 5.6, so Block is 17.2 + 14.63 + 5 = 36.83.
    const float Block = (FooterSize + TitleSize) * 1.22f + BodySize * 1.06f * static_cast<float>(BodyLines) +
                        0.5f * T * (bFooter ? 2.f : 1.f);
    // Shrinks everything, gaps included, by one factor so that the stack fits with 3 cm to spare,
    // and never enlarges it. At a height of 30 the factor for 36.83 is 0.733, and the stack runs
    // from 13.5 above the centre to 13.5 below.
    const float K = FMath::Min((H - 3.f) / FMath::Max(Block, 1.f), 1.f);
    TitleSize *= K;
    BodySize *= K;
    FooterSize *= K;
    const float Gap = 0.5f * T * K;
    const float Top = K * Block * 0.5f;
    const float BodyHeight = 1.06f * BodySize * static_cast<float>(BodyLines);

    Text->SetVisibility(true);
    SetTextLook(Text, Title, EHTA_Center, 0.04f * TitleSize);
    RBLFitTextToWidth(Text, TitleSize, W - 8.f);
    // Texts are anchored at their vertical centre, so each part is placed by the heights and gaps
    // above it plus half its own height.
    PlaceText(Text, 0.f, Top - 1.22f * TitleSize * 0.5f, 1.4f);

    SubText->SetVisibility(true);
    SetTextLook(SubText, Body, EHTA_Center, 0.f);
    RBLFitTextToWidth(SubText, BodySize, W - 8.f);
    PlaceText(SubText, 0.f, Top - 1.22f * TitleSize - Gap - BodyHeight * 0.5f, 1.4f);
    SetColor(SubText, CardBodyText);

    ValueText->SetVisibility(bFooter);
    if (bFooter)
    {
        SetTextLook(ValueText, Footer, EHTA_Center, 0.f);
        RBLFitTextToWidth(ValueText, FooterSize, W - 8.f);
        PlaceText(ValueText, 0.f, Top - 1.22f * TitleSize - Gap - BodyHeight - Gap - 0.61f * FooterSize, 1.4f);
        SetColor(ValueText, DefaultText);
    }
    UpdateVisualState();
}

void ARBLButton::LayoutAward()
{
    const float W = FMath::Abs(Width);
    const float H = Height;
    const float T = TextSize;
    Picture->SetVisibility(false);
    ShowFace(RBLSignInset(ERBLSignStyle::Award, H), false);
    ApplyPlateStyle(PlateMID, ERBLSignStyle::Award, W, H);
    SetIconParameter(0.f, 0.f, 1.f, -1.f);

    UMaterialInterface* Laurel = LoadObject<UMaterialInterface>(nullptr, RBLSignAssets::LaurelMaterial);
    const float LaurelWidth = 0.75f * H;
    const float LaurelHeight = 1.5f * H;
    for (int32_t I = 0; I < 2; ++I)
    {
        UStaticMeshComponent* Ornament = GetOrnament(I, RBLSignAssets::PlaneMesh);
        if (!Ornament)
        {
            continue;
        }
        if (Laurel && Ornament->GetMaterial(0) != Laurel)
        {
            Ornament->SetMaterial(0, Laurel);
        }
        Ornament->SetTranslucentSortPriority(1);
        // Ornament slots are shared between styles, so rotation, scale and place are all set again
        // here instead of relying on what a Reel or Frame left.
        Ornament->SetRelativeRotation(RBLSignPlaneRotation());
        // The negative X scale flips the right-hand laurel, so one material serves both sides.
        const float Mirror = I == 1 ? -1.f : 1.f;
        Ornament->SetRelativeScale3D(FVector(Mirror * LaurelWidth * 0.01f, LaurelHeight * 0.01f, 1.0));
        const float Side = I == 0 ? -1.f : 1.f;
        // On a 60 by 14 sign the laurels sit 22.65 cm either side of the centre and 2.5 cm up.
        // Their inner edges are 34.8 cm apart, and the texts below are held to W - 1.95 * H = 32.7
        // cm, so the two do not touch.
        Ornament->SetRelativeLocation(PlateOffset(Side * (W * 0.5f - 0.525f * H), 0.25f * H - 1.f, 1.2f));
        Ornament->SetVisibility(true);
    }

    std::string First;
    std::string Second;
    SplitFirstLine(Label, First, Second);
    const bool bSecond = !Second.empty();
    RBLApplyReadableFont(SubText);
    if (UFont* Heading = RBLGetHeadingFont())
    {
        Text->SetFont(Heading);
    }
    Text->SetVisibility(true);
    SetTextLook(Text, First, EHTA_Center, 0.05f * T);
    RBLFitTextToWidth(Text, bSecond ? 1.3f * T : 1.1f * T, W - 1.95f * H);
    PlaceText(Text, 0.f, bSecond ? 0.17f * H : 0.f, 1.4f);

    SubText->SetVisibility(bSecond);
    if (bSecond)
    {
        SetTextLook(SubText, Second, EHTA_Center, 0.f);
        RBLFitTextToWidth(SubText, 0.72f * T, W - 1.95f * H);
        PlaceText(SubText, 0.f, -0.25f * H, 1.4f);
        SetColor(SubText, DefaultText);
    }
    ValueText->SetVisibility(false);
    UpdateVisualState();
}

void ARBLButton::LayoutTrack()
{
    const float W = FMath::Abs(Width);
    const float H = Height;
    const float T = TextSize;
    // Made once and kept next to PlateMID, so ShowFace can switch between them. Lanes that arrived
    // before the first track layout are waiting in LaneTexture and are bound here.
    if (!TimelineMID)
    {
        if (UMaterialInterface* Timeline = LoadObject<UMaterialInterface>(nullptr, RBLSignAssets::TimelineMaterial))
        {
            Face->SetMaterial(0, Timeline);
            TimelineMID = Face->CreateDynamicMaterialInstance(0);
            if (TimelineMID && LaneTexture)
            {
                TimelineMID->SetTextureParameterValue("Lanes", LaneTexture);
            }
        }
    }
    Picture->SetVisibility(false);
    const float Inset = FMath::Clamp(0.4f * H, 2.5f, 6.f);
    ShowFace(Inset, TimelineMID != nullptr);
    if (TimelineMID)
    {
        TimelineMID->SetVectorParameterValue("Size", FLinearColor(W, H, Inset, FMath::Min(0.14f * H, 1.6f)));
    }

    std::string First;
    std::string Second;
    SplitFirstLine(Label, First, Second);
    RBLApplyReadableFont(Text);
    RBLApplyReadableFont(SubText);
    if (UFont* Heading = RBLGetHeadingFont())
    {
        Text->SetFont(Heading);
    }
    Text->SetVisibility(true);
    SetTextLook(Text, First, EHTA_Left, 0.f);
    // Both lines share one row without overlapping: on a 60 cm track the left text may run from
    // 2.2 to 32.2 cm and the right one from 32.2 to 57.8.
    RBLFitTextToWidth(Text, 1.5f * T, W * 0.5f);
    PlaceText(Text, -W * 0.5f + 2.2f, H * 0.5f - 8.5f, 1.4f);

    SubText->SetVisibility(!Second.empty());
    if (!Second.empty())
    {
        SetTextLook(SubText, Second, EHTA_Right, 0.f);
        RBLFitTextToWidth(SubText, 0.95f * T, W * 0.5f - 4.4f);
        PlaceText(SubText, W * 0.5f - 2.2f, H * 0.5f - 8.5f, 1.4f);
        SetColor(SubText, MutedText);
    }
    ValueText->SetVisibility(false);
    UpdateVisualState();
}

void ARBLButton::UpdatePicture()
{
    const ERBLSignStyle S = ResolvedStyle;
    const float W = FMath::Abs(Width);
    const float H = Height;
    // Backdrop uses just the face and Haze just the picture; Reel and Frame consist of ornaments
    // alone.
    Face->SetVisibility(S == ERBLSignStyle::Backdrop);
    Picture->SetVisibility(S == ERBLSignStyle::Haze);
    Text->SetVisibility(false);
    SubText->SetVisibility(false);
    ValueText->SetVisibility(false);

    switch (S)
    {
    case ERBLSignStyle::Backdrop:
    {
        const float Inset = RBLSignInset(S, H);
        ShowFace(Inset, false);
        // Must follow ShowFace, which puts the face in front at priority 0. Here it goes 12 cm
        // behind the plate and draws first, before a Haze at -2, the sign faces at 0 and the texts
        // at 1.
        Face->SetRelativeLocation(PlateOffset(0.f, 0.f, -12.f));
        Face->SetTranslucentSortPriority(-3);
        ApplyPlateStyle(PlateMID, S, W, H);
        SetIconParameter(0.f, 0.f, 1.f, -1.f);
        if (PlateMID)
        {
            // This path does not go through UpdateVisualState, so the resting state is written
            // directly.
            PlateMID->SetVectorParameterValue("State", FLinearColor(0.f, 0.f, -1.f, -1.f));
        }
        break;
    }
    case ERBLSignStyle::Haze:
        if (!PictureMID)
        {
            Picture->SetMaterial(0, LoadObject<UMaterialInterface>(nullptr, RBLSignAssets::GlowMaterial));
            PictureMID = Picture->CreateDynamicMaterialInstance(0);
            if (PictureMID)
            {
                PictureMID->SetTextureParameterValue("Image",
                                                     LoadObject<UTexture2D>(nullptr, RBLSignAssets::StageHazeTexture));
                PictureMID->SetScalarParameterValue("Opacity", 0.15f);
            }
        }
        Picture->SetRelativeScale3D(FVector(W * 0.01f, H * 0.01f, 1.0));
        Picture->SetRelativeLocation(PlateOffset(0.f, 0.f, -9.f));
        Picture->SetTranslucentSortPriority(-2);
        break;
    case ERBLSignStyle::Reel:
        if (UStaticMeshComponent* Reel = GetOrnament(0, RBLSignAssets::FilmReelMesh))
        {
            // A height of 30 shows the mesh at its own size, and 15 at half of it; the width plays
            // no part except for its sign in Tick.
            Reel->SetRelativeScale3D(FVector(H / 30.f));
            Reel->SetRelativeLocation(FVector::ZeroVector);
            Reel->SetRelativeRotation(FRotator(0.0, -90.0, 0.0));
            Reel->SetVisibility(true);
        }
        // A reel turns without hover or press, so nothing else would start its tick.
        SetActorTickEnabled(true);
        break;
    case ERBLSignStyle::Frame:
    {
        // Clockwise from the top left as the viewer sees it. Each step adds a quarter turn, so one
        // bracket mesh fits all four corners: index 2 is the bottom right, turned by 180 degrees.
        const float Corners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
        for (int32_t I = 0; I < 4; ++I)
        {
            UStaticMeshComponent* Bracket = GetOrnament(I, RBLSignAssets::BracketMesh);
            if (!Bracket)
            {
                continue;
            }
            Bracket->SetRelativeScale3D(FVector::OneVector);
            Bracket->SetRelativeLocation(PlateOffset(Corners[I][0] * W, Corners[I][1] * H, 0.f));
            Bracket->SetRelativeRotation(OrnamentRotation(90.0 * I));
            Bracket->SetVisibility(true);
        }
        break;
    }
    default:
        break;
    }
}
