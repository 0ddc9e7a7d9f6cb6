#pragma once

#include "Cast/RBLGrabMove.h"

#include "World/Actor.h"
#include "World/WeakObjectPtr.h"

#include "Core/Vector.h"

#include <array>
#include <cstdint>
#include <string>

class ARBLButton;
class ARBLEnemy;
class ARBLGameMode;
class ARBLPlayerPawn;
class UMaterialInstanceDynamic;
class USceneComponent;
class UStaticMeshComponent;
class UTextRenderComponent;

// The dojo's one-on-one teacher. It puts one passive, unarmed sparring partner in front of the
// lead, shows a board with the lesson and its instruction, marks the lesson's target on the
// partner's body with a pulsing sphere and an arrow per hand, judges each grab move and strike
// against the lesson (RBLDojoLessons.h), coaches the holds, puts the partner back after each try
// and counts the lessons learned.
//
// The game mode spawns it on the 1 ON 1 dojo and drives it: Start once, HandleButton for every
// board press, OnGrabMove and OnStrike for what the lead does, UpdateLesson every practice frame.
// It has no tick of its own. Times are the world's game seconds; lengths are cm.
class ARBLDojoTrainer : public AActor
{
public:
    using Super = AActor;

    ARBLDojoTrainer();

    // Takes the level's first enemy as the partner, cuts the other enemies, every item and every
    // prop from the scene, and sets up the first lesson and the board.
    void Start(ARBLGameMode* InGM, ARBLPlayerPawn* InPlayer);
    // A board press; true when it was the trainer's (501-505, 520-537).
    bool HandleButton(int32_t ButtonId);
    // A grab move began on an enemy (the wrist lock when it takes hold).
    void OnGrabMove(ERBLGrabMove Move, ARBLEnemy* Enemy);
    // A fist hit an enemy with a strike kind (1 straight .. 7 chest).
    void OnStrike(int32_t StrikeKind, ARBLEnemy* Enemy);
    // The practice frame: coaching of holds, the end of a try, resets, progress and markers.
    void UpdateLesson(float DeltaSeconds);

    // ---- queries ----
    ERBLGrabMove GetExpectedGrabMove() const;
    int32_t GetExpectedStrike() const;
    // The marked point for a hand (1 the left-side marker); zero without a partner.
    FVector GetTargetPoint(int32_t Hand) const;

    // ---- steps ----
    void BuildBoard();
    // The partner back on his mark in front of the lead, the hands emptied, the try open again.
    void ResetLesson();
    void CompleteLesson();
    // Writes the instruction sign when the text changes.
    void SetInstruction(const std::string& Text);

    // ---- components ----
    USceneComponent* Root = nullptr;
    USceneComponent* TestAnchor = nullptr;
    UStaticMeshComponent* Platform = nullptr; // the raised mat under a raised partner
    std::array<UStaticMeshComponent*, 2> Shafts{};
    std::array<UStaticMeshComponent*, 2> Tips{};
    std::array<UStaticMeshComponent*, 2> Markers{};
    std::array<UTextRenderComponent*, 2> Labels{};
    std::array<UMaterialInstanceDynamic*, 2> Colors{}; // per hand: its shaft, tip and marker

    // ---- references ----
    TWeakObjectPtr<ARBLGameMode> GM;
    TWeakObjectPtr<ARBLPlayerPawn> Player;
    TWeakObjectPtr<ARBLEnemy> Partner;
    TWeakObjectPtr<ARBLButton> Heading;
    TWeakObjectPtr<ARBLButton> Instruction;
    TWeakObjectPtr<ARBLButton> Progress;

    // ---- state ----
    int32_t LessonIndex = 0;
    int32_t Stage = 0;        // 1 after the first hit of a combination
    uint32_t LearnedMask = 0; // bit i: lesson i completed while the level lives
    bool bRaisedTargets = false;
    bool bListOpen = false;
    bool bJudged = false; // a move or strike (or the partner going down) judged this try
    bool bWrong = false;  // the judged try did not match the lesson
    bool bComplete = false;
    bool bGripSeen = false; // a hand held the partner during this try
    double ResetAt = 0.0;   // world time of the partner's reset; 0 none
    float HoldTime = 0.f;   // s a hand has held the partner in this try
    std::string InstructionText;

private:
    double Now() const;
    ARBLEnemy* GetPartner() const;
    bool IsGrabLesson() const { return GetExpectedGrabMove() != ERBLGrabMove::None; }
    void UpdateMarkers();
    void ShowMarker(int32_t Hand, bool bShow);
};
