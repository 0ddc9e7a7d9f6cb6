#include "SetPieces/RBLEntrance.h"

#include "World/SceneComponent.h"

ARBLEntrance::ARBLEntrance()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
    bCuttable = false;
    bMovable = false;
    bTracked = false;
    DisplayName = "ENTRANCE";
}

void ARBLEntrance::DeclareProperties(UClass& Class)
{
    Class.AddProperty("EntranceIndex", &ARBLEntrance::EntranceIndex);
    Class.AddProperty("ApproachPath", &ARBLEntrance::ApproachPath);
    Class.AddProperty("Recess", &ARBLEntrance::Recess);
    Class.AddProperty("HeadRecess", &ARBLEntrance::HeadRecess);
}

FVector ARBLEntrance::GetPointAhead(float Distance) const
{
    return GetActorLocation() + GetActorForwardVector() * Distance;
}

FVector ARBLEntrance::GetSpawnPoint() const
{
    return GetPointAhead(-(static_cast<float>(Recess) + 40.f));
}

FVector ARBLEntrance::GetApproachStart() const
{
    return ApproachPath.empty() ? GetActorLocation() : ApproachPath.front();
}
