#pragma once

#include "Support/GameTestWorld.h"

#include "Core/Rotator.h"
#include "Core/Vector.h"

#include <string>

class ARBLButton;

// A headless game with the sign content registered and an empty level open.
class FSignTest : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override;
    void SetUp() override;

    // A sign spawned at Location facing along Rotation's X axis, then set up.
    ARBLButton* SpawnSign(int32_t Id, const std::string& Label, float Width, float Height, float TextSize,
                          bool bEnabled, const FVector& Location = FVector::ZeroVector,
                          const FRotator& Rotation = FRotator(0.0, 0.0, 0.0));
};
