/*
 * Starts a game that has the sign content module registered, opens a map with nothing set but its
 * package path, and spawns signs into that world. SpawnSign uses the world that SetUp opens, so it
 * must not be called before SetUp has passed.
 */
#include "SignTestWorld.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLSignContent.h"

#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/World.h"

FGameTestOptions FSignTest::MakeOptions() const
{
    FGameTestOptions Options;
    Options.ModuleStartups = {&RBLRegisterSignContent};
    return Options;
}

void FSignTest::SetUp()
{
    FGameTestFixture::SetUp();
    FMapData Map;
    Map.PackagePath = "/Game/Test/L_Signs";
    ASSERT_TRUE(Game().OpenMap(Map)) << Game().GetLastError();
    ASSERT_NE(GetWorld(), nullptr);
}

ARBLButton* FSignTest::SpawnSign(int32_t Id, const std::string& Label, float Width, float Height, float TextSize,
                                 bool bEnabled, const FVector& Location, const FRotator& Rotation)
{
    ARBLButton* Sign = GetWorld()->SpawnActor<ARBLButton>(Location, Rotation);
    // A failed spawn skips the set-up and reaches the caller as null.
    if (Sign)
    {
        Sign->Setup(Id, Label, Width, Height, TextSize, bEnabled);
    }
    return Sign;
}
