/*
 * Keeps a ring of brass casings and moves them by hand, without physics. BeginPlay makes one
 * component and one state per casing, and the same index in Meshes and States always means the
 * same casing. Eject overwrites the slot at NextShell and marks it active; Tick then carries each
 * active casing along until it comes to rest. The random numbers are drawn from Stream in Eject,
 * so ResetShells can make a take repeat by putting Stream and NextShell back together.
 */
#include "Player/RBLShellPool.h"

#include "Player/RBLPawnAssetPaths.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "World/AssetRegistry.h"
#include "World/Class.h"
#include "World/MaterialInterface.h"
#include "World/PropertyJson.h"
#include "World/SceneComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"

namespace
{
constexpr double Gravity = 980.0;        // cm/s2
constexpr double RestHeight = 0.6;       // cm above the floor where a casing touches it
constexpr double StopBelowSpeed = -90.0; // cm/s: a contact slower than this ends the bounce
constexpr int32_t MostBounces = 3;
constexpr double RandomShare = 35.0; // cm/s of random velocity added to the base
} // namespace

ARBLShellPool::ARBLShellPool()
{
    PrimaryActorTick.bCanEverTick = true;
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
    // Function statics: the asset lookup runs for the first pool constructed and later pools reuse
    // the pointers.
    static UStaticMesh* const Cylinder =
        ConstructorHelpers::FObjectFinder<UStaticMesh>(RBLPawnAssetPaths::Cylinder).Object;
    static UMaterialInterface* const Brass =
        ConstructorHelpers::FObjectFinder<UMaterialInterface>(RBLPawnAssetPaths::Brass).Object;
    ShellMesh = Cylinder;
    BrassMaterial = Brass;
}

void ARBLShellPool::DeclareProperties(UClass& Class)
{
    Class.AddProperty("PoolSize", &ARBLShellPool::PoolSize, FPropertyRange::Between(0, MaxPoolSize));
}

void ARBLShellPool::BeginPlay()
{
    Super::BeginPlay();
    // Must come before the casts to size_t, where a negative PoolSize would turn into a huge
    // count.
    PoolSize = FMath::Clamp(PoolSize, 0, MaxPoolSize);
    States.assign(static_cast<size_t>(PoolSize), FRBLShellState());
    Meshes.clear();
    Meshes.reserve(static_cast<size_t>(PoolSize));
    for (int32_t Index = 0; Index < PoolSize; ++Index)
    {
        UStaticMeshComponent* Casing = NewObject<UStaticMeshComponent>(this);
        Casing->SetStaticMesh(ShellMesh);
        Casing->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        Casing->SetCastShadow(false);
        Casing->SetMobility(EComponentMobility::Movable);
        // Location, rotation and scale are all absolute, so casings already thrown out don't
        // follow the pool actor.
        Casing->SetAbsolute(true, true, true);
        if (BrassMaterial)
        {
            Casing->SetMaterial(0, BrassMaterial);
        }
        Casing->SetupAttachment(GetRootComponent());
        Casing->RegisterComponent();
        Casing->SetVisibility(false);
        Meshes.push_back(Casing);
    }
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->RegisterActor(this);
    }
}

void ARBLShellPool::Eject(const FVector& Location, const FVector& Velocity, bool bRifle, float FloorZ)
{
    // Also keeps the modulo below from dividing by zero when PoolSize is 0 or BeginPlay hasn't
    // run.
    if (Meshes.empty())
    {
        return;
    }
    const int32_t Index = NextShell;
    // Wraps round: with 40 casings, index 39 is followed by 0.
    NextShell = (Index + 1) % static_cast<int32_t>(Meshes.size());

    FRBLShellState& State = States[static_cast<size_t>(Index)];
    // The order of the draws from here to the starting rotation is part of the result. An added,
    // removed or swapped draw changes this casing and those after it in a repeated take.
    State.Velocity = Velocity + Stream.GetUnitVector() * RandomShare;
    // Roll falls in 400 to 900, yaw in -300 to 300 and pitch in 500 to 1100 degrees per second.
    const double Roll = 400.0 + Stream.GetFraction() * 500.0;
    const double Yaw = -300.0 + Stream.GetFraction() * 600.0;
    const double Pitch = 500.0 + Stream.GetFraction() * 600.0;
    State.Spin = FRotator(Pitch, Yaw, Roll);
    State.FloorZ = FloorZ;
    State.Bounces = 0;
    State.bActive = true;

    // The engine cylinder is 100 cm tall and across: rifle brass 0.9 by 4.2 cm, pistol 1.1 by 2.1.
    UStaticMeshComponent* Casing = Meshes[static_cast<size_t>(Index)];
    Casing->SetWorldScale3D(bRifle ? FVector(0.009, 0.009, 0.042) : FVector(0.011, 0.011, 0.021));
    Casing->SetWorldLocationAndRotation(Location, Stream.GetUnitVector().Rotation());
    Casing->SetVisibility(true);
}

void ARBLShellPool::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
    const double Dt = DeltaSeconds;
    for (size_t Index = 0; Index < States.size() && Index < Meshes.size(); ++Index)
    {
        FRBLShellState& State = States[Index];
        if (!State.bActive)
        {
            continue;
        }
        UStaticMeshComponent* Casing = Meshes[Index];
        // Velocity changes first and the move uses the new value, so the fall depends slightly on
        // the step length.
        State.Velocity.Z -= Gravity * Dt;
        FVector Next = Casing->GetComponentLocation() + State.Velocity * Dt;
        const FRotator Now = Casing->GetComponentRotation();
        FRotator Turned(Now.Pitch + State.Spin.Pitch * Dt, Now.Yaw + State.Spin.Yaw * Dt,
                        Now.Roll + State.Spin.Roll * Dt);

        // The test for downward speed keeps a casing that is already rising from being counted as
        // a second contact.
        if (Next.Z <= State.FloorZ + RestHeight && State.Velocity.Z < 0.0)
        {
            Next.Z = State.FloorZ + RestHeight;
            if (GameMode)
            {
                // Passes the contacts before this one, so the first drop reports 0.
                GameMode->PlayShellDrop(Next, State.Bounces);
            }
            ++State.Bounces;
            // A casing landing at -200 cm/s leaves at 84 and comes back no faster than that, so
            // its second contact ends the bounce. The fourth contact ends it at any speed.
            if (State.Velocity.Z > StopBelowSpeed || State.Bounces > MostBounces)
            {
                // It lies still on its side.
                State.bActive = false;
                // Yaw keeps the value the spin reached, so the casings don't all lie in one
                // direction.
                Turned.Pitch = 90.0;
                Turned.Roll = 0.0;
            }
            else
            {
                State.Velocity.Z = -0.42 * State.Velocity.Z;
                State.Velocity.X *= 0.6;
                State.Velocity.Y *= 0.6;
                State.Spin = FRotator(State.Spin.Pitch * 0.55, State.Spin.Yaw * 0.55, State.Spin.Roll * 0.55);
            }
        }
        // Runs on the stopping step too; without it the resting pose would not reach the
        // component.
        Casing->SetWorldLocationAndRotation(Next, Turned);
    }
}

void ARBLShellPool::ResetShells()
{
    Stream.Initialize(StreamSeed);
    NextShell = 0;
    // Clearing bActive is enough, as Eject writes the other fields again before a casing moves.
    for (FRBLShellState& State : States)
    {
        State.bActive = false;
    }
    for (UStaticMeshComponent* Casing : Meshes)
    {
        Casing->SetVisibility(false);
    }
}
