/*
 * Sets up a car actor with a fixed set of parts, hit boxes, breakable panels and glass, carries
 * its riders and chooses how it drives. The constructor makes each component once, with the looks
 * parts hidden and the hit boxes without collision. BeginPlay records the enemies near the car as
 * offsets in its space, and PlaceOccupants turns these back into world positions from the car's
 * current transform. bKitBuilt splits the behaviour: a kit car has seats, wreckage and its own
 * drive, while any other car uses PlainDrive.
 */
#include "Cast/RBLVehicle.h"

#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLEdgeGlass.h"

#include "Physics/BlastMeshComponent.h"

#include "Audio/SoundBase.h"

#include "World/ActorIterator.h"
#include "World/AssetRegistry.h"
#include "World/BoxComponent.h"
#include "World/ProcessStatics.h"
#include "World/PropertyJson.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/StringUtil.h"

#include <algorithm>

namespace
{
const FName NoEditBoundsTag("NoEditBounds");

// Looked up by the first car of the process and shared by every car; a new test game forgets them.
struct FCarDefaults
{
    bool bFound = false;
    UStaticMesh* CarMesh = nullptr;
    UStaticMesh* Plane = nullptr;
    USoundBase* Glass = nullptr;
    USoundBase* Metal = nullptr;
};

const FCarDefaults& CarDefaults()
{
    static FCarDefaults Defaults;
    // The static's initialiser runs once per process, so the reset is registered a single time
    // however many cars are made. The reset clears bFound, and the next call looks the assets up
    // again.
    static const bool bResetRegistered = []
    {
        FProcessStatics::RegisterTestReset("RBLCarDefaults", [] { Defaults = FCarDefaults(); });
        return true;
    }();
    (void)bResetRegistered;
    if (!Defaults.bFound)
    {
        // Set whatever the lookups below return, so an asset that was not found is not searched
        // for again by each new car.
        Defaults.bFound = true;
        Defaults.CarMesh = FAssetRegistry::Find<UStaticMesh>(RBLCarAssets::DefaultCarMesh);
        Defaults.Plane = FAssetRegistry::Find<UStaticMesh>(RBLCarAssets::ShadowPlane);
        Defaults.Glass = FAssetRegistry::Find<USoundBase>(RBLCarAssets::GlassSound);
        Defaults.Metal = FAssetRegistry::Find<USoundBase>(RBLCarAssets::MetalSound);
    }
    return Defaults;
}

// Answers the bullet traces (the visibility channel) and nothing else.
void MakeTraceOnly(UPrimitiveComponent& Component)
{
    Component.SetCollisionObjectType(ECC_WorldDynamic);
    // This must come before the visibility response, which it would otherwise overwrite. Whether
    // the component takes part in queries at all is left to the caller.
    Component.SetCollisionResponseToAllChannels(ECR_Ignore);
    Component.SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);
    Component.SetGenerateOverlapEvents(false);
}

// A part of the car's looks: movable, no collision, no shadow, hidden until shown.
void MakePart(UStaticMeshComponent& Part, USceneComponent* Root)
{
    Part.SetupAttachment(Root);
    Part.SetMobility(EComponentMobility::Movable);
    Part.SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Part.SetCastShadow(false);
    Part.SetGenerateOverlapEvents(false);
    Part.SetVisibility(false);
    Part.ComponentTags.push_back(NoEditBoundsTag);
}

UBoxComponent* MakeHitBox(ARBLVehicle& Car, const std::string& Name, USceneComponent* Root)
{
    UBoxComponent* Box = Car.CreateDefaultSubobject<UBoxComponent>(FName(Name));
    Box->SetupAttachment(Root);
    // A starting size of 2 cm a side. The responses are set, but collision stays off, so the box
    // stops no trace until it is enabled.
    Box->SetBoxExtent(FVector(1.0, 1.0, 1.0));
    MakeTraceOnly(*Box);
    Box->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    return Box;
}
} // namespace

ARBLVehicle::ARBLVehicle()
{
    PrimaryActorTick.bCanEverTick = true;
    const FCarDefaults& Defaults = CarDefaults();

    Mesh = CreateDefaultSubobject<UStaticMeshComponent>("Mesh");
    SetRootComponent(Mesh);
    Mesh->SetStaticMesh(Defaults.CarMesh);
    Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Mesh->SetCastShadow(false);

    Hull = CreateDefaultSubobject<UBoxComponent>("Hull");
    Hull->SetupAttachment(Mesh);
    // These are half sizes: the hull is 430 long and 172 wide, and with its centre at 46 it
    // reaches from 12 to 80 in height. Its collision is on from the start, unlike that of the
    // smaller boxes, so it can stop bullets on a car without a kit.
    Hull->SetBoxExtent(FVector(215.0, 86.0, 34.0));
    Hull->SetRelativeLocation(FVector(0.0, 0.0, 46.0));
    MakeTraceOnly(*Hull);
    Hull->SetCollisionEnabled(ECollisionEnabled::QueryOnly);

    Shell = CreateDefaultSubobject<UStaticMeshComponent>("Shell");
    MakePart(*Shell, Mesh);
    for (int32_t I = 0; I < RBLCarPanelCount; ++I)
    {
        Panels[I] = CreateDefaultSubobject<UStaticMeshComponent>(FName(FStringUtil::Printf("Panel%d", I)));
        MakePart(*Panels[I], Mesh);
    }
    for (int32_t I = 0; I < RBLCarPaneSlots; ++I)
    {
        Panes[I] = CreateDefaultSubobject<UStaticMeshComponent>(FName(FStringUtil::Printf("Pane%d", I)));
        MakePart(*Panes[I], Mesh);
    }
    for (int32_t I = 0; I < RBLCarWheelCount; ++I)
    {
        Wheels[I] = CreateDefaultSubobject<UStaticMeshComponent>(FName(FStringUtil::Printf("Wheel%d", I)));
        MakePart(*Wheels[I], Mesh);
    }
    Shadow = CreateDefaultSubobject<UStaticMeshComponent>("Shadow");
    MakePart(*Shadow, Mesh);
    Shadow->SetStaticMesh(Defaults.Plane);
    // The shadow follows the car's position but not its rotation, so it does not tilt when the
    // body does.
    Shadow->SetUsingAbsoluteRotation(true);

    for (int32_t I = 0; I < RBLCarPanelCount; ++I)
    {
        PanelBoxes[I] = MakeHitBox(*this, FStringUtil::Printf("PanelBox%d", I), Mesh);
    }
    for (int32_t I = 0; I < RBLCarPaneSlots; ++I)
    {
        PaneBoxes[I] = MakeHitBox(*this, FStringUtil::Printf("PaneBox%d", I), Mesh);
    }
    for (int32_t I = 0; I < RBLCarWheelCount; ++I)
    {
        WheelBoxes[I] = MakeHitBox(*this, FStringUtil::Printf("WheelBox%d", I), Mesh);
    }
    for (int32_t I = 0; I < 4; ++I)
    {
        BodyBoxes[I] = MakeHitBox(*this, FStringUtil::Printf("BodyBox%d", I), Mesh);
    }

    for (int32_t I = 0; I < RBLCarPanelCount; ++I)
    {
        UBlastMeshComponent* Blast =
            CreateDefaultSubobject<UBlastMeshComponent>(FName(FStringUtil::Printf("BlastPanel%d", I)));
        Blast->SetupAttachment(Mesh);
        // Location, rotation and scale are all in world space, so the car's movement does not drag
        // the pieces along although the component is attached to it.
        Blast->SetAbsolute(true, true, true);
        Blast->SetVisibility(false);
        Blast->SetCastShadow(false);
        Blast->PrimaryComponentTick.bStartWithTickEnabled = false;
        Blast->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        Blast->SetCollisionObjectType(ECC_PhysicsBody);
        Blast->SetCollisionResponseToAllChannels(ECR_Ignore);
        // Once collision is enabled the pieces can rest on static world geometry, and they pass
        // through every other channel, fighters and cars included.
        Blast->SetCollisionResponseToChannel(ECC_WorldStatic, ECR_Block);
        Blast->SetGenerateOverlapEvents(false);
        Blast->ComponentTags.push_back(NoEditBoundsTag);
        BlastPanels[I] = Blast;
    }
    for (int32_t I = 0; I < 3; ++I)
    {
        URBLEdgeGlass* Glass = CreateDefaultSubobject<URBLEdgeGlass>(FName(FStringUtil::Printf("Shards%d", I)));
        Glass->SetupAttachment(Mesh);
        // In world space for the same reason as the panels: the shards must not travel with the
        // car.
        Glass->SetAbsolute(true, true, true);
        Shards[I] = Glass;
    }

    GlassSound = Defaults.Glass;
    MetalSound = Defaults.Metal;
}

void ARBLVehicle::DeclareProperties(UClass& Class)
{
    Class.AddProperty("Speed", &ARBLVehicle::Speed);
    Class.AddProperty("Distance", &ARBLVehicle::Distance);
    Class.AddProperty("bEscapeFails", &ARBLVehicle::bEscapeFails);
    Class.AddProperty("bStartWhenHot", &ARBLVehicle::bStartWhenHot);
    Class.AddProperty("StartDelay", &ARBLVehicle::StartDelay);
    Class.AddProperty("bStopsForObstacles", &ARBLVehicle::bStopsForObstacles);
}

int32_t ARBLVehicle::GetSeatCount(std::string_view CarName)
{
    return RBLCarSeatCount(CarName);
}

FVector ARBLVehicle::GetSeatLocation(std::string_view CarName, int32_t Seat)
{
    return RBLCarSeatLocation(CarName, Seat);
}

void ARBLVehicle::BeginPlay()
{
    Super::BeginPlay();
    // Offsets have to be recorded before anyone is placed. Seats are given out only if the kit is
    // built by this point; without one the riders stay where they stand for now.
    CollectOccupants();
    if (bKitBuilt)
    {
        PlaceOccupants();
    }
}

// Adds to Occupants without emptying it, so a second call would list the same riders again.
void ARBLVehicle::CollectOccupants()
{
    const FTransform T = GetActorTransform();
    const FRBLCarSeats* Seats = bKitBuilt ? RBLFindCarSeats(KitName) : nullptr;
    const double Reach = bKitBuilt ? 330.0 : 260.0;
    // One flag per seat, so a seat table may hold at most four.
    std::array<bool, 4> Taken{};
    for (TActorIterator<ARBLEnemy> It(GetWorld()); It; ++It)
    {
        ARBLEnemy* Enemy = *It;
        // A kit car takes only enemies marked as seated; a car without a kit takes any enemy
        // within reach.
        if ((bKitBuilt && !Enemy->bSeated) || !Enemy->GetRootComponent())
        {
            continue;
        }
        const FTransform EnemyT = Enemy->GetRootComponent()->GetComponentTransform();
        if (FVector::Dist(EnemyT.GetLocation(), T.GetLocation()) >= Reach)
        {
            continue;
        }
        FRBLCarOccupant Occupant;
        Occupant.Enemy = Enemy;
        Occupant.Relative = EnemyT.GetRelativeTransform(T);
        if (Seats)
        {
            const FVector At = Occupant.Relative.GetTranslation();
            int32_t Best = -1;
            double BestDistance = 0.0;
            for (int32_t Seat = 0; Seat < Seats->Count; ++Seat)
            {
                const double D = FVector::Dist2D(At, Seats->Seats[Seat]);
                // Each rider in turn gets the nearest free seat, measured without height, and the
                // earlier seat wins a tie. With all seats taken Best stays -1 and the rider keeps
                // his own offset.
                if (!Taken[Seat] && (Best < 0 || D < BestDistance))
                {
                    Best = Seat;
                    BestDistance = D;
                }
            }
            if (Best >= 0)
            {
                Taken[Best] = true;
                Occupant.Seat = Best;
                // A rider standing below the seat is lifted onto it; one whose feet are on it already
                // (a plan's rider, placed at the seat point) keeps his height.
                const FVector& SeatAt = Seats->Seats[Best];
                // The rider's origin is 92 above his feet at scale 1. With the origin at 92 and a
                // seat at 30 the feet are at 0, so he is raised by 30 to 122. With the origin at
                // 122 the feet are already at 30 and the lift is 0.
                const double Feet = At.Z - 92.0 * EnemyT.GetScale3D().Z;
                const double Lift = Feet >= SeatAt.Z - 1.0 ? 0.0 : SeatAt.Z;
                Occupant.Relative.SetTranslation(FVector(SeatAt.X, SeatAt.Y, At.Z + Lift));
            }
        }
        Occupants.push_back(Occupant);
    }
    // The lowest seat number goes to the front, which PlaceOccupants relies on to tell the first
    // rider from the rest. Equal numbers keep the order in which they were found.
    std::stable_sort(Occupants.begin(), Occupants.end(),
                     [](const FRBLCarOccupant& A, const FRBLCarOccupant& B) { return A.Seat < B.Seat; });
}

void ARBLVehicle::PlaceOccupants()
{
    const FTransform T = GetActorTransform();
    bool bFirst = true;
    for (const FRBLCarOccupant& Occupant : Occupants)
    {
        ARBLEnemy* Enemy = Occupant.Enemy.Get();
        if (!Enemy || Enemy->bCut)
        {
            // A missing or cut rider does not use up bFirst, so the next one in the list counts as
            // first.
            continue;
        }
        if (!Enemy->bAlive)
        {
            // A dead rider is no longer moved but still uses up the first place: in a kit car with
            // a dead front rider, the others keep their own facing.
            bFirst = false;
            continue;
        }
        const FTransform W = Occupant.Relative * T;
        if (bKitBuilt && !bFirst)
        {
            // Riders after the first in a kit car move with it but keep their rotation.
            Enemy->SetActorLocation(W.GetLocation());
        }
        else
        {
            // Only the yaw is taken from the car, so the rider stays upright when it pitches or
            // rolls.
            Enemy->SetActorLocationAndRotation(W.GetLocation(), FRotator(0.0, W.Rotator().Yaw, 0.0));
        }
        bFirst = false;
    }
}

void ARBLVehicle::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    UWorld* World = GetWorld();
    ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    if (!GameMode || bCut)
    {
        return;
    }
    const bool bLive = GameMode->Phase == ERBLPhase::Action || GameMode->Phase == ERBLPhase::Practice;
    // Outside the two live phases the car still runs during playback; otherwise it stands still
    // and its wreckage is not updated.
    if (!bLive && !GameMode->bPlaybackOn)
    {
        return;
    }
    if (bKitBuilt)
    {
        UpdateWreckage(DeltaSeconds);
        Drive(DeltaSeconds, GameMode);
    }
    else
    {
        PlainDrive(DeltaSeconds, GameMode);
    }
}

// Built from the members at each call, so a changed Distance or circuit size counts from the next
// route point on.
FRBLCarRoute ARBLVehicle::GetRoute() const
{
    FRBLCarRoute Route;
    Route.Width = CircuitWidth;
    Route.LeadIn = CircuitLeadIn;
    Route.Distance = Distance;
    return Route;
}

void ARBLVehicle::GetRoutePoint(float InDistance, FVector& OutLocal, float& OutYaw, float& OutTurning) const
{
    RBLGetCarRoutePoint(GetRoute(), InDistance, OutLocal, OutYaw, OutTurning);
}

FVector ARBLVehicle::ToWorld(const FVector& Local) const
{
    // Uses the car's transform at the time of the call, so the same local point gives another
    // world point once the car has moved.
    return GetActorTransform().TransformPosition(Local);
}

float ARBLVehicle::GetPhysicsTimeScale() const
{
    const URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this);
    // Without a time subsystem physics runs at normal speed.
    return Time ? Time->PhysicsScale : 1.f;
}

void ARBLVehicle::ApplyPaint(UStaticMeshComponent* Component) const
{
    // Old overrides go first, so a component whose mesh was changed, or a car without paint, shows
    // the mesh's own materials. The mesh must therefore be set before this call.
    Component->EmptyOverrideMaterials();
    const UStaticMesh* Shown = Component->GetStaticMesh();
    // Paint goes on slot 0 only when there is a second material: a mesh with two keeps its own
    // slot 1, and a mesh with one is left unpainted.
    if (PaintMaterial && Shown && Shown->GetNumMaterials() >= 2)
    {
        Component->SetMaterial(0, PaintMaterial);
    }
}
