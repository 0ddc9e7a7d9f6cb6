#pragma once

#include "SceneFlow/RBLSceneActor.h"

#include "Core/Vector.h"

#include <cstdint>

class UPrimitiveComponent;

// A door, window or gate of the set. For now only what a flying round asks of it; the styles, the
// door kit, the motion and the panes come with the set pieces.
class ARBLDoor : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLDoor();

    // Whether the component is one of the door's glass panes. Until panes are built: false.
    bool IsPaneComponent(const UPrimitiveComponent* Component) const;
    // An intact pane is damaged or shattered at the point; true when the component was such a pane.
    // Until panes are built: false.
    bool HitPane(UPrimitiveComponent* Component, const FVector& ImpactPoint, const FVector& Direction);
    // A hit on the door itself. Until doors break: nothing.
    void TakeHit(const FVector& Direction, int32_t Amount);
};
