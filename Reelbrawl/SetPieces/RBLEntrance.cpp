/*
 * Builds a doorway from scaled cubes and shows its state through a glowing strip, a row of icons
 * and a text readout, with an optional separate door actor. Rebuild derives the frame from the
 * size, recess and head fields, and must run again after they change. The setters store state and
 * then call UpdateGlow or the layout methods, which work out the whole look afresh. The icon and
 * readout layouts feed each other through IconScale and IconLift, so their order matters. Ticking
 * runs only to animate a cue.
 */
#include "SetPieces/RBLEntrance.h"

#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLSetPieceAssets.h"
#include "Takes/RBLRecordedSound.h"

#include "Audio/SoundBase.h"

#include "Render/Font.h"
#include "Render/TextRenderComponent.h"

#include "World/AssetRegistry.h"
#include "World/Class.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/MaterialInterface.h"
#include "World/PropertyJson.h"
#include "World/SceneComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"
#include "Core/Quat.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace A = RBLSetPieceAssets;

// Members initialise in the order they are declared, so Cube must stay above IconMeshes, which
// reuses it.
struct FEntranceAssets
{
    UStaticMesh* Cube = LoadObject<UStaticMesh>(nullptr, A::Cube);
    std::array<UStaticMesh*, 4> IconMeshes = {LoadObject<UStaticMesh>(nullptr, A::Sphere), Cube,
                                              LoadObject<UStaticMesh>(nullptr, A::Cone),
                                              LoadObject<UStaticMesh>(nullptr, A::Cylinder)};
    UMaterialInterface* Flat = LoadObject<UMaterialInterface>(nullptr, A::Flat);
    UMaterialInterface* MenuFloor = LoadObject<UMaterialInterface>(nullptr, A::MenuFloor);
    UMaterialInterface* Emissive = LoadObject<UMaterialInterface>(nullptr, A::Emissive);
    // Falls back to the second sound when the footsteps do not load; if both fail, CueSound is
    // null and Cue stays silent.
    USoundBase* Cue = []
    {
        USoundBase* Steps = LoadObject<USoundBase>(nullptr, A::Footsteps);
        return Steps ? Steps : LoadObject<USoundBase>(nullptr, A::RifleRaise);
    }();
};

const FEntranceAssets& GetEntranceAssets()
{
    // Loaded when the first entrance is constructed and shared by later ones, rather than loaded
    // at program start.
    static const FEntranceAssets Assets;
    return Assets;
}

UFont* GetReadoutFont()
{
    static UFont* const Font = LoadObject<UFont>(nullptr, A::ReadableFont);
    return Font;
}

const FLinearColor FrameColor(0.05f, 0.055f, 0.065f, 1.f);
const FColor ReadoutColor(255, 214, 120);

// Creates default subobjects, so it can be called only from the constructor. A null Material
// leaves the mesh's own material in slot 0.
UStaticMeshComponent* MakePart(AActor& Owner, USceneComponent* Parent, const char* Name, UStaticMesh* Mesh,
                               UMaterialInterface* Material, bool bVisible)
{
    UStaticMeshComponent* Part = Owner.CreateDefaultSubobject<UStaticMeshComponent>(Name);
    Part->SetupAttachment(Parent);
    Part->SetStaticMesh(Mesh);
    if (Material)
    {
        Part->SetMaterial(0, Material);
    }
    Part->SetMobility(EComponentMobility::Movable);
    Part->SetCollisionProfileName(FName("NoCollision"));
    Part->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Part->SetCanEverAffectNavigation(false);
    Part->SetVisibility(bVisible);
    return Part;
}

void Place(UStaticMeshComponent* Part, const FVector& Location, const FVector& Scale)
{
    Part->SetRelativeLocation(Location);
    Part->SetRelativeScale3D(Scale);
}

// The unit horizontal direction from From to To; zero when they stand on one vertical.
FVector HorizontalUnit(const FVector& From, const FVector& To)
{
    // Height is dropped before measuring, so a viewer straight above gives zero, and callers must
    // keep a direction of their own for that case.
    const FVector D(To.X - From.X, To.Y - From.Y, 0.0);
    return D.SizeSquared() < 1e-8 ? FVector::ZeroVector : D.GetUnsafeNormal();
}
} // namespace

const FRBLEntranceIcon& RBLEntranceIconOf(int32_t Kind)
{
    // Each row holds an index into IconMeshes (sphere, cube, cone, cylinder), a size in cm and a
    // colour. Two rows may share a mesh and differ by size and colour, as the two cubes do.
    static const FRBLEntranceIcon Rows[6] = {
        {0, FVector(22.0, 22.0, 22.0), FLinearColor(1.f, 0.05f, 0.02f, 1.f)},  // anyone
        {1, FVector(22.0, 22.0, 28.0), FLinearColor(0.08f, 0.3f, 1.f, 1.f)},   // armoured
        {2, FVector(24.0, 24.0, 32.0), FLinearColor(1.f, 0.8f, 0.f, 1.f)},     // sniper
        {3, FVector(13.0, 13.0, 34.0), FLinearColor(1.f, 0.05f, 0.7f, 1.f)},   // close combat
        {1, FVector(32.0, 32.0, 38.0), FLinearColor(1.f, 0.3f, 0.f, 1.f)},     // boss
        {0, FVector(20.0, 20.0, 20.0), FLinearColor(0.3f, 0.31f, 0.33f, 1.f)}, // hidden arrivals
    };
    // Kinds outside the table take the nearest end: -1 reads row 0 and 9 reads row 5.
    return Rows[std::clamp(Kind, 0, 5)];
}

ARBLEntrance::ARBLEntrance()
{
    const FEntranceAssets& Assets = GetEntranceAssets();
    bCuttable = false;
    bMovable = false;
    bTracked = false;
    DisplayName = "ENTRANCE";
    PrimaryActorTick.bCanEverTick = true;
    // Stays off until Cue turns it on; Tick turns it off again when the cue runs out.
    PrimaryActorTick.bStartWithTickEnabled = false;
    IconMeshes = Assets.IconMeshes;
    CueSound = Assets.Cue;

    Root = CreateDefaultSubobject<USceneComponent>("Root");
    SetRootComponent(Root);
    PostLeft = MakePart(*this, Root, "PostLeft", Assets.Cube, Assets.Flat, true);
    PostRight = MakePart(*this, Root, "PostRight", Assets.Cube, Assets.Flat, true);
    Lintel = MakePart(*this, Root, "Lintel", Assets.Cube, Assets.Flat, true);
    HeadPostLeft = MakePart(*this, Root, "HeadPostLeft", Assets.Cube, Assets.Flat, false);
    HeadPostRight = MakePart(*this, Root, "HeadPostRight", Assets.Cube, Assets.Flat, false);
    HeadLintel = MakePart(*this, Root, "HeadLintel", Assets.Cube, Assets.Flat, false);
    Panel = MakePart(*this, Root, "Panel", Assets.Cube, Assets.MenuFloor, true);
    Glow = MakePart(*this, Root, "Glow", Assets.Cube, Assets.Emissive, true);
    for (int32_t I = 0; I < NumIcons; ++I)
    {
        Icons[I] =
            MakePart(*this, Root, FStringUtil::Printf("Icon%d", I).c_str(), IconMeshes[0], Assets.Emissive, false);
    }
    Readout = CreateDefaultSubobject<UTextRenderComponent>("Readout");
    Readout->SetupAttachment(Root);
    Readout->SetHorizontalAlignment(EHTA_Center);
    Readout->SetVerticalAlignment(EVRTA_TextBottom);
    Readout->SetTextRenderColor(ReadoutColor);
    Readout->SetWorldSize(26.f);
    Readout->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Readout->SetCanEverAffectNavigation(false);
    Readout->SetVisibility(false);
    ReadoutCard = MakePart(*this, Root, "ReadoutCard", Assets.Cube, Assets.MenuFloor, false);
}

void ARBLEntrance::DeclareProperties(UClass& Class)
{
    Class.AddProperty("EntranceIndex", &ARBLEntrance::EntranceIndex);
    Class.AddProperty("Side", &ARBLEntrance::Side);
    Class.AddProperty("Kind", &ARBLEntrance::Kind);
    Class.AddProperty("Width", &ARBLEntrance::Width);
    Class.AddProperty("Height", &ARBLEntrance::Height);
    Class.AddProperty("ApproachPath", &ARBLEntrance::ApproachPath);
    Class.AddProperty("bOpenFrame", &ARBLEntrance::bOpenFrame);
    Class.AddProperty("Recess", &ARBLEntrance::Recess);
    Class.AddProperty("HeadRecess", &ARBLEntrance::HeadRecess);
    Class.AddProperty("HeadYaw", &ARBLEntrance::HeadYaw);
}

void ARBLEntrance::OnConstruction(const FTransform& Transform)
{
    Super::OnConstruction(Transform);
    Rebuild();
}

// Also guards the reads of ApproachPath.front() in Rebuild, SetRecess and GetApproachStart, which
// need a path with at least one point.
bool ARBLEntrance::HasHeadFrame() const
{
    return HeadRecess >= 1 && !ApproachPath.empty();
}

// Sets absolute placements and visibility rather than adjusting the old ones, so repeated calls
// with the same fields give the same frame.
void ARBLEntrance::Rebuild()
{
    const double W = std::max(Width, 60);
    const double H = std::max(Height, 60);
    // The posts are 14 cm thick and stand just outside the opening. For 100 by 200 cm their
    // centres are at Y -57 and 57, and the lintel is 128 cm long, enough to cap both, with its
    // centre at 207.
    Place(PostLeft, FVector(0.0, -(W / 2.0 + 7.0), H / 2.0), FVector(0.14, 0.14, H / 100.0));
    Place(PostRight, FVector(0.0, W / 2.0 + 7.0, H / 2.0), FVector(0.14, 0.14, H / 100.0));
    Place(Lintel, FVector(0.0, 0.0, H + 7.0), FVector(0.14, (W + 28.0) / 100.0, 0.14));
    // The strip is 2 cm thick with its centre at X 8, which puts its back on the lintel's front
    // face at X 7.
    Place(Glow, FVector(8.0, 0.0, H + 7.0), FVector(0.02, (W + 28.0) / 100.0, 0.06));
    Readout->SetRelativeLocation(FVector(10.0, 0.0, H + 22.0));

    const bool bHead = HasHeadFrame();
    HeadPostLeft->SetVisibility(bHead);
    HeadPostRight->SetVisibility(bHead);
    HeadLintel->SetVisibility(bHead);
    if (bHead)
    {
        const FVector P = ApproachPath.front();
        const FRotator R(0.0, static_cast<double>(HeadYaw), 0.0);
        const FQuat Q(R);
        const FVector Fh = Q.GetAxisX();
        const FVector Rh = Q.GetAxisY();
        const FVector U(0.0, 0.0, 1.0);
        // The head frame stands in world space at the path's first point. Posts 77 cm either side
        // of the centre leave a 140 cm opening, 230 cm high, the same size SetRecess gives the
        // head door; change both together.
        HeadPostLeft->SetWorldLocationAndRotation(P - Rh * 77.0 + U * 115.0, Q);
        HeadPostLeft->SetRelativeScale3D(FVector(0.14, 0.14, 2.3));
        HeadPostRight->SetWorldLocationAndRotation(P + Rh * 77.0 + U * 115.0, Q);
        HeadPostRight->SetRelativeScale3D(FVector(0.14, 0.14, 2.3));
        HeadLintel->SetWorldLocationAndRotation(P + U * 237.0, Q);
        HeadLintel->SetRelativeScale3D(FVector(0.14, 1.68, 0.14));
        // The single Panel moves behind the head frame here, so the doorway itself has none, and
        // bOpenFrame is not consulted.
        Panel->SetWorldLocationAndRotation(P - Fh * (HeadRecess + 8.0) + U * 122.0, Q);
        Panel->SetRelativeScale3D(FVector(0.04, 1.68, 2.44));
        Panel->SetVisibility(true);
        return;
    }
    // Place leaves rotation alone, so a turn left by an earlier head frame has to be undone here.
    Panel->SetRelativeRotation(FQuat::Identity);
    if (Recess > 0)
    {
        // Stands behind the recess and covers the frame's outline as well. With a recess of 120
        // and an opening of 100 by 200, it is at X -128 and measures 128 by 214 cm.
        Place(Panel, FVector(-8.0 - Recess, 0.0, H / 2.0 + 7.0), FVector(0.04, (W + 28.0) / 100.0, (H + 14.0) / 100.0));
        const bool bNoBack = FStringUtil::EqualsIgnoreCase(Kind, "Gate") || FStringUtil::EqualsIgnoreCase(Kind, "Ramp");
        Panel->SetVisibility(!bOpenFrame && !bNoBack);
    }
    else
    {
        // Without a recess the panel closes the opening itself, just behind the doorway's plane,
        // and the kind makes no difference.
        Place(Panel, FVector(-4.0, 0.0, H / 2.0), FVector(0.04, W / 100.0, H / 100.0));
        Panel->SetVisibility(!bOpenFrame);
    }
}

void ARBLEntrance::BeginPlay()
{
    Rebuild();
    if (UFont* Font = GetReadoutFont(); Font && Readout->GetFont() != Font)
    {
        Readout->SetFont(Font);
    }
    Readout->SetWorldSize(26.f);
    // A dynamic instance keeps colour changes on this entrance instead of on the shared material.
    // The six frame parts share one instance because they look alike; each icon has its own
    // because its colour follows its kind.
    GlowMID = Glow->GetMaterial(0) ? UMaterialInstanceDynamic::Create(Glow->GetMaterial(0), this) : nullptr;
    FrameMID = PostLeft->GetMaterial(0) ? UMaterialInstanceDynamic::Create(PostLeft->GetMaterial(0), this) : nullptr;
    for (int32_t I = 0; I < NumIcons; ++I)
    {
        UMaterialInterface* Base = Icons[I] ? Icons[I]->GetMaterial(0) : nullptr;
        IconMIDs[I] = Base ? UMaterialInstanceDynamic::Create(Base, this) : nullptr;
    }
    if (GlowMID)
    {
        Glow->SetMaterial(0, GlowMID);
    }
    if (FrameMID)
    {
        for (UStaticMeshComponent* Part : {PostLeft, PostRight, Lintel, HeadPostLeft, HeadPostRight, HeadLintel})
        {
            Part->SetMaterial(0, FrameMID);
        }
        FrameMID->SetVectorParameterValue("Color", FrameColor);
        FrameMID->SetScalarParameterValue("Roughness", 0.6f);
        FrameMID->SetScalarParameterValue("Metallic", 0.f);
    }
    Super::BeginPlay();
    // Needs GlowMID, so it comes after the instances are made; before that UpdateGlow returns
    // without doing anything.
    UpdateGlow();
}

void ARBLEntrance::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    if (!(CueTime > 0.f))
    {
        return;
    }
    CuePhase += DeltaSeconds;
    CueTime -= DeltaSeconds;
    if (!(CueTime > 0.f))
    {
        // Ticking ends with this frame, so the UpdateGlow below must see a cue time of zero to put
        // back the steady colour. Otherwise the strip would stay stuck in mid-pulse.
        CueTime = 0.f;
        SetActorTickEnabled(false);
    }
    UpdateGlow();
}

void ARBLEntrance::UpdateGlow()
{
    if (!GlowMID)
    {
        return;
    }
    float Intensity = 0.6f;
    FLinearColor Color(0.9f, 0.55f, 0.08f, 1.f); // during play
    // The order of the tests sets the priority: a running cue hides the edit colours, and barred
    // or locked hides rescheduled. The last three states show only in the edit view.
    if (CueTime > 0.f)
    {
        // Swings between 2 and 10: a phase of 1/6 s gives the sine its peak of 1 and so 10, and
        // 1/3 s brings it back to 2.
        Intensity = std::fabs(std::sin(CuePhase * 9.424778f)) * 8.f + 2.f; // three pulses a second
        Color = FLinearColor(1.f, 0.12f, 0.04f, 1.f);
    }
    else if (bEditView && (bBarred || bDoorLocked))
    {
        Intensity = 2.5f;
        Color = FLinearColor(1.f, 0.08f, 0.05f, 1.f);
    }
    else if (bEditView && bRescheduled)
    {
        Intensity = 2.5f;
        Color = FLinearColor(0.25f, 0.6f, 1.f, 1.f);
    }
    else if (bEditView)
    {
        Intensity = 2.5f;
        Color = FLinearColor(0.2f, 1.f, 0.4f, 1.f);
    }
    GlowMID->SetVectorParameterValue("Color", Color);
    GlowMID->SetScalarParameterValue("Intensity", Intensity);
}

void ARBLEntrance::SetBarred(bool bOn)
{
    if (bBarred != bOn)
    {
        bBarred = bOn;
        UpdateGlow();
    }
}

void ARBLEntrance::SetRescheduled(bool bOn)
{
    bRescheduled = bOn;
    UpdateGlow();
}

void ARBLEntrance::SetDoorLocked(bool bOn)
{
    bDoorLocked = bOn;
    UpdateGlow();
}

void ARBLEntrance::Cue(float Seconds)
{
    // Sounds only when no cue is running, so overlapping cues extend the pulse without stacking
    // the sound.
    if (!(CueTime > 0.f) && CueSound)
    {
        RBLPlaySoundAtLocationRecorded(this, CueSound, GetPointAhead(20.f) + FVector(0.0, 0.0, 60.0), 1.f, 1.f);
    }
    // The longer time wins: with 1.5 s left, a cue of 1 s changes nothing and one of 2 s extends
    // it to 2.
    CueTime = std::max(CueTime, Seconds);
    SetActorTickEnabled(true);
    if (Door && !bBarred && !bDoorLocked)
    {
        Door->Knock(0.12f, 1.6f);
    }
    UpdateGlow();
}

void ARBLEntrance::KnockDoor()
{
    // Unlike Cue, this knocks even when the entrance is barred or its door is locked.
    if (Door)
    {
        Door->Knock(0.f, 1.3f);
    }
}

void ARBLEntrance::SetRecess(int32_t InRecess, int32_t InHeadRecess)
{
    Recess = InRecess < 1 ? 0 : InRecess;
    // A head recess is dropped when there is no approach path, since the head frame has no other
    // place to stand.
    HeadRecess = InHeadRecess < 1 || ApproachPath.empty() ? 0 : InHeadRecess;
    Rebuild();

    const bool bHead = HasHeadFrame();
    UWorld* World = GetWorld();
    // One door serves the entrance for its lifetime: it is spawned when first needed and later
    // calls only rebuild it. A head frame takes precedence over the doorway as the place to spawn
    // it.
    if (!Door && World && ((Recess > 0 && !bOpenFrame) || bHead))
    {
        FActorSpawnParameters Params;
        // The door is spawned inside a frame and close to other geometry, so an overlap must not
        // make the spawn fail.
        Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
        if (bHead)
        {
            Door = World->SpawnActor<ARBLDoor>(ApproachPath.front(), FRotator(0.0, static_cast<double>(HeadYaw), 0.0),
                                               Params);
        }
        else
        {
            Door = World->SpawnActor<ARBLDoor>(Root->GetComponentLocation(), Root->GetComponentRotation(), Params);
        }
    }
    if (Door)
    {
        // The same index gives the same door each time. Index 0 gives 7919 and index 1 gives
        // 15838, so even the first entrance has a seed other than 0.
        const int32_t DoorSeed = EntranceIndex * 7919 + 7919;
        if (bHead)
        {
            Door->BuildFromKit("Stairwell", 140, 230, 20.f, DoorSeed);
        }
        else
        {
            Door->BuildFromKit(Recess == 0 ? std::string() : Kind, Width, Height, 20.f, DoorSeed);
        }
        SyncDoorVisibility();
    }
}

void ARBLEntrance::SyncDoorVisibility()
{
    // The door is an actor of its own and does not follow the entrance's hidden flag, so both its
    // visibility and its collision are copied over. Call this after anything that may hide or show
    // the entrance.
    if (Door)
    {
        Door->SetActorHiddenInGame(IsHidden());
        Door->SetActorEnableCollision(!IsHidden());
    }
}

void ARBLEntrance::SetSceneActive(bool bActive)
{
    // The base call goes first, so that the door copies the hidden state it leaves behind.
    Super::SetSceneActive(bActive);
    SyncDoorVisibility();
}

void ARBLEntrance::SetEditView(bool bOn)
{
    Super::SetEditView(bOn);
    Readout->SetVisibility(bOn && bInPlay);
    // The card also needs bReadoutOn, because LayoutReadout does not place or size it until a view
    // point has been set.
    ReadoutCard->SetVisibility(bOn && bInPlay && bReadoutOn);
    LayoutIcons();
    UpdateGlow();
}

void ARBLEntrance::ResetToHome()
{
    // Cleared before UpdateGlow at the end, so the strip returns to its steady look rather than to
    // a cue colour.
    CueTime = 0.f;
    CuePhase = 0.f;
    SetActorTickEnabled(false);
    Super::ResetToHome();
    if (Door)
    {
        Door->ResetDoor();
        SyncDoorVisibility();
    }
    Readout->SetVisibility(bEditView && bInPlay);
    ReadoutCard->SetVisibility(bEditView && bInPlay && bReadoutOn);
    LayoutIcons();
    UpdateGlow();
}

void ARBLEntrance::SetReadout(const std::string& Text)
{
    Readout->SetText(Text);
    // The text must be set first, since its width and line count drive this layout; the icons
    // follow because it may change IconLift.
    LayoutReadout();
    LayoutIcons();
}

void ARBLEntrance::SetIcons(const std::vector<int32_t>& Kinds)
{
    IconKinds = Kinds;
    LayoutIcons();
}

void ARBLEntrance::SetViewPoint(const FVector& Eye, float InCeilingHeight)
{
    ViewPoint = Eye;
    CeilingHeight = InCeilingHeight;
    bReadoutOn = true;
    // Three passes settle a two-way dependency. The first finds IconScale for the new eye, the
    // readout uses it to choose IconLift, and the last places the icons at that lift.
    LayoutIcons();
    LayoutReadout();
    LayoutIcons();
}

FVector ARBLEntrance::GetIconAnchor() const
{
    const double H = std::max(Height, 60);
    // Until the readout layout has chosen a lift, icons hang at 84% of the height, at most 200 cm
    // up: a 230 cm doorway gives 193.2, a 250 cm one 200.
    const double Lift = IconLift > 0.f ? IconLift : std::min(0.84 * H, 200.0);
    return Root->GetComponentLocation() + Root->GetForwardVector() * (IconPush + 30.0) + FVector(0.0, 0.0, Lift);
}

void ARBLEntrance::LayoutIcons()
{
    const bool bShow = bEditView && bInPlay;
    const int32_t N = std::min(static_cast<int32_t>(IconKinds.size()), NumIcons);
    const double W = std::max(Width, 60);
    const FVector F = Root->GetForwardVector();
    // Reset before GetIconAnchor, which adds the push; the previous layout's value would otherwise
    // leak into the distance measured below.
    IconPush = 0.f;
    IconScale = 1.f;
    FVector D = Root->GetRightVector();
    // Without a view point the row lies along the doorway, 18 cm in from each side. Three icons in
    // a 100 cm opening are 32 cm apart. Fewer than two skip the division by N - 1.
    double S = N < 2 ? 0.0 : std::min((W - 36.0) / (N - 1), 38.0);
    if (bReadoutOn)
    {
        const FVector Anchor = GetIconAnchor();
        // Grows with distance so that icons keep their apparent size: 1 up to 1100 cm, 2 at 2200,
        // and no more than 3 from 3300 on.
        IconScale = FMath::Clamp(static_cast<float>(FVector::Dist(ViewPoint, Anchor) / 1100.0), 1.f, 3.f);
        const FVector V = HorizontalUnit(Anchor, ViewPoint);
        if (!V.IsZero())
        {
            // Turns the view direction a quarter turn about the vertical, so the row runs across
            // the viewer's line of sight. An eye straight above keeps the doorway's right vector.
            D = FVector(-V.Y, V.X, 0.0);
        }
        S = N < 2 ? 0.0 : 40.0 * IconScale;
        // The sine of the angle between the view and the doorway's facing; the max keeps rounding
        // from putting a negative number under the root.
        const double Across = std::sqrt(std::max(1.0 - (V | F) * (V | F), 0.0));
        // Moves the row out far enough that its near-wall end clears the doorway. Three icons at
        // scale 1 seen from the side need 40 + 20 = 60 cm; seen head-on they need none.
        IconPush = static_cast<float>(Across * ((N - 1) * S / 2.0 + 20.0 * IconScale));
    }
    // Asked for again because the anchor now includes the new push.
    const FVector Anchor = GetIconAnchor();
    for (int32_t I = 0; I < NumIcons; ++I)
    {
        UStaticMeshComponent* Icon = Icons[I];
        if (!Icon)
        {
            continue;
        }
        if (I >= N)
        {
            Icon->SetVisibility(false);
            continue;
        }
        const FRBLEntranceIcon& Row = RBLEntranceIconOf(IconKinds[I]);
        Icon->SetVisibility(bShow);
        Icon->SetStaticMesh(IconMeshes[Row.Mesh]);
        Icon->SetRelativeScale3D(Row.Size * (IconScale / 100.0));
        // Centres the row on the anchor: three icons sit at -1, 0 and 1 times S, and four at -1.5,
        // -0.5, 0.5 and 1.5.
        Icon->SetWorldLocation(Anchor + D * ((I - (N - 1) / 2.0) * S));
        if (UMaterialInstanceDynamic* MID = IconMIDs[I])
        {
            Icon->SetMaterial(0, MID);
            MID->SetVectorParameterValue("Color", Row.Color);
            MID->SetScalarParameterValue("Intensity", 0.9f);
        }
    }
}

int32_t ARBLEntrance::ReadoutLines() const
{
    const std::string& Text = Readout->GetText();
    // Empty text still counts as one line, so the layout gives it a height.
    return 1 + static_cast<int32_t>(std::count(Text.begin(), Text.end(), '\n'));
}

void ARBLEntrance::LayoutReadout()
{
    if (!bReadoutOn)
    {
        return;
    }
    const double H = std::max(Height, 60);
    const FVector L = Root->GetComponentLocation();
    const FVector F = Root->GetForwardVector();
    const FVector& E = ViewPoint;
    const double Bz = L.Z;
    const FVector P0 = L + F * 12.0;

    // Letter size follows distance: 36 at 1500 cm, held between 26 (nearer than about 1083 cm) and
    // 64 (beyond about 2667).
    const float T = FMath::Clamp(static_cast<float>(FVector::Dist(E, P0 + FVector(0.0, 0.0, H)) * 0.024), 26.f, 64.f);
    Readout->SetWorldSize(T);
    const double B = ReadoutLines() * T * 1.12;
    double Z = Bz + H + 22.0;
    if (CeilingHeight > 0.f)
    {
        // Z is the bottom of the text. Two lines at size 36 are 80.64 cm high, so under a 300 cm
        // ceiling the bottom may be at most 205.36 cm up, below the 252 that a 230 cm doorway
        // would give.
        Z = std::min(Z, Bz + CeilingHeight - 14.0 - B); // 14 cm under the ceiling
    }
    // Applied after the ceiling, so under a very low one the text stays 40 cm up even if it then
    // passes the limit.
    Z = std::max(Z, Bz + 40.0);

    const FVector V = HorizontalUnit(P0, E);
    // Measured after SetWorldSize, since the width depends on the letter size just chosen.
    const double Wt = Readout->GetTextWorldSize().Y;
    // Pushes the text forward by the depth its turned half-width needs, plus 10 cm. Text 200 cm
    // wide seen from the side moves out 110 cm, and seen head-on only 10.
    const double O = std::sqrt(std::max(1.0 - (V | F) * (V | F), 0.0)) * Wt / 2.0 + 10.0;
    const FVector At(P0.X + O * F.X, P0.Y + O * F.Y, Z + O * F.Z);
    // Only the yaw is kept, so the text stands upright even for an eye far above it.
    const FRotator Facing(0.0, (E - At).Rotation().Yaw, 0.0);
    Readout->SetWorldLocationAndRotation(At, Facing);
    const FVector Away = FQuat(Facing).GetAxisX();
    // The text is anchored at its bottom and the card at its centre, hence the rise of half the
    // block; 4 cm back keeps the card behind the letters.
    ReadoutCard->SetWorldLocationAndRotation(At - Away * 4.0 + FVector(0.0, 0.0, B / 2.0), Facing);
    ReadoutCard->SetRelativeScale3D(FVector(0.02, (0.9 * T + Wt) / 100.0, (0.5 * T + B) / 100.0));

    if (Z >= Bz + H)
    {
        IconLift = static_cast<float>(std::min(0.84 * H, 200.0)); // the text stands over the lintel
    }
    else
    {
        // The text has come down into the doorway, so the icons go below it. With the bottom at
        // 205.36, size 36 and icon scale 1, the lift is 205.36 - 9 - 24 = 172.36, and it is held
        // at 40 or more.
        IconLift = static_cast<float>(std::max(Z - Bz - 0.25 * T - 24.0 * IconScale, 40.0));
    }
}

FVector ARBLEntrance::GetReadoutTop() const
{
    // The factor 0.56 is half of the 1.12 line height in LayoutReadout, so the point lies halfway
    // up the text block.
    return Readout->GetComponentLocation() + FVector(0.0, 0.0, ReadoutLines() * Readout->WorldSize * 0.56);
}

float ARBLEntrance::GetIconLegibility() const
{
    if (!bReadoutOn)
    {
        return 0.f;
    }
    // Icon size over distance, times 1000, on a nominal 22 cm icon. Scale 1 at 1100 cm gives 20;
    // as the scale stops at 3, the figure falls once the eye is further away.
    return static_cast<float>(IconScale * 22.0 / std::max(FVector::Dist(ViewPoint, GetIconAnchor()), 1.0) * 1000.0);
}

float ARBLEntrance::GetReadoutLegibility() const
{
    if (!bReadoutOn)
    {
        return 0.f;
    }
    return static_cast<float>(Readout->WorldSize / std::max(FVector::Dist(ViewPoint, GetReadoutTop()), 1.0) * 1000.0);
}

FVector ARBLEntrance::GetPointAhead(float Distance) const
{
    return Root->GetComponentLocation() + Root->GetForwardVector() * Distance;
}

FVector ARBLEntrance::GetSpawnPoint() const
{
    // Lies 40 cm behind the recess, so a recess of 120 puts it 160 cm behind the doorway.
    return GetPointAhead(-(static_cast<float>(Recess) + 40.f));
}

float ARBLEntrance::GetRecessDelay() const
{
    // A recess of 130 gives 215 / 430 = 0.5 s; without a recess there is no delay.
    return Recess < 1 ? 0.f : (static_cast<float>(Recess) + 85.f) / 430.f; // a walk at 430 cm/s
}

float ARBLEntrance::GetBrokenDoorDelay() const
{
    return Recess > 0 && IsDoorBroken() ? 0.6f : 0.f;
}

FVector ARBLEntrance::GetApproachStart() const
{
    if (ApproachPath.empty())
    {
        return Root->GetComponentLocation();
    }
    if (HasHeadFrame())
    {
        const FVector Fh = FQuat(FRotator(0.0, static_cast<double>(HeadYaw), 0.0)).GetAxisX();
        // Starts 40 cm behind the head recess, using the same yaw as Rebuild, so the walk passes
        // through the head frame before it follows the path.
        return ApproachPath.front() - Fh * (HeadRecess + 40.0);
    }
    return ApproachPath.front();
}

FBox ARBLEntrance::GetDoorwayBox() const
{
    // The width is clamped as everywhere else, so the box never turns inside out.
    const double HalfAcross = std::max(Width, 60) / 2.0 - 10.0;
    const FVector F = Root->GetForwardVector();
    const FVector R = Root->GetRightVector();
    const FVector Center = GetPointAhead(55.f) + FVector(0.0, 0.0, 100.0);
    // Sums the absolute axis parts to get an upright world box around the turned doorway. Facing
    // +X with a width of 100, it covers 0 to 110 cm ahead, 40 cm to each side and 5 to 195 cm up;
    // at other angles it grows to enclose the corners.
    const FVector Extent(std::fabs(F.X) * 55.0 + std::fabs(R.X) * HalfAcross,
                         std::fabs(F.Y) * 55.0 + std::fabs(R.Y) * HalfAcross,
                         std::fabs(F.Z) * 55.0 + std::fabs(R.Z) * HalfAcross + 95.0);
    return FBox(Center - Extent, Center + Extent);
}

bool ARBLEntrance::IsDoorBroken() const
{
    // An entrance that has no door counts as not broken, so GetBrokenDoorDelay then gives 0.
    return Door && Door->bBroken;
}
