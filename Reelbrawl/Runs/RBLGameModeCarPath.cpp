/*
 * Checks one point of a car's path against the set pieces in play and answers with a code: 0 for a
 * clear way, 1 when a barrel has just been set off, 2 when a sizeable unbroken prop covers the
 * point.
 */
#include "SceneFlow/RBLGameMode.h"

#include "Cast/RBLVehicle.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"

#include "Core/Box.h"
#include "Core/MathUtil.h"

uint8_t ARBLGameMode::TestCarPath(ARBLVehicle* Car, const FVector& Point)
{
    if (!Car)
    {
        return 0;
    }
    const FVector CarAt = Car->GetActorLocation();
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        ARBLSceneActor* Piece = Weak.Get();
        // Pieces of another setup are hidden out of play: the car passes them by.
        if (!Piece || Piece == Car || Piece->bCut || !Piece->bInPlay)
        {
            continue;
        }
        if (ARBLBarrel* Barrel = Cast<ARBLBarrel>(Piece))
        {
            const FVector At = Barrel->GetActorLocation();
            // Both distances ignore height. An exploded barrel counts as nothing in the way.
            if (!Barrel->bExploded && (FVector::Dist2D(At, Point) < 150.0 || FVector::Dist2D(At, CarAt) < 190.0))
            {
                // The test itself sets the barrel off, at most one per call.
                Barrel->Explode();
                return 1;
            }
        }
        else if (const ARBLProp* Prop = Cast<ARBLProp>(Piece))
        {
            if (Prop->bBroken)
            {
                continue;
            }
            const FBox Bounds = Prop->GetEditBounds();
            const FVector Size = Bounds.GetSize();
            // A prop 50 tall or 90 by 90 wide is driven past; one 60 tall and 100 wide counts.
            if (Size.Z < 60.0 || FMath::Max(Size.X, Size.Y) < 100.0)
            {
                continue;
            }
            const FBox Grown(Bounds.Min - FVector(30.0, 30.0, 80.0), Bounds.Max + FVector(30.0, 30.0, 80.0));
            if (Grown.IsInside(Point))
            {
                return 2;
            }
        }
    }
    return 0;
}
