/*
 * Reduces a running world to a handful of 64-bit digests, one for each area of state, so that two
 * runs can be compared exactly. RBLHashWorldState walks the actors once and feeds four digests
 * side by side, then hashes the clocks and game counts, and last the take cache's serialized
 * bytes. FDigest does the mixing and depends on order, so the same values fed in another order
 * give another result. Total folds the parts into one number and ToString prints them for a
 * failure message.
 */
#include "WorldStateHash.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLTakeCache.h"

#include "Rules/Takes/RBLTakeArchive.h"

#include "World/ActorIterator.h"
#include "World/PhysicsBody.h"
#include "World/PrimitiveComponent.h"
#include "World/World.h"

#include "Core/StringUtil.h"

#include <cstring>
#include <vector>

namespace
{
// FNV-1a, 64 bits.
class FDigest
{
public:
    // Mixes in one byte at a time: xor first, then multiply, with overflow wrapping at 64 bits. A
    // size of 0 leaves the value as it was and never touches Data.
    void Bytes(const void* Data, size_t Size)
    {
        const auto* P = static_cast<const uint8_t*>(Data);
        for (size_t I = 0; I < Size; ++I)
        {
            Value = (Value ^ P[I]) * 1099511628211ull;
        }
    }
    // Hashes the object's memory as it stands, so T must be a plain value without padding or
    // pointers, which could differ between equal runs. 0.0 and -0.0 compare equal but hash
    // differently.
    template <class T> void Plain(const T& V) { Bytes(&V, sizeof(V)); }
    // The length goes in first so that neighbouring strings can't run together: "ab", "c" and "a",
    // "bc" would otherwise feed the same bytes.
    void Text(const std::string& S)
    {
        Plain(static_cast<uint64_t>(S.size()));
        Bytes(S.data(), S.size());
    }
    void Vector(const FVector& V)
    {
        Plain(V.X);
        Plain(V.Y);
        Plain(V.Z);
    }
    // Goes by the stored numbers, not their meaning: a quaternion and its negation are the same
    // rotation but give different digests.
    void Transform(const FTransform& T)
    {
        Vector(T.GetLocation());
        const FQuat Q = T.GetRotation();
        Plain(Q.X);
        Plain(Q.Y);
        Plain(Q.Z);
        Plain(Q.W);
        Vector(T.GetScale3D());
    }
    uint64_t Get() const { return Value; }

private:
    // A digest that was fed nothing returns this value and not 0. A world without enemies
    // therefore still differs from the all-zero result for a null world.
    uint64_t Value = 14695981039346656037ull;
};

void HashEnemy(const ARBLEnemy& E, FDigest& D)
{
    D.Text(E.GetName());
    D.Plain(E.bAlive);
    D.Plain(E.bRagdoll);
    D.Plain(E.bEngaged);
    D.Plain(E.Health);
    D.Plain(E.ShotsLeftInBurst);
    D.Plain(E.FireTimer);
    D.Plain(E.StaggerTime);
    D.Plain(E.ReturnShotsQueued);
    D.Plain(E.ReturnShotTimer);
    D.Plain(E.RecoverTime);
    D.Plain(E.KnockdownTime);
    D.Plain(E.RollTime);
    D.Plain(E.MeleeClock);
    // The seed moves on with the draws, so a run that drew one random number more shows up here
    // even before anything visible changes.
    D.Plain(E.Random.Seed);
}
} // namespace

uint64_t FWorldStateHash::Total() const
{
    FDigest D;
    // The order of the parts is part of the result; adding or moving one changes every total.
    for (uint64_t Part : {Actors, Bodies, Enemies, Rounds, Time, Take, TakeBytes})
    {
        D.Plain(Part);
    }
    return D.Get();
}

std::string FWorldStateHash::ToString() const
{
    // The casts are needed because uint64_t is not unsigned long long on every platform, and the
    // format string expects exactly that type.
    return FStringUtil::Printf(
        "total 0x%016llx (actors 0x%016llx, bodies 0x%016llx, enemies 0x%016llx, rounds 0x%016llx, "
        "time 0x%016llx, take 0x%016llx of %llu bytes)",
        static_cast<unsigned long long>(Total()), static_cast<unsigned long long>(Actors),
        static_cast<unsigned long long>(Bodies), static_cast<unsigned long long>(Enemies),
        static_cast<unsigned long long>(Rounds), static_cast<unsigned long long>(Time),
        static_cast<unsigned long long>(Take), static_cast<unsigned long long>(TakeBytes));
}

FWorldStateHash RBLHashWorldState(UWorld* World)
{
    FWorldStateHash Out;
    if (!World)
    {
        return Out;
    }
    // All four are filled in the same walk, so each depends on the order in which the iterator
    // gives the actors.
    FDigest ActorDigest;
    FDigest BodyDigest;
    FDigest EnemyDigest;
    FDigest RoundDigest;
    for (TActorIterator<AActor> It(World); It; ++It)
    {
        AActor* A = *It;
        ActorDigest.Text(A->GetName());
        ActorDigest.Text(A->GetClass() ? A->GetClass()->GetName() : std::string());
        ActorDigest.Plain(A->IsHidden());
        ActorDigest.Transform(A->GetActorTransform());
        for (UActorComponent* Component : A->GetComponents())
        {
            const auto* Primitive = Cast<UPrimitiveComponent>(Component);
            if (!Primitive)
            {
                continue;
            }
            Primitive->ForEachBody(
                [&](FPhysicsBody& Body)
                {
                    // Each body's record starts with its actor, component and bone, which ties the
                    // numbers to their owner when bodies come or go.
                    BodyDigest.Text(A->GetName());
                    BodyDigest.Text(Primitive->GetName());
                    BodyDigest.Text(Body.GetBoneName().ToString());
                    BodyDigest.Plain(Body.IsSimulatingPhysics());
                    BodyDigest.Transform(Body.GetTransform());
                    BodyDigest.Vector(Body.GetLinearVelocity());
                    BodyDigest.Vector(Body.GetAngularVelocityInRadians());
                });
        }
        if (const auto* Enemy = Cast<ARBLEnemy>(A))
        {
            HashEnemy(*Enemy, EnemyDigest);
        }
        // A round's position is already in the actor digest through its transform; only what the
        // transform can't show is added here.
        if (const auto* Round = Cast<ARBLProjectile>(A))
        {
            RoundDigest.Text(Round->GetName());
            RoundDigest.Plain(Round->bActive);
            RoundDigest.Vector(Round->Velocity);
        }
    }
    Out.Actors = ActorDigest.Get();
    Out.Bodies = BodyDigest.Get();
    Out.Enemies = EnemyDigest.Get();
    Out.Rounds = RoundDigest.Get();

    FDigest TimeDigest;
    // World time goes in even when the subsystem, the game mode or the lead is missing; those only
    // add their values when present.
    TimeDigest.Plain(World->GetTimeSeconds());
    if (const URBLTimeSubsystem* T = URBLTimeSubsystem::Get(World))
    {
        TimeDigest.Plain(T->Motion);
        TimeDigest.Plain(T->TimeScale);
        TimeDigest.Plain(T->SmoothedScale);
        TimeDigest.Plain(T->PhysicsScale);
        TimeDigest.Plain(T->HitStopTime);
        TimeDigest.Plain(T->PulseTime);
    }
    ARBLGameMode* GameMode = World->GetAuthGameMode<ARBLGameMode>();
    if (GameMode)
    {
        TimeDigest.Plain(GameMode->Phase);
        TimeDigest.Plain(GameMode->Kills);
        TimeDigest.Plain(GameMode->TakeEndKind);
    }
    if (const ARBLPlayerPawn* Lead = RBLGetPlayerPawn(World))
    {
        TimeDigest.Plain(Lead->HeartsLeft);
    }
    Out.Time = TimeDigest.Get();

    // Without a game mode or a cache, Take and TakeBytes both stay 0. A cache that writes no bytes
    // also leaves TakeBytes at 0, but Take then holds the digest's start value.
    if (ARBLTakeCache* Cache = GameMode ? GameMode->TakeCache.Get() : nullptr)
    {
        std::vector<uint8_t> Bytes;
        FRBLTakeArchive Archive(Bytes);
        // Mid-take the payload is written whole but reads as unfinished (no wrapped take log yet).
        (void)Cache->SerializeTake(Archive);
        FDigest Take;
        Take.Bytes(Bytes.data(), Bytes.size());
        Out.Take = Take.Get();
        Out.TakeBytes = Bytes.size();
    }
    return Out;
}
