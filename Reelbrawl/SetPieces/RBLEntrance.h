#pragma once

#include "SceneFlow/RBLSceneActor.h"

#include "Core/Box.h"
#include "Core/Color.h"
#include "Core/Vector.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ARBLDoor;
class UMaterialInstanceDynamic;
class USceneComponent;
class USoundBase;
class UStaticMesh;
class UStaticMeshComponent;
class UTextRenderComponent;

// How the icon row shows one arriving cast member: the mesh (an index into the entrance's icon
// meshes: sphere, cube, cone, cylinder), its size in cm and its colour.
struct FRBLEntranceIcon
{
    int32_t Mesh = 0;
    FVector Size = FVector(22.0);
    FLinearColor Color = FLinearColor::White;
};

// The icon of an arrival kind: 0 anyone, 1 armoured, 2 sniper, 3 close combat, 4 boss, 5 hidden
// from the director (kinds outside clamp to the nearest).
const FRBLEntranceIcon& RBLEntranceIconOf(int32_t Kind);

// A doorway the cast comes through during a take. It draws its frame (two posts, a lintel, a back
// panel and a glowing strip), can sit at the end of a recess or of a longer approach path with a
// second frame at the path's head, and may own a real door that knocks when someone is due. In the
// director's edit view it shows who is coming: a readout over the doorway that stays legible from
// the lead's eye and a row of coloured icons, one per arrival. The game mode binds it to the plan,
// fills readout and icons, cues it shortly before an arrival and asks it for spawn points and walking
// times. Root frame: X forward out of the doorway towards the set, Y across, Z up.
class ARBLEntrance : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    static constexpr int32_t NumIcons = 6;

    ARBLEntrance();

    static void DeclareProperties(UClass& Class);

    void OnConstruction(const FTransform& Transform) override;
    void BeginPlay() override;
    void Tick(float DeltaSeconds) override;
    void ResetToHome() override;
    void SetEditView(bool bOn) override;
    void SetSceneActive(bool bActive) override;

    // Lays out the frame (and the head frame at the path's first point when there is one).
    void Rebuild();
    // The recess behind the doorway and behind the head frame (cm; below 1 none); spawns the door
    // once when the entrance needs one, and (re)builds it.
    void SetRecess(int32_t InRecess, int32_t InHeadRecess);
    void SetReadout(const std::string& Text);
    // The arrivals' kinds, in order; the row shows the first six.
    void SetIcons(const std::vector<int32_t>& Kinds);
    void SetBarred(bool bOn);
    void SetRescheduled(bool bOn);
    void SetDoorLocked(bool bOn);
    // The eye the readout and icons are laid out for, and the ceiling above the base (0: none).
    void SetViewPoint(const FVector& Eye, float InCeilingHeight);
    // Someone is due: the cue sound (once per running cue), Seconds of red pulse, and a knock.
    void Cue(float Seconds);
    // Someone came through: the door knocks open.
    void KnockDoor();

    // ---- queries ----
    // Where a cast member waits inside a recessed entrance: 40 cm behind the back of the recess.
    FVector GetSpawnPoint() const;
    // The walk through the recess (s), and the extra wait when the recess's door is broken.
    float GetRecessDelay() const;
    float GetBrokenDoorDelay() const;
    // Where the cast starts walking: behind the head frame, else the path's head, else here.
    FVector GetApproachStart() const;
    // The point Distance cm ahead of the doorway (behind it when negative).
    FVector GetPointAhead(float Distance) const;
    // The world box a cast member fills standing in the doorway.
    FBox GetDoorwayBox() const;
    bool IsDoorBroken() const;
    FVector GetIconAnchor() const;
    FVector GetReadoutTop() const;
    // How large the icons and the readout look from the view point (0 without one).
    float GetIconLegibility() const;
    float GetReadoutLegibility() const;
    // The door takes the entrance's presence: hidden with it, solid only when shown.
    void SyncDoorVisibility();

    void UpdateGlow();
    void LayoutIcons();
    void LayoutReadout();

    // ---- set from the plan ----
    int32_t EntranceIndex = 0;
    int32_t Side = 0;
    std::string Kind;    // door style
    int32_t Width = 170; // cm
    int32_t Height = 230;
    std::vector<FVector> ApproachPath; // world points to the doorway, its head first
    bool bOpenFrame = false;
    int32_t Recess = 0;     // cm behind the doorway
    int32_t HeadRecess = 0; // cm behind the path's head frame
    int32_t HeadYaw = 0;    // degrees the head frame faces

    // ---- components ----
    USceneComponent* Root = nullptr;
    UStaticMeshComponent* PostLeft = nullptr;
    UStaticMeshComponent* PostRight = nullptr;
    UStaticMeshComponent* Lintel = nullptr;
    UStaticMeshComponent* HeadPostLeft = nullptr;
    UStaticMeshComponent* HeadPostRight = nullptr;
    UStaticMeshComponent* HeadLintel = nullptr;
    UStaticMeshComponent* Panel = nullptr;
    UStaticMeshComponent* Glow = nullptr;
    std::array<UStaticMeshComponent*, NumIcons> Icons{};
    UTextRenderComponent* Readout = nullptr;
    UStaticMeshComponent* ReadoutCard = nullptr;
    std::array<UStaticMesh*, 4> IconMeshes{}; // sphere, cube, cone, cylinder
    std::array<UMaterialInstanceDynamic*, NumIcons> IconMIDs{};
    UMaterialInstanceDynamic* GlowMID = nullptr;
    UMaterialInstanceDynamic* FrameMID = nullptr;
    USoundBase* CueSound = nullptr;
    ARBLDoor* Door = nullptr;

    // ---- runtime ----
    FVector ViewPoint = FVector::ZeroVector;
    bool bReadoutOn = false;
    float CeilingHeight = 0.f;
    float IconScale = 1.f;
    float IconPush = 0.f;
    float IconLift = 0.f;
    std::vector<int32_t> IconKinds;
    bool bDoorLocked = false;
    bool bRescheduled = false; // the director's reschedule tool is on it
    bool bBarred = false;
    float CueTime = 0.f;
    float CuePhase = 0.f;

private:
    bool HasHeadFrame() const;
    int32_t ReadoutLines() const;
};
