#pragma once

#include "World/Actor.h"
#include "World/WeakObjectPtr.h"

#include "Core/Box.h"
#include "Core/Color.h"
#include "Core/Transform.h"

#include <string>
#include <vector>

class UActorComponent;
class UMaterialInstanceDynamic;
class UMaterialInterface;

// The base of every set piece the director can edit between takes and that the game mode puts back
// for every take: items, cast, drones, the car, props, barrels, entrances, closed doorways and film
// cameras. It keeps the script's placement (StartTransform) and the current home, the cut state,
// the edit view and whether the piece belongs to the current setup, and shows, hides and tints the
// piece through four virtual operations that subclasses extend. Registers with the time subsystem
// at BeginPlay, so every piece runs on the game's time scale.
class ARBLSceneActor : public AActor
{
public:
    using Super = AActor;

    ARBLSceneActor();
    // Abstract: only subclasses are placed or spawned.
    ~ARBLSceneActor() override = 0;

    static void DeclareProperties(UClass& Class);

    void BeginPlay() override;

    // Teleports to HomeTransform, then SetSceneActive(!bCut).
    virtual void ResetToHome();
    // Turns the director's edit view on or off; always clears the grab highlight.
    virtual void SetEditView(bool bOn);
    // Hidden unless in play and (active or in the edit view); collision only when in play and active.
    virtual void SetSceneActive(bool bActive);
    // The piece's own edit-view colour; false (OutColor untouched) when it has none.
    virtual bool GetOverlayTint(FLinearColor& OutColor);

    // The box the director's pointer picks and live play uses as the piece's extent: the union of
    // its registered primitives' bounds (those tagged "NoEditBounds" left out), else a 100 cm cube
    // round the actor's location.
    FBox GetEditBounds() const;
    // Writes the edit-view overlay on every primitive (none outside the edit view).
    void RefreshOverlay();
    void SetCut(bool bNewCut);
    // New home, teleported there at once; bMoved recomputed.
    void SetHomeTransform(const FTransform& NewHome);
    // Home back to the script's placement.
    void RevertToStart();
    void SetGrabHighlight(bool bOn);
    // Takes the piece in or out of the current setup; out of play it is hidden, without collision
    // and without tick.
    void SetInPlay(bool bOn);

    // The moved rule: more than 10 cm apart, or turned by more than 5 degrees (scale ignored).
    static bool IsMovedFrom(const FTransform& Home, const FTransform& Start);

    // ---- edit properties (set per placed instance) ----
    std::string DisplayName;
    std::string EditHint;
    bool bCuttable = false;
    bool bMovable = false;
    bool bStartsCut = false;
    int32_t SetupIndex = -1; // -1: every setup
    bool bChallengeOnly = false;

    // ---- runtime state ----
    bool bFreeMove = false;
    bool bTracked = true;
    bool bCut = false;
    bool bMoved = false;
    bool bEditView = false;
    bool bGrabHighlight = false;
    bool bInPlay = true;
    bool bTickWasEnabled = false;
    std::vector<TWeakObjectPtr<UActorComponent>> PausedTickComponents;
    FTransform StartTransform = FTransform::Identity;
    FTransform HomeTransform = FTransform::Identity;

protected:
    UMaterialInterface* OverlayBase = nullptr;
    UMaterialInstanceDynamic* OverlayMID = nullptr;

private:
    void UpdateMoved();
};
