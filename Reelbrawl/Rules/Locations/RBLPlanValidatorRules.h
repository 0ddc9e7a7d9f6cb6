#pragma once

// The plan validator's own pieces, shared by its sources (RBLPlanValidator*.cpp) and nothing else:
// the floor geometry the rules measure with, and one function per group of a setup's rules.

#include "Locations/RBLFloorBox.h"
#include "Locations/RBLLocationPlan.h"
#include "Locations/RBLPlanValidator.h"

#include "Core/Vector.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace RBLPlanRules
{
inline constexpr std::int32_t SurfaceGlass = 4;

using FPieceList = std::vector<const FRBLPlanPiece*>;

double PieceBottom(const FRBLPlanPiece& Piece);
double PieceTop(const FRBLPlanPiece& Piece);
FRBLFloorBox PieceFootprint(const FRBLPlanPiece& Piece);
FRBLFloorBox ActorFootprint(const FRBLPlanActor& Actor);
bool IsSkip(const FRBLPlanActor& Actor);
bool IsCast(const FRBLPlanActor& Actor);
bool IsFightGag(ERBLGag Gag);
bool IsGun(ERBLWeapon Weapon);
bool WithinXY(const FVector& P, const FVector& Min, const FVector& Max, double Grow);
// A lane blocker's name as the messages print it: without the characters 0, 1 and 2.
std::string WithoutLowDigits(std::string Name);

// Whether a man walks From-To without meeting a lane piece or a standing prop; OutBlocker names it.
bool ClearLane(const FPieceList& Pieces, const FRBLPlanSetup& Setup, const FVector& From, const FVector& To,
               std::string& OutBlocker);
bool StandingIn(const FPieceList& Pieces, const FRBLPlanSetup& Setup, const FRBLPlanActor& Man, std::string& OutWhat);
// The first lane piece and then the first solid prop at least MinTop tall on the floor segment
// from the mark to P (the prop's name wins); empty when the mark can see P.
std::string SightBlocker(const FPieceList& Pieces, const FRBLPlanSetup& Setup, const FVector& Mark, const FVector& P,
                         double MinTop, float Grow);
// The shell pieces that can matter to a setup; every piece when the region is not a finite box.
FPieceList PiecesNear(const FRBLLocationPlan& Plan, const FRBLPlanSetup& Setup, std::int32_t SetupIndex);
FPieceList AllPieces(const FRBLLocationPlan& Plan);

// The sentences of one validation, appended to the caller's list: at most RBLPlanMaxProblems, then
// one line saying that more were left out.
class FProblemList
{
public:
    explicit FProblemList(std::vector<std::string>& InOut) : Out(InOut), Before(InOut.size()) {}
    void Add(std::string Text);
    // No more sentences are kept: the rules still to run can be skipped.
    bool IsFull() const { return Out.size() - Before >= RBLPlanMaxProblems; }
    bool IsEmpty() const { return Out.size() == Before; }
    // The closing line when sentences were left out.
    void Finish();

private:
    std::vector<std::string>& Out;
    std::size_t Before;
    bool bLeftOut = false;
};

// What the rules of one setup read, and where they write.
struct FSetupCheck
{
    const FRBLLocationPlan& Plan;
    const FRBLPlanSetup& Setup;
    std::int32_t Index; // the setup's place in the plan
    std::string Prefix; // "setup %d (%s)"
    FPieceList Pieces;  // PiecesNear the setup
    FProblemList& Out;

    // A sentence about the setup as a whole (after the prefix).
    void Fail(const std::string& Text) const { Out.Add(Prefix + Text); }
    // A sentence about one of its actors or props.
    void Note(const std::string& Text) const { Out.Add(Text); }
};

// Index, final stand, film, mark and the cast caps.
void CheckSetupFrame(const FSetupCheck& C);
// Every actor's name, place and sight, and each cast member's distance, seed, lanes and door;
// Names is the plan-wide set of names seen so far (lower case). Gives the sides men come from.
std::set<ERBLSide> CheckSetupActors(const FSetupCheck& C, std::set<std::string>& Names);
// Bystanders of a crowd in the line of fire.
void CheckCrowd(const FSetupCheck& C);
// Doors the mark cannot see or props that start across a door. Gives the sides of the setup's doors.
std::set<ERBLSide> CheckDoors(const FSetupCheck& C);
void CheckFinalStand(const FSetupCheck& C, const std::set<ERBLSide>& DoorSides, const std::set<ERBLSide>& UsedSides);
// The fist and sword fights: no guns, the right blades, everyone able to reach the lead.
void CheckFight(const FSetupCheck& C);
// The planted answers: their steps, their costs and the choice they leave.
void CheckAnswers(const FSetupCheck& C);
} // namespace RBLPlanRules
