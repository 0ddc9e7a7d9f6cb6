#include "Cast/RBLVehicle.h"

#include "World/SceneComponent.h"

#include "Core/StringUtil.h"

namespace
{
struct FSeatRow
{
    const char* Model;
    std::int32_t Count;
    FVector Seats[4];
};

const FSeatRow SeatTable[] = {
    {"Sedan",
     4,
     {FVector(-12.0, -38.0, 30.0), FVector(-12.0, 38.0, 30.0), FVector(-100.0, 38.0, 30.0),
      FVector(-100.0, -38.0, 30.0)}},
    {"Suv",
     4,
     {FVector(-10.0, -40.0, 42.0), FVector(-10.0, 40.0, 42.0), FVector(-100.0, 40.0, 42.0),
      FVector(-100.0, -40.0, 42.0)}},
    {"Hatch", 2, {FVector(-25.0, -36.0, 30.0), FVector(-25.0, 36.0, 30.0), FVector(0.0), FVector(0.0)}},
};

const FSeatRow* FindModel(std::string_view ModelName)
{
    for (const FSeatRow& Row : SeatTable)
    {
        if (FStringUtil::EqualsIgnoreCase(ModelName, Row.Model))
        {
            return &Row;
        }
    }
    return nullptr;
}
} // namespace

ARBLVehicle::ARBLVehicle()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
}

std::int32_t ARBLVehicle::GetKitWheelCount(std::string_view ModelName)
{
    const FSeatRow* Row = FindModel(ModelName);
    return Row ? Row->Count : 0;
}

FVector ARBLVehicle::GetKitWheelLocation(std::string_view ModelName, std::int32_t Index)
{
    const FSeatRow* Row = FindModel(ModelName);
    if (!Row || Index < 0 || Index >= Row->Count)
    {
        return FVector(0.0, 0.0, 0.0);
    }
    return Row->Seats[Index];
}

bool ARBLVehicle::IsDisturbed() const
{
    return false;
}

bool ARBLVehicle::HandleBulletTrace(const FHitResult& Hit, const FVector& Direction, bool bFromPlayer, AActor* Shooter)
{
    (void)Hit;
    (void)Direction;
    (void)bFromPlayer;
    (void)Shooter;
    return false;
}

void ARBLVehicle::TakeProjectileHit(const FHitResult& Hit, const FVector& Direction, std::int32_t Damage,
                                    bool bFromPlayer)
{
    (void)Hit;
    (void)Direction;
    (void)Damage;
    (void)bFromPlayer;
}

void ARBLVehicle::Blast(const FVector& Origin)
{
    (void)Origin;
}
