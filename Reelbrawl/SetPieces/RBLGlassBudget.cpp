/*
 * Lazily builds one tinted instance of the overlay material and keeps it in the world's glass
 * budget, so later calls in that world return the same object as long as the checks before it
 * pass.
 */
#include "SetPieces/RBLGlassBudget.h"

#include "SceneFlow/RBLConsoleVariables.h"

#include "World/Actor.h"
#include "World/AssetRegistry.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/World.h"

namespace
{
constexpr const char* OverlayPath = "/Game/RBL/Materials/M_RBL_Overlay.M_RBL_Overlay";
}

UMaterialInterface* RBLGetGlassSheen(const AActor* Actor)
{
    UWorld* World = Actor ? Actor->GetWorld() : nullptr;
    URBLGlassBudget* Budget = World ? World->GetSubsystem<URBLGlassBudget>() : nullptr;
    // A budget is found only through a world, so the World reads after it need no null check of
    // their own.
    if (!Budget || !(World->WorldType == EWorldType::Game || World->WorldType == EWorldType::PIE) ||
        RBLGetCVarInt(RBLCVar::GlassSheen) <= 0)
    {
        return nullptr;
    }
    if (!Budget->Sheen)
    {
        UMaterialInterface* Overlay = LoadObject<UMaterialInterface>(nullptr, OverlayPath);
        if (!Overlay)
        {
            return nullptr;
        }
        // The budget is the instance's outer, so the sheen is tied to the world's subsystem and
        // not to the prop that asked first.
        Budget->Sheen = UMaterialInstanceDynamic::Create(Overlay, Budget);
        if (Budget->Sheen)
        {
            Budget->Sheen->SetVectorParameterValue("Color", FLinearColor(0.5f, 0.76f, 1.f, 1.f));
            Budget->Sheen->SetScalarParameterValue("Opacity", 0.17f);
        }
    }
    return Budget->Sheen;
}
