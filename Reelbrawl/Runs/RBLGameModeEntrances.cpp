#include "SceneFlow/RBLGameMode.h"

#include "Cast/RBLEnemy.h"
#include "SetPieces/RBLEntrance.h"

#include <limits>

// The cast's questions about the entrances it comes through. Blocked entrances (the director's
// lock tool, fallen stairs, heavy props) come with the entrances themselves: until then every
// entrance is open.

ARBLEntrance* ARBLGameMode::FindEntrance(int32_t EntranceIndex) const
{
    for (const TWeakObjectPtr<ARBLEntrance>& Weak : Entrances)
    {
        if (ARBLEntrance* Entrance = Weak.Get(); Entrance && Entrance->EntranceIndex == EntranceIndex)
        {
            return Entrance;
        }
    }
    return nullptr;
}

void ARBLGameMode::GetEntranceRecessTimes(int32_t EntranceIndex, float& OutWalk, float& OutDoor) const
{
    OutWalk = 0.f;
    OutDoor = 0.f;
    const ARBLEntrance* Entrance = FindEntrance(EntranceIndex);
    if (Entrance && Entrance->Recess > 0 && Entrance->ApproachPath.empty())
    {
        OutWalk = Entrance->GetRecessDelay();
        OutDoor = Entrance->GetBrokenDoorDelay();
    }
}

float ARBLGameMode::GetEntranceExtraDelay(int32_t EntranceIndex) const
{
    const ARBLEntrance* Entrance = FindEntrance(EntranceIndex);
    return Entrance && Entrance->bRescheduled ? 3.f : 0.f;
}

void ARBLGameMode::GetEntrancePath(int32_t EntranceIndex, std::vector<FVector>& OutPath) const
{
    OutPath.clear();
    const ARBLEntrance* Entrance = FindEntrance(EntranceIndex);
    if (!Entrance)
    {
        return;
    }
    OutPath = Entrance->ApproachPath;
    if (Entrance->HeadRecess >= 1 && !OutPath.empty())
    {
        OutPath.insert(OutPath.begin(), Entrance->GetApproachStart());
    }
}

bool ARBLGameMode::GetEntranceRecessPoint(int32_t EntranceIndex, FVector& OutPoint) const
{
    const ARBLEntrance* Entrance = FindEntrance(EntranceIndex);
    if (!Entrance || Entrance->Recess <= 0 || !Entrance->ApproachPath.empty())
    {
        return false;
    }
    OutPoint = Entrance->GetSpawnPoint();
    return true;
}

void ARBLGameMode::PulseEntranceOf(ARBLEnemy* Enemy)
{
    if (ARBLEntrance* Entrance = Enemy ? FindEntrance(Enemy->CurrentEntrance) : nullptr)
    {
        Entrance->Cue(1.4f);
    }
}

void ARBLGameMode::NotifyEntranceUsed(ARBLEnemy* Enemy)
{
    if (ARBLEntrance* Entrance = Enemy ? FindEntrance(Enemy->CurrentEntrance) : nullptr)
    {
        Entrance->KnockDoor();
    }
}

uint8_t ARBLGameMode::RerouteFromLockedEntrance(ARBLEnemy* Enemy, FVector& OutOffset)
{
    const ARBLEntrance* Entrance = Enemy ? FindEntrance(Enemy->CurrentEntrance) : nullptr;
    if (!bGeneratedLevel || !Entrance)
    {
        return 0;
    }
    const FVector Ahead = Entrance->GetPointAhead(45.f) - Enemy->HomeTransform.GetLocation();
    OutOffset = FVector(Ahead.X, Ahead.Y, 0.0);
    return 0;
}

ARBLEnemy* ARBLGameMode::FindNearestActiveEnemy(ARBLEnemy* Enemy) const
{
    ARBLEnemy* Best = nullptr;
    double BestDistSq = std::numeric_limits<double>::max();
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        ARBLEnemy* Other = Weak.Get();
        if (!Other || Other == Enemy || !Other->IsActiveHostile() || Other->bWaitingToEnter)
        {
            continue;
        }
        const double DistSq = Enemy ? FVector::DistSquared(Other->GetActorLocation(), Enemy->GetActorLocation()) : 0.0;
        if (DistSq < BestDistSq)
        {
            BestDistSq = DistSq;
            Best = Other;
        }
    }
    return Best;
}
