// Every number a map can set, in every actor class and its components, at the extremes of int32
// and float: the property reader clamps it to its range, and the actor spawns and plays with it
// (the sanitizer build catches any overflow in the code that uses it).
#include "SceneFlowFixture.h"

#include "World/Actor.h"
#include "World/ActorComponent.h"
#include "World/ActorIterator.h"
#include "World/Class.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/Property.h"
#include "World/PropertyJson.h"
#include "World/World.h"

#include "Core/Json.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A value of the property's form with every number set to Number; null for forms without numbers.
FJson ExtremeValue(EPropertyType Type, double Number)
{
    switch (Type)
    {
    case EPropertyType::Int:
    case EPropertyType::Float:
        return Number;
    case EPropertyType::Vector:
    case EPropertyType::Rotator:
        return FJson::array({Number, Number, Number});
    case EPropertyType::Vector2D:
        return FJson::array({Number, Number});
    case EPropertyType::LinearColor:
        return FJson::array({Number, Number, Number, Number});
    case EPropertyType::Transform:
    {
        FJson T = FJson::object();
        T["Location"] = FJson::array({Number, Number, Number});
        T["Scale"] = FJson::array({Number, Number, Number});
        return T;
    }
    default:
        return nullptr;
    }
}

FJson ExtremeOf(const FProperty& Property, double Number)
{
    if (Property.GetType() == EPropertyType::Array)
    {
        const FJson Element = ExtremeValue(Property.GetInnerType(), Number);
        return Element.is_null() ? Element : FJson::array({Element, Element});
    }
    return ExtremeValue(Property.GetType(), Number);
}

// The numbers of a value that lie outside the range, as text.
void CollectOutside(const FJson& Value, const FPropertyRange& Range, std::string& Out)
{
    if (Value.is_number())
    {
        const double N = Value.get<double>();
        if (!(N >= Range.Min - 1e-3 && N <= Range.Max + 1e-3))
        {
            Out += " " + std::to_string(N);
        }
    }
    else if (Value.is_array() || Value.is_object())
    {
        for (const FJson& Item : Value)
        {
            CollectOutside(Item, Range, Out);
        }
    }
}

// Sets every numeric property of Object to Number in Values (name -> value).
void FillExtremes(const UClass* Class, double Number, FJson& Values)
{
    for (const FProperty* Property : Class->GetAllProperties())
    {
        const FJson Value = ExtremeOf(*Property, Number);
        if (!Value.is_null())
        {
            Values[Property->GetFName().ToString()] = Value;
        }
    }
}

std::string Outside(const UObject* Object)
{
    std::string Found;
    for (const FProperty* Property : Object->GetClass()->GetAllProperties())
    {
        std::string Numbers;
        if (!ExtremeOf(*Property, 0.0).is_null())
        {
            CollectOutside(Property->GetValue(Object), Property->GetRange(), Numbers);
        }
        if (!Numbers.empty())
        {
            Found += " " + Object->GetName() + "." + Property->GetFName().ToString() + ":" + Numbers;
        }
    }
    return Found;
}

class FPropertyRangeTest : public FSceneFlowTest
{
};
} // namespace

TEST(PropertyRange, NumbersAreClampedToTheTypesDefaultOrTheDeclaredRange)
{
    struct FCase
    {
        FJson Value;
        double Expected;
    };
    const FCase Whole[] = {{-2147483648.0, -1e6}, {2147483647, 1e6}, {-1000001, -1e6}, {17, 17}};
    for (const FCase& C : Whole)
    {
        int32_t Value = 0;
        std::string Error;
        ASSERT_TRUE(ReadPropertyValue(C.Value, Value, Error)) << C.Value.dump() << Error;
        ClampPropertyValue(Value, FProperty::GetDefaultRange(EPropertyType::Int));
        EXPECT_EQ(Value, C.Expected) << C.Value.dump();
    }
    const FCase Fraction[] = {{-3.4e38, -1e7}, {3.4e38, 1e7}, {2147483647, 1e7}, {-2.5, -2.5}};
    for (const FCase& C : Fraction)
    {
        float Value = 0.f;
        std::string Error;
        ASSERT_TRUE(ReadPropertyValue(C.Value, Value, Error)) << C.Value.dump();
        ClampPropertyValue(Value, FProperty::GetDefaultRange(EPropertyType::Float));
        EXPECT_EQ(Value, C.Expected) << C.Value.dump();
    }
    // A seed keeps all of int32; a fraction where a whole number belongs, or a number its type
    // cannot hold, is still refused.
    int32_t Seed = 0;
    std::string Error;
    ASSERT_TRUE(ReadPropertyValue(FJson(-2147483648.0), Seed, Error));
    ClampPropertyValue(Seed, FPropertyRange::Full());
    EXPECT_EQ(Seed, INT32_MIN);
    EXPECT_FALSE(ReadPropertyValue(FJson(2.5), Seed, Error));
    EXPECT_FALSE(ReadPropertyValue(FJson(3.4e38), Seed, Error));
    uint8_t Byte = 7;
    EXPECT_FALSE(ReadPropertyValue(FJson(-1), Byte, Error));
    ASSERT_TRUE(ReadPropertyValue(FJson(200), Byte, Error));
    ClampPropertyValue(Byte, FPropertyRange::Between(0, 100));
    EXPECT_EQ(Byte, 100);
}

TEST_F(FPropertyRangeTest, EveryNumberOfEveryActorClassAtItsExtremesIsClampedAndPlays)
{
    OpenTestStage();
    UWorld* World = GetWorld();
    int32_t Spawned = 0;
    for (UClass* Class : FClassRegistry::GetDerivedClasses(StaticClass<AActor>(), true))
    {
        if (Class->IsAbstract())
        {
            continue;
        }
        for (const double Number : {-2147483648.0, 2147483647.0, -3.4e38, 3.4e38})
        {
            FMapData Map;
            FMapActorData Data;
            Data.Class = Class->GetName();
            Data.Name = FName("Extreme_" + Class->GetName());
            Data.Transform.SetLocation(FVector(300.0, 0.0, 100.0));
            FillExtremes(Class, Number, Data.Properties);
            // The components the class makes, found on a plain instance first.
            if (AActor* Plain = World->SpawnActor(Class, Data.Transform, FActorSpawnParameters()))
            {
                for (const UActorComponent* Component : Plain->GetComponents())
                {
                    FJson Values = FJson::object();
                    FillExtremes(Component->GetClass(), Number, Values);
                    if (!Values.empty())
                    {
                        Data.Components[Component->GetName()] = Values;
                    }
                }
                Plain->Destroy();
            }
            Map.Actors.push_back(Data);
            FMapLoadReport Report;
            FMapFile::SpawnActors(*World, Map, Report);
            AActor* Actor = nullptr;
            for (TActorIterator<AActor> It(World); It; ++It)
            {
                if ((*It)->GetName().rfind(Data.Name.ToString(), 0) == 0 && !(*It)->IsPendingKill())
                {
                    Actor = *It;
                }
            }
            if (!Actor)
            {
                continue; // a class that destroys itself at once (nothing of it is left to play)
            }
            ++Spawned;
            std::string Found = Outside(Actor);
            for (const UActorComponent* Component : Actor->GetComponents())
            {
                Found += Outside(Component);
            }
            EXPECT_EQ(Found, "") << Class->GetName() << " at " << Number;
            Game().Step(3);
            for (TActorIterator<AActor> It(World); It; ++It)
            {
                if (*It == Actor || (*It)->GetOwner() == Actor)
                {
                    (*It)->Destroy();
                }
            }
            Game().Step(1);
        }
    }
    EXPECT_GT(Spawned, 40);
}
