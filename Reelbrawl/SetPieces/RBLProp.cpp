/*
 * Runs a breakable set piece that either shatters as a glass pane or bursts into physics chunks.
 * RebuildGlassPane decides which of the two it is and stores the answer in bIsPane; BeginPlay then
 * looks up a blast mesh for a prop that is not a pane. Hits, blade cuts and RBLBreakGlassAlong end
 * in Break, except that a successful slice replaces the prop with separate debris. They share
 * bBroken, which is set on breaking, outlives the debris and is cleared by ResetToHome. Break
 * turns ticking on for its debris, and Tick turns it off once the debris is gone.
 */
#include "SetPieces/RBLProp.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLEdgeGlass.h"
#include "SetPieces/RBLGlassBudget.h"
#include "SetPieces/RBLSetPieceAssets.h"
#include "SetPieces/RBLSliceDebris.h"
#include "Takes/RBLRecordedSound.h"

#include "Physics/BlastMesh.h"
#include "Physics/BlastMeshComponent.h"

#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"

#include "Audio/SoundBase.h"

#include "World/AssetRegistry.h"
#include "World/Class.h"
#include "World/MaterialInterface.h"
#include "World/PhysicsBody.h"
#include "World/PhysicsTypes.h"
#include "World/PropertyJson.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
namespace A = RBLSetPieceAssets;

const FName NoEditBounds("NoEditBounds");

// Looked up once per process and shared by every prop.
struct FPropAssets
{
    UStaticMesh* Edges = LoadObject<UStaticMesh>(nullptr, A::GlassEdgesMesh);
    UStaticMesh* Cube = LoadObject<UStaticMesh>(nullptr, A::Cube);
    // SurfaceIndex picks the entries of this array and the next, so their order must follow the
    // numeric order of ERBLSurface.
    std::array<UParticleSystem*, 5> Impact = {
        Find<UParticleSystem>(A::FxSparks),     Find<UParticleSystem>(A::FxHitWood),
        Find<UParticleSystem>(A::FxHitRubber),  Find<UParticleSystem>(A::FxHitConcrete),
        Find<UParticleSystem>(A::FxHitCeramic),
    };
    std::array<UParticleSystem*, 5> Break = {
        Find<UParticleSystem>(A::FxBreakMetal),   Find<UParticleSystem>(A::FxBreakWood),
        Find<UParticleSystem>(A::FxBreakCeramic), Find<UParticleSystem>(A::FxBreakConcrete),
        Find<UParticleSystem>(A::FxBreakGlass),
    };
    USoundBase* Metal = Find<USoundBase>(A::BreakMetal);
    USoundBase* Wood = Find<USoundBase>(A::BreakWood);
    USoundBase* Glass = Find<USoundBase>(A::BreakGlass);

    template <class T> static T* Find(const char* Path) { return LoadObject<T>(nullptr, Path); }
};

// Values above 4 fall on the last entry, which keeps the lookups inside the five-element arrays.
size_t SurfaceIndex(ERBLSurface Surface)
{
    return std::min<size_t>(static_cast<size_t>(Surface), 4);
}

// The unit vector of V; zero below a squared length of 1e-8.
FVector Unit(const FVector& V)
{
    return V.SizeSquared() < 1e-8 ? FVector::ZeroVector : V.GetUnsafeNormal();
}

// Without a time subsystem the chunks run at normal speed, scale 1.
float CurrentPhysicsScale(const UObject* Context)
{
    const URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(Context);
    return Time ? Time->PhysicsScale : 1.f;
}
} // namespace

ARBLProp::ARBLProp()
{
    static const FPropAssets Assets;
    bMovable = true;
    PrimaryActorTick.bCanEverTick = true;
    PrimaryActorTick.bStartWithTickEnabled = false;

    Mesh = CreateDefaultSubobject<UStaticMeshComponent>("Mesh");
    SetRootComponent(Mesh);
    Mesh->SetMobility(EComponentMobility::Movable);
    Mesh->SetCollisionProfileName(FName("BlockAll"));

    GlassEdges = CreateDefaultSubobject<UStaticMeshComponent>("GlassEdges");
    GlassEdges->SetupAttachment(Mesh);
    GlassEdges->SetStaticMesh(Assets.Edges);
    // RebuildGlassPane works out this scale from the pane's size in cm, which already includes the
    // mesh's scale; inheriting that scale as well would apply it twice.
    GlassEdges->SetUsingAbsoluteScale(true);
    GlassEdges->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    GlassEdges->SetVisibility(false);
    GlassEdges->SetCanEverAffectNavigation(false);
    GlassEdges->ComponentTags.push_back(NoEditBounds);

    GlassShards = CreateDefaultSubobject<URBLEdgeGlass>("GlassShards");
    GlassShards->SetupAttachment(Mesh);

    GlassSheen = CreateDefaultSubobject<UStaticMeshComponent>("GlassSheen");
    GlassSheen->SetupAttachment(Mesh);
    GlassSheen->SetStaticMesh(Assets.Cube);
    GlassSheen->SetCollisionProfileName(FName("NoCollision"));
    GlassSheen->SetVisibility(false);
    GlassSheen->SetCanEverAffectNavigation(false);
    GlassSheen->ComponentTags.push_back(NoEditBounds);

    Blast = CreateDefaultSubobject<UBlastMeshComponent>("Blast");
    Blast->SetupAttachment(Mesh);
    Blast->SetVisibility(false);
    Blast->PrimaryComponentTick.bStartWithTickEnabled = false;
    Blast->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Blast->SetCollisionObjectType(ECC_PhysicsBody);
    // This call overwrites the response to every channel, so it has to come before the two blocks.
    // The chunks then land on the set but do not collide with each other.
    Blast->SetCollisionResponseToAllChannels(ECR_Ignore);
    Blast->SetCollisionResponseToChannel(ECC_WorldStatic, ECR_Block);
    Blast->SetCollisionResponseToChannel(ECC_WorldDynamic, ECR_Block);
    Blast->SetCanEverAffectNavigation(false);
    Blast->ComponentTags.push_back(NoEditBounds);

    BreakFX = CreateDefaultSubobject<UParticleSystemComponent>("BreakFX");
    BreakFX->SetupAttachment(Mesh);
    // The effect follows the prop's location but keeps world rotation and scale, so a stretched or
    // turned prop does not distort it.
    BreakFX->SetAbsolute(false, true, true);
    BreakFX->SetAutoActivate(false);

    ImpactFXBySurface = Assets.Impact;
    BreakFXBySurface = Assets.Break;
    // Plastic breaks with the metal sound, concrete with the wood sound.
    BreakSoundBySurface = {Assets.Metal, Assets.Wood, Assets.Metal, Assets.Wood, Assets.Glass};
}

void ARBLProp::DeclareProperties(UClass& Class)
{
    Class.AddProperty("bUseEdgeGlass", &ARBLProp::bUseEdgeGlass);
    Class.AddProperty("bCastFiresThrough", &ARBLProp::bCastFiresThrough);
    Class.AddProperty("bBreakable", &ARBLProp::bBreakable);
    Class.AddProperty("BreakHealth", &ARBLProp::BreakHealth);
    Class.AddProperty("Surface", &ARBLProp::Surface);
    Class.AddProperty("DebrisSeconds", &ARBLProp::DebrisSeconds);
}

void ARBLProp::OnConstruction(const FTransform& Transform)
{
    Super::OnConstruction(Transform);
    RebuildGlassPane();
}

// Measures the prop, decides whether it is a pane and fits the glass parts to it. It can run
// repeatedly, and it respects bBroken, so a rebuild does not bring a broken prop back into view.
void ARBLProp::RebuildGlassPane()
{
    const UStaticMesh* StaticMesh = Mesh->GetStaticMesh();
    if (StaticMesh)
    {
        const FVector Box = StaticMesh->GetBoundingBox().GetSize();
        // The absolute scale keeps the sizes positive on a mirrored prop. A 100 cm cube scaled
        // (0.02, 2, -1) gives a PaneSize of (2, 200, 100).
        const FVector Scale = Mesh->GetComponentTransform().GetScale3D().GetAbs();
        PaneSize = FVector(Box.X * Scale.X, Box.Y * Scale.Y, Box.Z * Scale.Z);
    }
    else
    {
        PaneSize = FVector::ZeroVector;
    }
    bIsPane = bUseEdgeGlass && Surface == ERBLSurface::Glass && StaticMesh &&
              FStringUtil::EqualsIgnoreCase(StaticMesh->GetName(), "Cube") && RBLLooksLikePane(PaneSize);
    GlassEdges->SetVisibility(bIsPane && !bBroken);
    // A pane hides its cube and shows the edges, plus the sheen if there is one. The cube's
    // collision is left alone, so hits and overlaps still find the pane.
    Mesh->SetVisibility(!bIsPane && !bBroken);

    UMaterialInterface* Sheen = bIsPane ? RBLGetGlassSheen(this) : nullptr;
    bHasSheen = Sheen != nullptr;
    if (Sheen)
    {
        GlassSheen->SetMaterial(0, Sheen);
    }
    GlassSheen->SetVisibility(bHasSheen && !bBroken);

    if (bIsPane)
    {
        const FQuat Turn = RBLPaneRotation(PaneSize);
        // Brings the size into the turned frame of the edge mesh, where X is the thickness and
        // stays unscaled. Turning can flip a sign, hence fabs below: if Turn is a quarter turn
        // about Z, (200, 2, 100) becomes (2, -200, 100) and the scale is (1, 2, 1).
        const FVector S = Turn.UnrotateVector(PaneSize);
        GlassEdges->SetRelativeRotation(Turn);
        GlassEdges->SetRelativeScale3D(FVector(1.0, std::fabs(S.Y) / 100.0, std::fabs(S.Z) / 100.0));
        GlassShards->SetRelativeRotation(Turn);
        GlassShards->SetRelativeScale3D(FVector(1.0));
    }
}

void ARBLProp::BeginPlay()
{
    // Must come before the blast lookup, which depends on bIsPane. It also gives the pane its
    // sheen if construction ran before a game world could supply one.
    RebuildGlassPane();
    const UStaticMesh* StaticMesh = Mesh->GetStaticMesh();
    BlastAsset = nullptr;
    if (!bIsPane && StaticMesh)
    {
        const std::string Name = StaticMesh->GetName();
        // The twin is found by name: a mesh called Crate looks for BM_Crate.BM_Crate in the blast
        // folder. Without a valid twin Break refuses the prop, and only a successful slice can
        // still break it.
        UBlastMesh* Twin = LoadObject<UBlastMesh>(
            nullptr, FStringUtil::Printf("%sBM_%s.BM_%s", A::BlastFolder, Name.c_str(), Name.c_str()));
        BlastAsset = Twin && Twin->IsValidBlastMesh() ? Twin : nullptr;
    }
    HitsLeft = BreakHealth;
    BreakFX->SetTemplate(bIsPane ? nullptr : BreakFXBySurface[SurfaceIndex(Surface)]);
    Super::BeginPlay();
}

// Calls Visit with each valid physics body of the blast mesh and its actor index. It does nothing
// when no blast mesh is set, which is the state ClearDebris leaves behind.
template <class F> void ARBLProp::ForEachFragment(F&& Visit)
{
    if (!Blast->GetBlastMesh())
    {
        return;
    }
    for (const int32_t Actor : Blast->GetActorIndices())
    {
        FPhysicsBody Body(Blast, Blast->GetActorBody(Actor));
        if (Body.IsValid())
        {
            Visit(Body, Actor);
        }
    }
}

// Breaks the prop at once, whatever HitsLeft says. It may refuse silently, so callers read bBroken
// afterwards to learn the outcome. Origin and Direction steer the glass shards; chunks fly out
// from the centre of the mesh's bounds and use only the direction.
void ARBLProp::Break(const FVector& Origin, const FVector& Direction)
{
    if (bBroken || !bBreakable || bCut || !bInPlay || !(bIsPane || BlastAsset))
    {
        return;
    }
    bBroken = true;
    DebrisTime = 0.f;
    const FVector Center = Mesh->GetBounds().Origin;
    Mesh->SetVisibility(false);
    ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;

    if (bIsPane)
    {
        Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        GlassEdges->SetVisibility(false);
        GlassSheen->SetVisibility(false);
        FVector D = Direction;
        // Flat means that Z exceeds neither X nor Y: (200, 100, 2) is flat, (2, 200, 100) is
        // upright. For a flat pane hit along +X, D becomes about (0.33, 0, -0.94); a hit from
        // straight above gives (0, 0, -1).
        if (!(PaneSize.Z > PaneSize.X) && !(PaneSize.Z > PaneSize.Y))
        {
            // A pane lying flat: the shards fall through it, leaning a little along the hit.
            D = Unit(Unit(FVector(Direction.X, Direction.Y, 0.0)) * 0.35 - FVector(0.0, 0.0, 1.0));
        }
        // The seed comes from the actor's name, so the same pane passes the same seed each time it
        // breaks.
        const int32_t Count = GlassShards->Shatter(PaneSize, Origin, D, DebrisSeconds, RBLPaneSeed(GetName()));
        RBLPlaySoundAtLocationRecorded(this, BreakSoundBySurface[SurfaceIndex(Surface)], Origin, 1.f, 1.f);
        if (GameMode)
        {
            GameMode->NotifyPropBroken(this);
        }
        // With no shards there is nothing to advance, so the pane counts as broken but does not
        // tick.
        SetActorTickEnabled(Count > 0);
        return;
    }

    // The intact mesh stops colliding before the chunks start, because they appear inside its
    // volume and would be blocked by it.
    Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    // Drops overrides left from an earlier break, then copies the prop's current materials slot by
    // slot. An empty slot gets no override.
    Blast->EmptyOverrideMaterials();
    Blast->SetBlastMesh(BlastAsset);
    for (int32_t Slot = 0; Slot < Mesh->GetNumMaterials(); ++Slot)
    {
        if (UMaterialInterface* Material = Mesh->GetMaterial(Slot))
        {
            Blast->SetMaterial(Slot, Material);
        }
    }
    Blast->SetVisibility(true);
    Blast->SetComponentTickEnabled(true);
    Blast->SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
    // The damage has to come before ScatterChunks, which launches only the bodies that exist when
    // it runs.
    Blast->ApplyRadialDamage(Center, 100.f, 20000.f, 21000.f, 0.f);
    // ScatterChunks launches at this scale, and the first Tick compares the new scale with it.
    ChunkTimeScale = CurrentPhysicsScale(this);
    // The launch formula needs a unit direction, while CutWithBlade passes a whole velocity.
    ScatterChunks(Center, Unit(Direction));
    if (UParticleSystem* Effect = BreakFXBySurface[SurfaceIndex(Surface)])
    {
        BreakFX->SetWorldLocation(Center);
        BreakFX->SetTemplate(Effect);
        BreakFX->Activate(true);
    }
    if (USoundBase* Sound = BreakSoundBySurface[SurfaceIndex(Surface)])
    {
        RBLPlaySoundAtLocationRecorded(this, Sound, Center, 1.f, 1.f);
    }
    if (GameMode)
    {
        GameMode->NotifyPropBroken(this);
    }
    SetActorTickEnabled(true);
}

// Works out a chunk's launch velocities from its index alone, with no random numbers, so equal
// input gives equal flight. ScatterChunks sets the results directly as velocities, so mass plays
// no part.
void RBLChunkImpulse(const FVector& Center, const FVector& Direction, float Scale, int32_t ActorIndex,
                     const FVector& BodyLocation, FVector& OutLinear, FVector& OutAngular)
{
    const FVector Away = FVector::DistSquared(BodyLocation, Center) < 1e-8 ? FVector::ZeroVector
                                                                           : (BodyLocation - Center).GetUnsafeNormal();
    const float Golden = static_cast<float>(ActorIndex) * 0.6180339f;
    // H varies the speed between 0.65 and 1.35 by index: 0 gives 0.65, 1 about 1.08, 2 about 0.82.
    // With Away and Direction both (1, 0, 0) and Scale 1, index 0 leaves at (383.5, 0, 240) cm/s.
    const float H = (Golden - std::floor(Golden)) * 0.7f + 0.65f;
    const double S = Scale;
    OutLinear = (Away * (260.0 * H) + Direction * (330.0 * H) + FVector(0.0, 0.0, 240.0)) * S;
    // The spin about X changes sign with odd and even indices and the spin about Z on every third
    // one, so neighbouring chunks tumble differently.
    OutAngular = FVector(ActorIndex % 2 != 0 ? 5.28 : -5.28, 3.74 * H, ActorIndex % 3 == 0 ? -6.82 : 6.82) * S;
}

void ARBLProp::ScatterChunks(const FVector& Center, const FVector& Direction)
{
    const float Scale = ChunkTimeScale;
    // The prop applies the scene's gravity to its fragments itself.
    Blast->SetEnableGravity(false);
    ForEachFragment(
        [&](FPhysicsBody& Body, int32_t Actor)
        {
            FVector Linear;
            FVector Angular;
            RBLChunkImpulse(Center, Direction, Scale, Actor, Body.GetCenterOfMass(), Linear, Angular);
            Body.SetLinearVelocity(Linear);
            Body.SetAngularVelocityInRadians(Angular);
            Body.Wake();
        });
}

// Carries flying chunks over to a new time scale and then applies gravity. Ratio is the new scale
// over the previous one; near 1 the velocities are left untouched.
void ARBLProp::UpdateChunks(float Ratio, const FVector& Gravity)
{
    Blast->SetEnableGravity(false);
    ForEachFragment(
        [&](FPhysicsBody& Body, int32_t)
        {
            if (std::fabs(Ratio - 1.f) > 0.0001f)
            {
                Body.SetLinearVelocity(Body.GetLinearVelocity() * Ratio);
                Body.SetAngularVelocityInRadians(Body.GetAngularVelocityInRadians() * Ratio);
            }
            // The true flag makes this an acceleration, so heavy and light chunks fall alike.
            Body.AddForce(Gravity, true);
            Body.Wake();
        });
}

void ARBLProp::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    if (bIsPane)
    {
        GlassShards->Advance(DeltaSeconds);
        if (GlassShards->GetInstanceCount() == 0)
        {
            SetActorTickEnabled(false);
        }
        return;
    }
    if (bBroken)
    {
        DebrisTime += DeltaSeconds;
        // Only the debris goes. bBroken stays set, so the prop remains absent until ResetToHome.
        if (DebrisTime >= DebrisSeconds)
        {
            ClearDebris();
            return;
        }
        const float Scale = CurrentPhysicsScale(this);
        const float Ratio = Scale / std::max(ChunkTimeScale, 0.0001f);
        ChunkTimeScale = Scale;
        const double G = GetWorld() ? GetWorld()->GetGravityZ() : -980.0;
        // Velocity goes with the scale and acceleration with its square, so slow motion keeps the
        // same flight path. Going from 1 to 0.25 multiplies velocities by 0.25 and turns a gravity
        // of -980 into -61.25.
        UpdateChunks(Ratio, FVector(0.0, 0.0, G * Scale * Scale));
        return;
    }
    SetActorTickEnabled(false);
}

// Returns whether the prop is broken after the hit, which includes one that was broken before.
// With BreakHealth 3 the first two hits return false and the third calls Break. The result is
// still false if Break refuses, as it does for a prop with neither pane nor blast mesh.
bool ARBLProp::TakeHit(const FHitResult& Hit, const FVector& Direction)
{
    if (bBroken)
    {
        return true;
    }
    if (!bBreakable || bCut || !bInPlay)
    {
        return false;
    }
    --HitsLeft;
    if (HitsLeft < 1)
    {
        Break(Hit.ImpactPoint, Direction);
        return bBroken;
    }
    return false;
}

// One cut is enough, whatever HitsLeft says. Unlike TakeHit, it returns false for a prop that was
// already broken, so true means this cut did it.
bool ARBLProp::CutWithBlade(const FVector& Point, const FVector& PlaneNormal, const FVector& Velocity)
{
    if (bBroken || !bBreakable || bCut || !bInPlay)
    {
        return false;
    }
    // A pane is never sliced; it shatters. Other props also fall back to Break when no slice
    // debris could be made. The mesh is hidden only after this call, which builds the halves from
    // it.
    if (bIsPane || !ARBLSliceDebris::SpawnFromStaticMesh(Mesh, Point, PlaneNormal, Velocity, nullptr))
    {
        Break(Point, Velocity);
        return bBroken;
    }
    bBroken = true;
    DebrisTime = 0.f;
    Mesh->SetVisibility(false);
    Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    if (ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr)
    {
        GameMode->NotifyPropBroken(this);
    }
    return true;
}

UParticleSystem* ARBLProp::GetImpactFX() const
{
    return bIsPane ? nullptr : ImpactFXBySurface[SurfaceIndex(Surface)];
}

// Removes shards, chunks and particles but leaves bBroken, HitsLeft and the prop's own mesh alone.
// Tick uses it when the debris has had its time, ResetToHome to start afresh.
void ARBLProp::ClearDebris()
{
    GlassShards->ClearShards();
    if (Blast->GetBlastMesh())
    {
        Blast->SetBlastMesh(nullptr);
    }
    Blast->SetVisibility(false);
    Blast->SetComponentTickEnabled(false);
    Blast->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    BreakFX->Deactivate();
    // Deactivating only stops new particles; this removes those still in the air.
    BreakFX->KillParticlesForced();
    SetActorTickEnabled(false);
}

// Clears the broken state but does not show the mesh itself. SetSceneActive reads bBroken to
// choose the intact or the broken look, so the flag has to be cleared before that runs.
void ARBLProp::ResetToHome()
{
    ClearDebris();
    HitsLeft = BreakHealth;
    bBroken = false;
    DebrisTime = 0.f;
    Super::ResetToHome();
}

void ARBLProp::SetSceneActive(bool bActive)
{
    Super::SetSceneActive(bActive);
    // Visibility here depends on bBroken and the kind of prop, not on bActive. A broken prop stays
    // hidden and without collision even when its scene becomes active.
    GlassEdges->SetVisibility(bIsPane && !bBroken);
    GlassSheen->SetVisibility(bIsPane && bHasSheen && !bBroken);
    if (bBroken)
    {
        Mesh->SetVisibility(false);
        Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        return;
    }
    Mesh->SetVisibility(!bIsPane);
    // Applies to panes too: their hidden cube is what hits and RBLBreakGlassAlong detect while the
    // scene is active.
    Mesh->SetCollisionEnabled(bActive ? ECollisionEnabled::QueryAndPhysics : ECollisionEnabled::NoCollision);
}

// Turns a name into a repeatable seed with an FNV-1a hash and a final mixing step. The arithmetic
// is unsigned, so overflow wraps in a defined way, and the result may be negative.
int32_t RBLPaneSeed(const std::string& ActorName)
{
    uint32_t Index = 2166136261u;
    // Reading the characters as unsigned char gives bytes above 127 the same value whether or not
    // plain char is signed.
    for (const unsigned char C : ActorName)
    {
        Index = (Index ^ C) * 16777619u;
    }
    const uint32_t Number = 0;
    const uint32_t H = Index + Number;
    return static_cast<int32_t>(H ^ (H * 64u + H / 4u + Index + 2654435769u));
}

// Breaks the panes in the path of a moving body and returns how many really broke. Only the
// horizontal heading counts, so a purely vertical direction returns 0, as does a length that is
// not above zero.
int32_t RBLBreakGlassAlong(AActor* WorldContext, const FVector& Start, const FVector& Direction, float Length)
{
    UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    const FVector H = Unit(FVector(Direction.X, Direction.Y, 0.0));
    if (!World || (std::fabs(H.X) <= 0.0001 && std::fabs(H.Y) <= 0.0001 && std::fabs(H.Z) <= 0.0001) || !(Length > 0.f))
    {
        return 0;
    }
    // The first Length cm of the body's flight: a box a body wide and tall along the path.
    const FQuat Facing(FVector(0.0, 0.0, 1.0), std::atan2(H.Y, H.X));
    std::vector<FOverlapResult> Overlaps;
    // The box begins at Start and reaches 45 cm to each side and 85 cm up and down. From (0, 0,
    // 90) along +X with Length 200 it covers X 0 to 200, Y -45 to 45 and Z 5 to 175.
    World->OverlapMultiByChannel(Overlaps, Start + H * (Length / 2.0), Facing, ECC_Visibility,
                                 FCollisionShape::MakeBox(FVector(Length / 2.0, 45.0, 85.0)),
                                 FCollisionQueryParams(FName("RBLGlassBody")));
    std::vector<ARBLProp*> Panes;
    for (const FOverlapResult& Overlap : Overlaps)
    {
        ARBLProp* Prop = Cast<ARBLProp>(Overlap.GetActor());
        // The search of the list keeps a pane from being entered twice when several of its
        // components overlap. Breaking waits until the list is complete, since Break changes
        // collision and notifies the game mode.
        if (Prop && Prop->bIsPane && !Prop->bBroken && Prop->bBreakable && !Prop->bCut &&
            std::find(Panes.begin(), Panes.end(), Prop) == Panes.end())
        {
            Panes.push_back(Prop);
        }
    }
    int32_t Count = 0;
    for (ARBLProp* Pane : Panes)
    {
        const FBoxSphereBounds Bounds = Pane->Mesh->GetBounds();
        const FVector Min = Bounds.Origin - Bounds.BoxExtent;
        const FVector Max = Bounds.Origin + Bounds.BoxExtent;
        // The hit point is the spot in the pane's world box nearest to Start. With Start.X 0 and a
        // box from X 150 to 152 it lies at X 150; if Start is inside the box, it is Start itself.
        const FVector Point(FMath::Clamp(Start.X, Min.X, Max.X), FMath::Clamp(Start.Y, Min.Y, Max.Y),
                            FMath::Clamp(Start.Z, Min.Z, Max.Z));
        Pane->Break(Point, H);
        // Break can still refuse, for instance when bInPlay is off, which the filter above does
        // not test.
        Count += Pane->bBroken ? 1 : 0;
    }
    return Count;
}
