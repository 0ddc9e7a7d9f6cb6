#pragma once

#include "Cast/RBLCarKit.h"
#include "Cast/RBLCarRoute.h"
#include "SceneFlow/RBLSceneActor.h"

#include "World/WeakObjectPtr.h"

#include "Core/Quat.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ARBLEnemy;
class ARBLGameMode;
class UBlastMesh;
class UBlastMeshComponent;
class UBoxComponent;
class UMaterialInterface;
class URBLEdgeGlass;
class USoundBase;
class UStaticMesh;
class UStaticMeshComponent;
struct FHitResult;

// An enemy riding a car: where he sits in the frame of the car's root, and his seat (-1 none).
struct FRBLCarOccupant
{
    TWeakObjectPtr<ARBLEnemy> Enemy;
    FTransform Relative = FTransform::Identity;
    int32_t Seat = -1;
};

// A panel flung off whole (it has no fracture asset): world centre, cm/s, rad/s about world axes.
struct FRBLFlyingPanel
{
    bool bFlying = false;
    FVector Position = FVector::ZeroVector;
    FVector Velocity = FVector::ZeroVector;
    FQuat Rotation = FQuat::Identity;
    FVector AngularVelocity = FVector::ZeroVector;
};

// The drive-by car of a scene: a set piece that drives through the set during a take carrying
// gunmen. A plain car shows one mesh with one hull box for rounds and drives straight along its home
// direction. A kit-built car (BuildFromKit, before BeginPlay) is assembled from a model's meshes: the
// whole car for the undamaged look, a body shell, eight body panels, up to eight panes, four wheels,
// hit boxes from the meshes' bounds and a shadow plane; it drives a lead-in and a circuit, queues
// behind other cars, skids when its driver dies or a tyre blows, loses panes, panels and tyres to the
// lead's rounds, is wrecked by a blast and is put back whole by ResetToHome. Every component hangs
// under Mesh (the root); hit boxes answer only the visibility channel. Ticks on scene-scaled time.
// The drive, the damage and the kit build live in RBLVehicleDrive.cpp, RBLVehicleDamage.cpp and
// RBLVehicleKit.cpp.
class ARBLVehicle : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLVehicle();

    static void DeclareProperties(UClass& Class);

    void BeginPlay() override;
    void Tick(float DeltaSeconds) override;
    void ResetToHome() override;

    // ---- kit and seats ----
    // Builds the car from a model's parts (before BeginPlay). Nothing when the model name is not
    // letters, digits and underscores or its whole-car or body mesh is missing: the car stays plain.
    void BuildFromKit(const std::string& Model, int32_t Paint);
    // The model's number of seats; 0 for a model not in the seat table.
    static int32_t GetSeatCount(std::string_view CarName);
    // A car-local seat point of the model; (0, 0, 0) for an unknown model or seat.
    static FVector GetSeatLocation(std::string_view CarName, int32_t Seat);
    // Puts every live occupant at its place in the car; the first live one also faces along it.
    void PlaceOccupants();

    // ---- drive ----
    // One drive step of a kit-built car.
    void Drive(float DeltaSeconds, ARBLGameMode* GameMode);
    // The route in the home frame (see RBLGetCarRoutePoint).
    void GetRoutePoint(float Distance, FVector& OutLocal, float& OutYaw, float& OutTurning) const;
    // Starts the skid once (nothing while SkidState is not 0); positive turns right.
    void StartSkid(float TurnDegrees);
    FRBLCarRoute GetRoute() const;

    // ---- damage ----
    // Whether a round passes on through the component it hit: the lead's round through a pane (which
    // shatters), a rider's own round through his car. False for a plain car.
    bool HandleBulletTrace(const FHitResult& Hit, const FVector& Direction, bool bFromPlayer, AActor* Shooter);
    // A round stopped on the car: the lead's rounds wear a panel down and blow tyres.
    void TakeProjectileHit(const FHitResult& Hit, const FVector& Direction, int32_t Damage, bool bFromPlayer);
    // A blast near the car wrecks it once a take; nothing for a plain, wrecked or cut car.
    void Blast(const FVector& Origin);
    void ShatterPane(int32_t Pane, const FVector& Point, const FVector& Direction, bool bSound);
    void BreakPanel(int32_t Panel, const FVector& Direction, float Strength);
    void BlowTyre(int32_t Wheel);
    // Switches from the whole mesh to the separate parts, once a take.
    void ShowPartsSeparately();
    // Glass, flying panels and fracture chunks of this frame.
    void UpdateWreckage(float DeltaSeconds);
    int32_t CountShatteredPanes() const;
    int32_t CountBrokenPanels() const;
    // Still in motion off its normal drive (skidding, hopping, chunks loose under 3 s, a panel or glass
    // in flight); always false for a plain car.
    bool IsDisturbed() const;

    // ---- properties ----
    float Speed = 1000.f;    // cm/s
    float Distance = 4500.f; // cm: the straight route; with a circuit the end of the first straight
    bool bEscapeFails = true;
    bool bStartWhenHot = false;
    float StartDelay = 0.f; // s after the take went hot
    bool bStopsForObstacles = false;

    UStaticMeshComponent* Mesh = nullptr;
    UBoxComponent* Hull = nullptr;
    UStaticMeshComponent* Shell = nullptr;
    std::array<UStaticMeshComponent*, RBLCarPanelCount> Panels{};
    std::array<UStaticMeshComponent*, RBLCarPaneSlots> Panes{};
    std::array<UStaticMeshComponent*, RBLCarWheelCount> Wheels{};
    UStaticMeshComponent* Shadow = nullptr;
    std::array<UBoxComponent*, RBLCarPanelCount> PanelBoxes{};
    std::array<UBoxComponent*, RBLCarPaneSlots> PaneBoxes{};
    std::array<UBoxComponent*, RBLCarWheelCount> WheelBoxes{};
    std::array<UBoxComponent*, 4> BodyBoxes{};
    std::array<UBlastMeshComponent*, RBLCarPanelCount> BlastPanels{};
    std::array<UBlastMesh*, RBLCarPanelCount> BlastAssets{};
    std::array<URBLEdgeGlass*, 3> Shards{};
    UStaticMesh* WholeMesh = nullptr;
    UMaterialInterface* PaintMaterial = nullptr;
    UMaterialInterface* BurntPaint = nullptr;
    UMaterialInterface* BurntDetail = nullptr;
    UMaterialInterface* DetailMaterial = nullptr;
    USoundBase* GlassSound = nullptr;
    USoundBase* MetalSound = nullptr;
    USoundBase* TyreSound = nullptr;
    USoundBase* CrashSound = nullptr;

    // ---- runtime state ----
    std::vector<FRBLCarOccupant> Occupants; // sorted by seat; filled once at BeginPlay
    float Travelled = 0.f;                  // cm along the route
    float StartWait = 0.f;                  // s since the take went hot
    bool bStopped = false;
    bool bKitBuilt = false;
    std::string KitName;
    int32_t PaintIndex = 0;
    float CircuitWidth = 0.f;  // cm; 0 a straight route (written by the set builder)
    float CircuitLeadIn = 0.f; // cm before the circuit starts
    int32_t PaneCount = 0;
    std::array<int32_t, RBLCarPanelCount> PanelHits{};
    std::array<int32_t, RBLCarPanelCount> PanelMaxHits{}; // 0: the panel is absent on this model
    std::array<bool, RBLCarPanelCount> PanelBroken{};
    std::array<FVector, RBLCarPanelCount> PanelCenters{};
    std::array<int32_t, RBLCarPaneSlots> PanePanel{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<bool, RBLCarPaneSlots> PaneIntact{};
    std::array<FVector, RBLCarPaneSlots> PaneCenters{};
    std::array<FVector, RBLCarPaneSlots> PaneSizes{};
    std::array<float, RBLCarPaneSlots> PaneYaw{};
    int32_t ShardCursor = 0;
    bool bPartsShown = false;
    bool bWrecked = false;
    std::array<bool, RBLCarWheelCount> TyreOut{};
    std::array<FVector, RBLCarWheelCount> WheelBase{};
    float WheelRadius = 35.f;
    float HalfLength = 240.f;
    float CurrentSpeed = 0.f; // cm/s
    float WheelSpin = 0.f;    // degrees in [0, 360)
    float SteerAngle = 0.f;   // degrees
    float BodyRoll = 0.f;     // degrees
    int32_t LapsDone = 0;
    int32_t SkidState = 0; // 0 none, 1 skidding, 2 stopped for good
    float SkidTurnLeft = 0.f;
    float SkidTurnRate = 0.f; // degrees per second
    FVector SkidDirection = FVector(1.0, 0.0, 0.0);
    float HopHeight = 0.f;   // cm above the home height
    float HopVelocity = 0.f; // cm/s
    bool bHopping = false;
    float TyreLean = 0.f; // degrees
    bool bQueued = false;
    std::array<FRBLFlyingPanel, RBLCarPanelCount> FlyingPanels{};
    bool bChunksLoose = false;
    float ChunkTime = 0.f;
    float ChunkTimeScale = 1.f;

private:
    void PlainDrive(float DeltaSeconds, ARBLGameMode* GameMode);
    // With bStartWhenHot: true until the take has gone hot and StartDelay has passed since (counts
    // StartWait up once it is hot).
    bool IsWaitingToStart(const ARBLGameMode* GameMode, float DeltaSeconds);
    // Hop, squeal, steer, lean, wheels and the placement of a drive step that may have moved the car.
    void FinishDriveStep(float DeltaSeconds, const FVector& Location, float Yaw, bool bMoved, bool bOnBend);
    void CollectOccupants();
    // The world centre of a car-local point.
    FVector ToWorld(const FVector& Local) const;
    // Places a flying panel's mesh so that its bounds' centre lies at the panel's position.
    void PlaceFlyingPanel(int32_t Panel);
    // Every chunk body of every fracture component, each once.
    void ForEachChunkBody(const std::function<void(class FPhysicsBody&)>& Visit) const;
    float GetPhysicsTimeScale() const;
    void ApplyPaint(UStaticMeshComponent* Component) const;
};
