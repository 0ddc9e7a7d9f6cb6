/*
 * Tests the plan validator by starting from one generated plan that passes and damaging copies of
 * it. RuleCases holds small changes, each returning the exact message it must provoke;
 * OneBrokenPlanPerRule runs them and checks that rules 1 to 64 are covered. Later tests take the
 * limits more closely: caps, distances, heights, and margins half a centimetre to either side.
 * RBLClearLane and RBLStandingIn are also called directly on a hand-made plan. Nearly everything
 * leans on the order of setups, roles and labels in the generated plan, so a change in the
 * generator can break many cases here at once.
 */
#include "Locations/RBLPlacement.h"
#include "Locations/RBLPlanGeneration.h"
#include "Locations/RBLPlanValidator.h"
#include "Locations/RBLPlanVocabulary.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
// A generated plan that passes: run seed 1, the Warehouse, depth 1, the first location. Its
// setups: 1 Empty Hands, 2 Chargers (an atrium), 3 Sword Fight (a street), 4 Final Stand.
const FRBLLocationPlan& BasePlan()
{
    // A local static is built on first use and then shared by all tests in the process. It is
    // const, so a test that wants to change something has to take a copy.
    static const FRBLLocationPlan Plan = []
    {
        FRBLGenParams Params;
        Params.seed = 1;
        FRBLLocationPlan Out;
        return RBLGeneratePlan(Out, Params);
    }();
    return Plan;
}

using FPick = std::function<bool(const FRBLPlanActor&)>;

// Returns the first match in actor order, as a reference into the setup's vector. Adding actors to
// that setup can move the elements and leave the reference dangling, which is why the cases that
// push actors copy the result first. If nothing matches, the test is marked as failed and a dummy
// is returned so that the caller can go on.
FRBLPlanActor& Find(FRBLLocationPlan& Plan, int Setup, const FPick& Pick)
{
    for (FRBLPlanActor& Actor : Plan.setups[Setup].actors)
    {
        if (Pick(Actor))
        {
            return Actor;
        }
    }
    ADD_FAILURE() << "no such actor in setup " << Setup;
    static FRBLPlanActor None;
    return None;
}

bool IsCast(const FRBLPlanActor& A)
{
    return A.type == ERBLPlanActorType::Cast;
}
FPick Labeled(const char* Label)
{
    // The lambda keeps the bare pointer, not a copy of the text, so the label must outlive the
    // pick. The callers pass string literals, which do.
    return [Label](const FRBLPlanActor& A) { return A.label == Label; };
}
FPick Role(const char* R)
{
    return [R](const FRBLPlanActor& A) { return A.role == R; };
}
FPick CastWithDoor()
{
    // Challenge actors are passed over even when they use a door, so the pick lands on an ordinary
    // member of the cast. An entrance of -1 means that he has no door.
    return [](const FRBLPlanActor& A) { return IsCast(A) && A.entrance >= 0 && !A.challenge; };
}
FPick ThreatGoon()
{
    return [](const FRBLPlanActor& A) { return IsCast(A) && A.label == "Goon" && A.role == "threat"; };
}

// The position of a prop is where it stands, so a Z of 0 puts it on the floor whatever its height.
// Pieces from MakePiece differ in this.
FRBLPlanActor MakeProp(const std::string& Name, const FVector& At, const FVector& Size)
{
    FRBLPlanActor Prop;
    Prop.type = ERBLPlanActorType::Prop;
    Prop.name = Name;
    Prop.slot = "Crate_Block";
    Prop.at = At;
    Prop.size = Size;
    return Prop;
}

// The position of a piece is its centre, in height as well. A piece 200 cm tall needs a Z of 100
// to stand on the floor. All pieces made here share one slot, so the wording of a message can
// differ between them by name but not by slot.
FRBLPlanPiece MakePiece(const std::string& Name, const FVector& At, const FVector& Size)
{
    FRBLPlanPiece Piece;
    Piece.name = Name;
    Piece.slot = "Rack_Tall";
    Piece.at = At;
    Piece.size = Size;
    return Piece;
}

// The height of the result is always 0. Callers that place a piece there add half its height
// themselves.
FVector Mid(const FVector& A, const FVector& B)
{
    return FVector((A.X + B.X) / 2, (A.Y + B.Y) / 2, 0);
}

// Makes an answer of a single step with yaw 0. The cost stays at its default of 0, so a caller
// that wants the cost to fit the step has to set it afterwards.
FRBLPlanSolution Answer(const char* Note, ERBLEditVerb Verb, const std::string& Actor, const FVector& To = FVector(0.0),
                        int Entrance = -1)
{
    FRBLPlanSolution Out;
    Out.note = Note;
    Out.steps.emplace_back(Verb, Actor, To, 0, Entrance);
    return Out;
}

// Mutates a copy of the base plan and returns the message the broken rule must give.
using FBreak = std::function<std::string(FRBLLocationPlan&)>;

// Rule is used for the failure text and for the coverage check. The same number may stand in
// several cases, as 23 and 26 do, when one rule has more than one way to break.
struct FRuleCase
{
    int Rule;
    FBreak Break;
};

// The number is the one shown in messages, counted from 1, while the plan's vector counts from 0.
// P(2, "Chargers") therefore goes with setups[1].
std::string P(int Setup, const char* Gag)
{
    return FStringUtil::Printf("setup %d (%s)", Setup, Gag);
}

// Each change gets its own copy of the base plan and builds its message from that copy, so
// generated names and labels need not be spelled out here. A change may well break further rules
// too; the test asks only that the returned message is among the errors.
const std::vector<FRuleCase>& RuleCases()
{
    static const std::vector<FRuleCase> Cases = {
        {1,
         [](FRBLLocationPlan& Plan)
         {
             // The count in the message includes the final stand. Three setups are thus one too
             // few, as the rule wants 3 or 4 and then the final stand.
             Plan.setups.erase(Plan.setups.begin() + 1);
             return std::string("3 setups (want 3-4 and a final stand)");
         }},
        {2,
         [](FRBLLocationPlan& Plan)
         {
             Plan.depth = 0;
             return std::string("depth out of range");
         }},
        {3,
         [](FRBLLocationPlan& Plan)
         {
             Plan.projectilePool = 161;
             return std::string("projectile pool out of range");
         }},
        {4,
         [](FRBLLocationPlan& Plan)
         {
             Plan.entrances[1].index = 5;
             return std::string("entrance 1 has index 5");
         }},
        {5,
         [](FRBLLocationPlan& Plan)
         {
             // The four setups have the indices 0 to 3, so 4 is the first that does not exist.
             Plan.entrances[1].setup = 4;
             return std::string("entrance 1 belongs to no setup");
         }},
        {6,
         [](FRBLLocationPlan& Plan)
         {
             const FRBLPlanActor Goon = Find(Plan, 3, Role("guard"));
             for (int I = 0; I < 61; ++I)
             {
                 // With 61 copies the cap of 60 is passed whatever the plan held before. The
                 // copies share one name, which also gives duplicate name errors, and the test
                 // lets those pass.
                 Plan.setups[3].actors.push_back(Goon);
             }
             // Counted after the copies went in, so the expected number follows the generated plan
             // instead of being fixed here.
             return FStringUtil::Printf("%d enemies in the location (cap 60)", RBLPlanCastCount(Plan));
         }},
        {7,
         [](FRBLLocationPlan& Plan)
         {
             Plan.shell[1].name = Plan.shell[0].name;
             return "duplicate name " + Plan.shell[0].name;
         }},
        {8,
         [](FRBLLocationPlan& Plan)
         {
             // One side of zero is enough; width and depth keep their values.
             Plan.shell[0].size.Z = 0;
             return Plan.shell[0].name + " has no size";
         }},
        {9,
         [](FRBLLocationPlan& Plan)
         {
             Plan.setups[1].index = 7;
             return P(2, "Chargers") + ": wrong index";
         }},
        {10,
         [](FRBLLocationPlan& Plan)
         {
             Plan.setups[1].finalStand = true;
             return P(2, "Chargers") + ": the final stand must be last, and only last";
         }},
        {11,
         [](FRBLLocationPlan& Plan)
         {
             // One second below the limit of 30.
             Plan.setups[1].film = 29;
             return P(2, "Chargers") + ": less than 30 s of film";
         }},
        {12,
         [](FRBLLocationPlan& Plan)
         {
             // The mark is still 100 cm within the bounds, so being inside the room asks for a
             // wider margin than that.
             Plan.setups[1].mark.X = Plan.setups[1].boundsMin.X + 100;
             return P(2, "Chargers") + ": the mark is not inside the room";
         }},
        {13,
         [](FRBLLocationPlan& Plan)
         {
             const FRBLPlanActor Goon = Find(Plan, 1, Role("guard"));
             for (int I = 0; I < 19; ++I)
             {
                 // The guard and his 19 copies make 20, and the charger with his door takes the
                 // setup past the cap.
                 Plan.setups[1].actors.push_back(Goon);
             }
             return P(2, "Chargers") +
                    FStringUtil::Printf(": %d enemies (cap 20)", RBLSetupCastCount(Plan.setups[1], true));
         }},
        {14,
         [](FRBLLocationPlan& Plan)
         {
             for (FRBLPlanActor& Actor : Plan.setups[0].actors)
             {
                 // Challenge actors do not count towards the two enemies a setup needs, so
                 // flagging the threats empties the setup without removing anybody. The first
                 // operand keeps flags that were already set.
                 Actor.challenge = Actor.challenge || Actor.role == "threat";
             }
             return P(1, "Empty Hands") + ": fewer than two enemies";
         }},
        {15,
         [](FRBLLocationPlan& Plan)
         {
             const FRBLPlanActor Goon = Find(Plan, 1, Role("guard"));
             // The loop stops at 17, which is below the setup's cap of 20. The crowd itself is
             // therefore allowed, and it is the pool of 50 that is too small for it.
             while (RBLSetupCastCount(Plan.setups[1], true) < 17)
             {
                 Plan.setups[1].actors.push_back(Goon);
             }
             Plan.projectilePool = 50;
             return P(2, "Chargers") + ": projectile pool too small for the cast";
         }},
        {16,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Guard = Find(Plan, 1, Role("guard"));
             // The other name is in a different setup and here in upper case, so names must be
             // unique over the whole plan and without regard to case. The message quotes the
             // spelling of the later one.
             Guard.name = FStringUtil::ToUpper(Plan.setups[0].actors[0].name);
             return "duplicate name " + Guard.name;
         }},
        {17,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Guard = Find(Plan, 1, Role("guard"));
             // The name speaks of S9, but the guard stands in the second setup, where the names
             // made in these cases carry S2.
             Guard.name = "Gen_L1_S9_Goon_44";
             return Guard.name + ": name is not stable";
         }},
        {18,
         [](FRBLLocationPlan& Plan)
         {
             const FRBLPlanSetup& Setup = Plan.setups[1];
             const FRBLPlanActor& Perch = Find(Plan, 1, Role("perch"));
             // Half way between the eye, 165 cm above the mark, and a point 130 cm above the
             // perch's feet. A cube of 60 cm centred there is sure to cut the sight line, whatever
             // the height of the perch.
             const FVector Middle = (Setup.mark + FVector(0, 0, 165) + Perch.at + FVector(0, 0, 130)) * 0.5;
             Plan.shell.push_back(MakePiece("Gen_L1_S2_Facade_77", Middle, FVector(60, 60, 60)));
             return Perch.name + ": the mark cannot see him up there (behind the building's wall)";
         }},
        {19,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Skip = Find(Plan, 1, Labeled("Skip"));
             // 2 cm beyond the edge is already outside.
             Skip.at.Y = Plan.setups[1].boundsMax.Y + 2;
             return Skip.name + ": outside its room";
         }},
        {20,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Thug = Find(Plan, 0, Labeled("Thug"));
             // 171 cm is the first whole centimetre that fails; ThugAndBossDistances shows that
             // 170 passes.
             Thug.at = Plan.setups[0].mark + FVector(0, -171, 0);
             return Thug.name + ": the thug is 171 cm from the mark";
         }},
        {21,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Goon = Find(Plan, 0, ThreatGoon());
             // The distance is the root of 150 * 150 + 120 * 120 = 36900, about 192.09, and the
             // message gives it as 192.
             Goon.at = Plan.setups[0].mark + FVector(150, 120, 0);
             return Goon.name + ": only 192 cm from the mark";
         }},
        {22,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Goon = Find(Plan, 0, ThreatGoon());
             // A seed of 0 counts as no seed at all.
             Goon.seed = 0;
             return Goon.name + ": no decision seed";
         }},
        {23,
         [](FRBLLocationPlan& Plan)
         {
             // A copy, because the push_back that follows may move the actors and his name is
             // still needed for the message.
             const FRBLPlanActor Goon = Find(Plan, 0, ThreatGoon());
             Plan.setups[0].actors.push_back(
                 MakeProp("Gen_L1_S1_Crate_77", Mid(Plan.setups[0].mark, Goon.at), FVector(40, 40, 130)));
             return Goon.name + ": the mark cannot see him (behind a prop)";
         }},
        {23,
         [](FRBLLocationPlan& Plan)
         {
             const FRBLPlanActor& Goon = Find(Plan, 0, ThreatGoon());
             // Raised by 70, half of its 140 cm, so that the block stands on the floor. A
             // reference to the goon is enough here, since the shell grows and not the list of
             // actors. The word Block in the name gives "behind a block"; a piece named Wall gives
             // "behind a wall" in ManOnAPlatform.
             Plan.shell.push_back(MakePiece("Gen_L1_S1_Block_77", Mid(Plan.setups[0].mark, Goon.at) + FVector(0, 0, 70),
                                            FVector(20, 20, 140)));
             return Goon.name + ": the mark cannot see him (behind a block)";
         }},
        {24,
         [](FRBLLocationPlan& Plan)
         {
             std::vector<FRBLPlanActor*> Goons;
             for (FRBLPlanActor& Actor : Plan.setups[0].actors)
             {
                 if (Actor.role == "threat")
                 {
                     Goons.push_back(&Actor);
                 }
             }
             // The two are then about 64 cm apart, the root of 40 * 40 + 50 * 50 = 4100. The
             // message names them in the order of the actor list.
             Goons[1]->at = Goons[0]->at + FVector(40, 50, 0);
             return Goons[0]->name + " and " + Goons[1]->name + " stand on each other";
         }},
        {25,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Goon = Find(Plan, 0, ThreatGoon());
             const FRBLPlanActor& Pane = Find(Plan, 0, Role("glass"));
             Goon.at = Pane.at;
             return Goon.name + ": starts the scene standing in " + Pane.name + " (" + Pane.slot + ")";
         }},
        {26,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Charger = Find(Plan, 1, CastWithDoor());
             // Entrance 2 exists but belongs to another setup, while 99 in the next case is no
             // entrance at all. Both must be caught with the same message, and the second must not
             // be used to look up a door.
             Charger.entrance = 2;
             return Charger.name + ": entrance is not in his setup";
         }},
        {26,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Charger = Find(Plan, 1, CastWithDoor());
             Charger.entrance = 99;
             return Charger.name + ": entrance is not in his setup";
         }},
        {27,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Charger = Find(Plan, 1, CastWithDoor());
             // The entrance stays set while -1 takes the cue away. Rule 30 below is the reverse, a
             // cue without a door.
             Charger.enterAfter = -1;
             return Charger.name + ": has a door but no cue";
         }},
        {28,
         [](FRBLLocationPlan& Plan)
         {
             // Copied because the drum is added to the same list of actors before his name is
             // used. The door can stay a reference, as the entrances do not change.
             const FRBLPlanActor Charger = Find(Plan, 1, CastWithDoor());
             const FRBLPlanEntrance& Door = Plan.entrances[Charger.entrance];
             FRBLPlanActor Drum =
                 MakeProp("Gen_L1_S2_Drum_13", Mid(RBLEntrancePoint(Door, 45), Charger.at), FVector(40, 40, 80));
             Drum.type = ERBLPlanActorType::Barrel;
             Plan.setups[1].actors.push_back(Drum);
             // The blocker's name is expected without its digits 1 and 2: Gen_L1_S2_Drum_13
             // appears as Gen_L_S_Drum_3. Rule 42 shows the same, where Gen_L1_S3_Crate_99 keeps
             // its S3 and its 99 but loses the 1.
             return Charger.name + ": no clear lane from " + Door.label + " (Gen_L_S_Drum_3 is in the way)";
         }},
        {29,
         [](FRBLLocationPlan& Plan)
         {
             const FRBLPlanActor& Charger = Find(Plan, 1, CastWithDoor());
             // Only the side is relabelled; the door stays where it was, so the rule goes by the
             // side and not by the position.
             Plan.entrances[Charger.entrance].side = ERBLSide::Behind;
             return Charger.name + ": comes in from behind at depth 1";
         }},
        {30,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Guard = Find(Plan, 1, Role("guard"));
             Guard.enterAfter = 5;
             return Guard.name + ": has a cue but no door";
         }},
        {31,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Cover = Find(Plan, 0, Role("cover"));
             Cover.at = Plan.setups[0].mark + FVector(60, 0, 0);
             return Cover.name + ": on top of the mark";
         }},
        {32,
         [](FRBLLocationPlan& Plan)
         {
             const FRBLPlanActor Goon = Find(Plan, 0, ThreatGoon());
             // Starting from a copy of the goon gives the bystander a full set of cast values. He
             // must then get his own name, be made a civilian and be moved half way down the line
             // of fire.
             FRBLPlanActor Bystander = Goon;
             Bystander.name = "Gen_L1_S1_Bystander_77";
             Bystander.civilian = true;
             Bystander.role = "crowd";
             Bystander.at = Mid(Plan.setups[0].mark, Goon.at);
             Plan.setups[0].actors.push_back(Bystander);
             return P(1, "Empty Hands") + ": " + Bystander.name +
                    " (a bystander in the crowd) stands in the line of fire to " + Goon.name;
         }},
        {33,
         [](FRBLLocationPlan& Plan)
         {
             const FRBLPlanEntrance& Door = Plan.entrances[0];
             // The block is 200 cm tall with its centre at 100, so it stands on the floor between
             // the mark and a point 30 cm inside the door.
             Plan.shell.push_back(MakePiece("Gen_L1_S2_Block_77",
                                            Mid(Plan.setups[1].mark, RBLEntrancePoint(Door, 30)) + FVector(0, 0, 100),
                                            FVector(20, 20, 200)));
             return P(2, "Chargers") + ": the mark cannot see " + Door.label + " (behind a block)";
         }},
        {34,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Skip = Find(Plan, 1, Labeled("Skip"));
             const FRBLPlanEntrance& Door = Plan.entrances[0];
             Skip.at = RBLEntrancePoint(Door, 250);
             return P(2, "Chargers") + ": " + Skip.name + " starts across " + Door.label;
         }},
        {35,
         [](FRBLLocationPlan& Plan)
         {
             Plan.setups[3].waves = 3;
             return P(4, "Final Stand") + ": 3 waves (want 4-6)";
         }},
        {36,
         [](FRBLLocationPlan& Plan)
         {
             for (FRBLPlanEntrance& Door : Plan.entrances)
             {
                 // Only the doors behind in the last setup are turned round, so front and both
                 // sides are still served and the missing side is the one thing wrong with the
                 // doors.
                 if (Door.setup == 3 && Door.side == ERBLSide::Behind)
                 {
                     Door.side = ERBLSide::Front;
                 }
             }
             return P(4, "Final Stand") + ": the final stand needs doors in front, on both sides and behind";
         }},
        {37,
         [](FRBLLocationPlan& Plan)
         {
             for (FRBLPlanActor& Actor : Plan.setups[3].actors)
             {
                 // The entrance is tested before it is used as an index, because actors without a
                 // door have -1.
                 if (IsCast(Actor) && Actor.entrance >= 0 &&
                     (Plan.entrances[Actor.entrance].side == ERBLSide::Left ||
                      Plan.entrances[Actor.entrance].side == ERBLSide::Behind))
                 {
                     Actor.challenge = true;
                 }
             }
             // The sides nobody comes from are listed in one message, separated by a blank: left,
             // then behind. Challenge actors do not count as coming from a side.
             return P(4, "Final Stand") + ": nobody comes from left behind";
         }},
        {38,
         [](FRBLLocationPlan& Plan)
         {
             // The cast was generated for depth 1, where nobody has to come from above. Raising
             // the depth alone makes the same cast fall short.
             Plan.depth = 4;
             return P(4, "Final Stand") + ": nobody comes from above at this depth";
         }},
        {39,
         [](FRBLLocationPlan& Plan)
         {
             Plan.setups[2].noTable = false;
             return P(3, "Sword Fight") + ": the props table (and the run's guns) is at the mark of a fight";
         }},
        {40,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Blade = Find(Plan, 2, Role("starter"));
             Blade.weapon = ERBLWeapon::MP5;
             return P(3, "Sword Fight") + ": " + Blade.name + " is a gun";
         }},
        {41,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Fighter = Find(Plan, 2, Role("threat"));
             Fighter.weapon = ERBLWeapon::None;
             return P(3, "Sword Fight") + ": " + Fighter.name + " does not belong in this fight";
         }},
        {42,
         [](FRBLLocationPlan& Plan)
         {
             const FRBLPlanActor Fighter = Find(Plan, 2, Role("threat"));
             Plan.setups[2].actors.push_back(MakeProp(
                 "Gen_L1_S3_Crate_99", Mid(Plan.setups[2].mark, Fighter.at) + FVector(50, 0, 0), FVector(40, 40, 60)));
             return Fighter.name + ": cannot get to the lead (Gen_L_S3_Crate_99 is in the way)";
         }},
        {43,
         [](FRBLLocationPlan& Plan)
         {
             // Flagging one fighter leaves two in the count, so the generated fight has exactly
             // the three it needs.
             Find(Plan, 2, Role("threat")).challenge = true;
             return P(3, "Sword Fight") + ": 2 in the fight (want at least three: it is a sequence)";
         }},
        {44,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor Bat = Find(Plan, 2, Role("starter"));
             Bat.weapon = ERBLWeapon::Bat;
             // The suffix keeps the name unique, so the copy is a second blade and not just a
             // duplicate name.
             Bat.name += "b";
             Plan.setups[2].actors.push_back(Bat);
             return P(3, "Sword Fight") + ": 2 blades at the mark";
         }},
        {45,
         [](FRBLLocationPlan& Plan)
         {
             Plan.setups[0].solutions.resize(1);
             return P(1, "Empty Hands") + ": 1 planted answers (want at least two)";
         }},
        {46,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanSolution Empty;
             Empty.note = "Nothing";
             Plan.setups[0].solutions.push_back(Empty);
             return P(1, "Empty Hands") + ": an answer with no steps";
         }},
        {47,
         [](FRBLLocationPlan& Plan)
         {
             // The stated cost must fit the answer's steps; a cost of 0 does not fit this one.
             Plan.setups[0].solutions[1].cost = 0;
             return P(1, "Empty Hands") + ": an answer's cost is wrong";
         }},
        {48,
         [](FRBLLocationPlan& Plan)
         {
             const FRBLPlanActor& Runner = Find(Plan, 1, Role("challenge"));
             FRBLPlanSolution Cut = Answer("Cut the challenger", ERBLEditVerb::Cut, Runner.name);
             // Set so that the cost agrees with the single cut and the challenge actor is what is
             // wrong with the answer.
             Cut.cost = 1;
             Plan.setups[1].solutions.push_back(Cut);
             return P(2, "Chargers") + ": answer depends on challenge actor " + Runner.name;
         }},
        {49,
         [](FRBLLocationPlan& Plan)
         {
             const FRBLPlanActor& Skip = Find(Plan, 1, Labeled("Skip"));
             FRBLPlanSolution Cut = Answer("Cut the skip", ERBLEditVerb::Cut, Skip.name);
             Cut.cost = 1;
             Plan.setups[1].solutions.push_back(Cut);
             return P(2, "Chargers") + ": " + Skip.name + " cannot be cut";
         }},
        {50,
         [](FRBLLocationPlan& Plan)
         {
             const FRBLPlanActor& Charger = Find(Plan, 1, CastWithDoor());
             FRBLPlanSolution Restore = Answer("Restore him", ERBLEditVerb::Restore, Charger.name);
             Restore.cost = 1;
             Plan.setups[1].solutions.push_back(Restore);
             return P(2, "Chargers") + ": " + Charger.name + " cannot be restored";
         }},
        {51,
         [](FRBLLocationPlan& Plan)
         {
             const FRBLPlanActor& Bench = Find(Plan, 1, Role("answer"));
             FRBLPlanSolution Move =
                 Answer("Move the bench", ERBLEditVerb::Move, Bench.name, Plan.setups[1].mark + FVector(400, 0, 0));
             Move.cost = 1;
             Plan.setups[1].solutions.push_back(Move);
             return P(2, "Chargers") + ": " + Bench.name + " cannot be moved";
         }},
        {52,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanSetup& Setup = Plan.setups[1];
             // Copied, because the crate added two lines further down may move the actors while
             // the barrel's name is still needed.
             const FRBLPlanActor Barrel = Find(Plan, 1, Labeled("Exploding Barrel"));
             const FVector To = Setup.mark + FVector(600, 200, 0);
             Setup.actors.push_back(MakeProp("Gen_L1_S2_Crate_77", Mid(Setup.mark, To), FVector(40, 40, 130)));
             Setup.solutions.push_back(Answer("Barrel out of sight", ERBLEditVerb::Move, Barrel.name, To));
             return P(2, "Chargers") + ": " + Barrel.name +
                    " is sent where the mark cannot see it (behind Gen_L1_S2_Crate_77)";
         }},
        {53,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanSetup& Setup = Plan.setups[1];
             const FRBLPlanActor& Barrel = Find(Plan, 1, Labeled("Exploding Barrel"));
             // The target is 10 cm beyond the far edge of the room.
             Setup.solutions.push_back(Answer("Barrel outside", ERBLEditVerb::Move, Barrel.name,
                                              FVector(Setup.mark.X + 300, Setup.boundsMax.Y + 10, 0)));
             return P(2, "Chargers") + ": " + Barrel.name + " is sent outside the room";
         }},
        {54,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanSetup& Setup = Plan.setups[1];
             const FRBLPlanActor& Barrel = Find(Plan, 1, Labeled("Exploding Barrel"));
             Setup.solutions.push_back(
                 Answer("Barrel on the mark", ERBLEditVerb::Move, Barrel.name, Setup.mark + FVector(80, 0, 0)));
             return P(2, "Chargers") + ": " + Barrel.name + " is sent on to the mark";
         }},
        {55,
         [](FRBLLocationPlan& Plan)
         {
             const FRBLPlanActor& Barrel = Find(Plan, 1, Labeled("Exploding Barrel"));
             // The spot and the entrance are given as for a proper block, 75 cm inside the first
             // door, so what fails is the barrel itself.
             Plan.setups[1].solutions.push_back(Answer("Barrel in the door", ERBLEditVerb::Block, Barrel.name,
                                                       RBLEntrancePoint(Plan.entrances[0], 75), 0));
             return P(2, "Chargers") + ": " + Barrel.name + " cannot block a door";
         }},
        {56,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanActor& Skip = Find(Plan, 1, Labeled("Skip"));
             // No new answer is added: the generated setup already has one that blocks a door with
             // the skip, and shrinking the skip spoils it.
             Skip.size = FVector(90, 90, 170);
             return P(2, "Chargers") + ": " + Skip.name + " is too small to block a door";
         }},
        {57,
         [](FRBLLocationPlan& Plan)
         {
             for (FRBLPlanSolution& Answer : Plan.setups[1].solutions)
             {
                 if (Answer.steps[0].verb == ERBLEditVerb::Block)
                 {
                     // Moves the spot 130 cm sideways, off the threshold but without naming
                     // another door. The loop indexes the first step directly, which relies on
                     // generated answers having at least one.
                     Answer.steps[0].to.X -= 130;
                 }
             }
             return P(2, "Chargers") + ": block spot is not on the threshold";
         }},
        {58,
         [](FRBLLocationPlan& Plan)
         {
             for (FRBLPlanSolution& Answer : Plan.setups[1].solutions)
             {
                 if (Answer.steps[0].verb == ERBLEditVerb::Block)
                 {
                     Answer.steps[0].entrance = 2;
                 }
             }
             return P(2, "Chargers") + ": blocks a door that is not in the setup";
         }},
        {59,
         [](FRBLLocationPlan& Plan)
         {
             // Filled in by the loop with the actor of the blocking answer. Were there no such
             // answer, the name would stay empty and the message would not be found.
             std::string Name;
             for (FRBLPlanSolution& Answer : Plan.setups[1].solutions)
             {
                 if (Answer.steps[0].verb == ERBLEditVerb::Block)
                 {
                     Answer.steps[0].to.Y = Plan.setups[1].boundsMin.Y - 1;
                     Name = Answer.steps[0].actor;
                 }
             }
             return P(2, "Chargers") + ": " + Name + " is sent outside the room";
         }},
        {60,
         [](FRBLLocationPlan& Plan)
         {
             Plan.setups[1].solutions.push_back(Answer("Nobody", ERBLEditVerb::Cut, "Gen_L1_S2_Nobody_01"));
             return P(2, "Chargers") + ": answer names Gen_L1_S2_Nobody_01, who is not in the setup";
         }},
        {61,
         [](FRBLLocationPlan& Plan)
         {
             FRBLPlanSolution Copy = Plan.setups[1].solutions[0];
             Copy.note = "Again";
             // Another note and another spelling of the actor do not make another answer. What
             // counts is the steps, with names compared without regard to case.
             Copy.steps[0].actor = FStringUtil::ToLower(Copy.steps[0].actor);
             Plan.setups[1].solutions.push_back(Copy);
             return P(2, "Chargers") + ": two answers are the same";
         }},
        {62,
         [](FRBLLocationPlan& Plan)
         {
             // The cheapest answer needs no edit at all, so a declared minimum of 1 is too high.
             Plan.setups[0].minEdits = 1;
             return P(1, "Empty Hands") + ": cheapest answer costs 0, declared minimum 1";
         }},
        {63,
         [](FRBLLocationPlan& Plan)
         {
             Plan.setups[0].minEdits = -1;
             return P(1, "Empty Hands") + ": minimum edits out of range";
         }},
        {64,
         [](FRBLLocationPlan& Plan)
         {
             // The minimum is 0, so another answer may cost 1 at most. Raising the second answer
             // to 2 leaves none within reach.
             Plan.setups[0].solutions[1].cost = 2;
             return P(1, "Empty Hands") + ": no alternative within one edit of the minimum";
         }},
    };
    return Cases;
}

// Drops the validator's return value and gives back the messages, for tests that look for a
// certain message or for its absence.
std::vector<std::string> Validate(const FRBLLocationPlan& Plan)
{
    std::vector<std::string> Errors;
    RBLValidatePlan(Plan, Errors);
    return Errors;
}

// The whole message must match, not a part of it, so a changed number or word in the validator's
// text fails the test.
bool Has(const std::vector<std::string>& Errors, const std::string& Message)
{
    return std::find(Errors.begin(), Errors.end(), Message) != Errors.end();
}

std::string Joined(const std::vector<std::string>& Errors)
{
    return FStringUtil::Join(Errors, "\n");
}
} // namespace

TEST(PlanValidator, TheBasePlanPasses)
{
    const FRBLLocationPlan& Plan = BasePlan();
    // The other tests address setups by number and spell the gag's name in the expected message,
    // so this order is what they rest on. ASSERT stops the test here, before a shorter list could
    // be indexed out of range.
    ASSERT_EQ(Plan.setups.size(), 4u);
    EXPECT_EQ(Plan.setups[0].gag, ERBLGag::EmptyHands);
    EXPECT_EQ(Plan.setups[1].gag, ERBLGag::Chargers);
    EXPECT_EQ(Plan.setups[2].gag, ERBLGag::SwordFight);
    EXPECT_EQ(Plan.setups[3].gag, ERBLGag::FinalStand);
    const std::vector<std::string> Errors = Validate(Plan);
    EXPECT_TRUE(Errors.empty()) << Joined(Errors);
}

TEST(PlanValidator, OneBrokenPlanPerRule)
{
    std::vector<int> Covered;
    for (const FRuleCase& C : RuleCases())
    {
        FRBLLocationPlan Plan = BasePlan();
        // The change must run before the validator, and its message is built from the changed
        // plan.
        const std::string Message = C.Break(Plan);
        std::vector<std::string> Errors;
        EXPECT_FALSE(RBLValidatePlan(Plan, Errors)) << "rule " << C.Rule;
        EXPECT_TRUE(Has(Errors, Message)) << "rule " << C.Rule << " wants \"" << Message << "\", got:\n"
                                          << Joined(Errors);
        Covered.push_back(C.Rule);
    }
    // A rule without a case fails here. When a rule is added, this bound has to grow along with
    // the table.
    for (int Rule = 1; Rule <= 64; ++Rule)
    {
        EXPECT_NE(std::find(Covered.begin(), Covered.end(), Rule), Covered.end()) << "rule " << Rule << " untested";
    }
}

TEST(PlanValidator, SetupCountCountsTheFinalStand)
{
    FRBLLocationPlan Five = BasePlan();
    // A second Chargers setup is put in before the final stand, which stays last. Inserting a copy
    // of the vector's own element is allowed by the standard library.
    Five.setups.insert(Five.setups.begin() + 1, Five.setups[1]);
    for (std::size_t I = 0; I < Five.setups.size(); ++I)
    {
        // Renumbered so that no setup is reported for a wrong index. The doubled names still give
        // errors, which is why the loop below looks only for the text of the count rule.
        Five.setups[I].index = static_cast<int>(I);
    }
    for (const std::string& Error : Validate(Five))
    {
        EXPECT_EQ(Error.find("setups (want"), std::string::npos) << Error;
    }
    FRBLLocationPlan Six = Five;
    Six.setups.insert(Six.setups.begin() + 1, Six.setups[1]);
    EXPECT_TRUE(Has(Validate(Six), "6 setups (want 3-4 and a final stand)"));
}

TEST(PlanValidator, CastCapsGrowWithTheRunLevel)
{
    FRBLLocationPlan Plan = BasePlan();
    // At this level the cap of the location is 77 and that of the setup 25, against 60 and 20 in
    // the base plan.
    Plan.runLevel = 6;
    const FRBLPlanActor Guard = Find(Plan, 3, Role("guard"));
    // Stops at 78, one above the cap; the second half of the test fills up to 77 and must not be
    // reported.
    while (RBLPlanCastCount(Plan) < 78)
    {
        Plan.setups[3].actors.push_back(Guard);
    }
    const std::vector<std::string> Errors = Validate(Plan);
    EXPECT_TRUE(Has(Errors, "78 enemies in the location (cap 77)")) << Joined(Errors);
    const int InSetup = RBLSetupCastCount(Plan.setups[3], true);
    EXPECT_TRUE(Has(Errors, P(4, "Final Stand") + FStringUtil::Printf(": %d enemies (cap 25)", InSetup)));

    FRBLLocationPlan Fits = BasePlan();
    Fits.runLevel = 6;
    while (RBLPlanCastCount(Fits) < 77)
    {
        Fits.setups[3].actors.push_back(Guard);
    }
    for (const std::string& Error : Validate(Fits))
    {
        EXPECT_EQ(Error.find("in the location"), std::string::npos);
    }
}

TEST(PlanValidator, ThugAndBossDistances)
{
    FRBLLocationPlan Plan = BasePlan();
    FRBLPlanActor& Thug = Find(Plan, 0, Labeled("Thug"));
    // Exactly at the limit of 170. The loop below looks for his name, so a complaint of another
    // kind about him would fail the test too.
    Thug.at = Plan.setups[0].mark + FVector(0, -170, 0);
    for (const std::string& Error : Validate(Plan))
    {
        EXPECT_EQ(Error.find(Thug.name), std::string::npos) << Error;
    }

    FRBLLocationPlan Boss = BasePlan();
    FRBLPlanActor& Goon = Find(Boss, 0, ThreatGoon());
    Goon.near = true;
    Goon.boss = true;
    // The distance is the root of 150 * 150 + 100 * 100 = 32500, about 180.28, shown as 180. That
    // is too close for a boss even with near set.
    Goon.at = Boss.setups[0].mark + FVector(150, 100, 0);
    EXPECT_TRUE(Has(Validate(Boss), Goon.name + ": only 180 cm from the mark"));
}

TEST(PlanValidator, ManOnAPlatform)
{
    FRBLLocationPlan Plan = BasePlan();
    FRBLPlanSetup& Setup = Plan.setups[1];
    FRBLPlanActor& Charger = Find(Plan, 1, CastWithDoor());
    Charger.at.Z = 300;
    // Only a piece reaching 400 cm hides him from the mark's floor line.
    const FVector Between = Mid(Setup.mark, Charger.at);
    // Centred at 195 and 390 cm tall, the wall reaches from the floor to 390, which is just short
    // of the height needed to hide him.
    Plan.shell.push_back(MakePiece("Gen_L1_S2_Wall_77", Between + FVector(0, 0, 195), FVector(20, 20, 390)));
    std::vector<std::string> Errors = Validate(Plan);
    EXPECT_FALSE(Has(Errors, Charger.name + ": the mark cannot see him (behind a wall)"));
    // The gap before "is" is expected. The lane fails because he stands at 300 and the door does
    // not, and RBLClearLane names no blocker in that case.
    EXPECT_TRUE(Has(Errors, Charger.name + ": no clear lane from " + Plan.entrances[Charger.entrance].label +
                                " ( is in the way)"))
        << Joined(Errors);
    // Height and centre must change together: 420 tall around 210 still starts at the floor and
    // now reaches 420.
    Plan.shell.back().size.Z = 420;
    Plan.shell.back().at.Z = 210;
    Errors = Validate(Plan);
    EXPECT_TRUE(Has(Errors, Charger.name + ": the mark cannot see him (behind a wall)")) << Joined(Errors);
}

TEST(PlanValidator, AnswersThatDifferOnlyInCaseAreTheSame)
{
    FRBLLocationPlan Plan = BasePlan();
    // The note stays the same here, unlike in rule 61, so the actor's name in upper case is the
    // sole difference between the two answers.
    FRBLPlanSolution Copy = Plan.setups[3].solutions[0];
    Copy.steps[0].actor = FStringUtil::ToUpper(Copy.steps[0].actor);
    Plan.setups[3].solutions.push_back(Copy);
    EXPECT_TRUE(Has(Validate(Plan), P(4, "Final Stand") + ": two answers are the same"));
}

TEST(PlanValidator, NoAnswersGivesOnlyTheCountRule)
{
    FRBLLocationPlan Plan = BasePlan();
    Plan.setups[1].solutions.clear();
    // 9 would be a false minimum if there were answers to compare it with. Without any, the rules
    // on the minimum and on alternatives must stay silent, so that one cause does not give several
    // messages.
    Plan.setups[1].minEdits = 9;
    const std::vector<std::string> Errors = Validate(Plan);
    EXPECT_TRUE(Has(Errors, P(2, "Chargers") + ": 0 planted answers (want at least two)"));
    for (const std::string& Error : Errors)
    {
        EXPECT_EQ(Error.find("minimum"), std::string::npos) << Error;
        EXPECT_EQ(Error.find("alternative"), std::string::npos) << Error;
    }
}

TEST(PlanValidator, KeepsTheCallersListAndAnswersForThisCallOnly)
{
    std::vector<std::string> Errors = {"earlier"};
    // The result speaks of this call alone: it is true although the list is not empty, because
    // nothing was added to it.
    EXPECT_TRUE(RBLValidatePlan(BasePlan(), Errors));
    EXPECT_EQ(Errors, std::vector<std::string>{"earlier"});
    FRBLLocationPlan Broken = BasePlan();
    Broken.depth = 9;
    EXPECT_FALSE(RBLValidatePlan(Broken, Errors));
    EXPECT_EQ(Errors.front(), "earlier");
    // New messages go behind the caller's own, so the first one of this call is at index 1.
    EXPECT_EQ(Errors[1], "depth out of range");
}

TEST(PlanValidator, ClearLaneAndStandingIn)
{
    FRBLLocationPlan Plan;
    // The wall covers X 490 to 510, Y -200 to 200 and Z 0 to 200. The numbers in the checks below
    // are measured from these faces.
    Plan.shell.push_back(MakePiece("Gen_L1_S1_Wall_01", FVector(500, 0, 100), FVector(20, 400, 200)));
    FRBLPlanSetup& Setup = Plan.setups.emplace_back();
    std::string Blocker;
    EXPECT_FALSE(RBLClearLane(Plan, Setup, FVector(0, 0, 0), FVector(1000, 0, 0), Blocker));
    EXPECT_EQ(Blocker, "Gen_L1_S1_Wall_01");
    // Grown by 38: a lane 237 cm off the wall's centre line still touches it, 239 does not.
    EXPECT_FALSE(RBLClearLane(Plan, Setup, FVector(0, 237, 0), FVector(1000, 237, 0), Blocker));
    EXPECT_TRUE(RBLClearLane(Plan, Setup, FVector(0, 239, 0), FVector(1000, 239, 0), Blocker));
    EXPECT_TRUE(Blocker.empty());
    // Either end up high: clear exactly when the heights match within 5.
    EXPECT_TRUE(RBLClearLane(Plan, Setup, FVector(0, 0, 300), FVector(1000, 0, 304), Blocker));
    EXPECT_FALSE(RBLClearLane(Plan, Setup, FVector(0, 0, 300), FVector(1000, 0, 0), Blocker));
    EXPECT_TRUE(Blocker.empty());
    // A prop that starts cut is no obstacle.
    FRBLPlanActor Crate = MakeProp("Gen_L1_S1_Crate_01", FVector(200, -300, 0), FVector(60, 60, 80));
    Setup.actors.push_back(Crate);
    // This lane runs at Y -300, beyond the 238 cm to which the grown wall reaches, so the crate is
    // the one thing that can block it.
    EXPECT_FALSE(RBLClearLane(Plan, Setup, FVector(0, -300, 0), FVector(400, -300, 0), Blocker));
    EXPECT_EQ(Blocker, "Gen_L1_S1_Crate_01");
    Setup.actors.back().startsCut = true;
    EXPECT_TRUE(RBLClearLane(Plan, Setup, FVector(0, -300, 0), FVector(400, -300, 0), Blocker));

    FRBLPlanActor Man;
    Man.type = ERBLPlanActorType::Cast;
    Man.at = FVector(500, 223, 0); // 23 cm off the wall's face: inside a 24 cm body
    std::string What;
    EXPECT_TRUE(RBLStandingIn(Plan, Setup, Man, What));
    EXPECT_EQ(What, "Gen_L1_S1_Wall_01 (Rack_Tall)");
    // 25 cm off the face, just more than the 24 cm of his body.
    Man.at.Y = 225;
    EXPECT_FALSE(RBLStandingIn(Plan, Setup, Man, What));
    // 179 plus the allowance of 22 gives 201, which is 1 cm above the wall's top at 200. He can
    // then stand over the very middle of the wall without standing in it.
    Man.at.Z = 201 - 22; // his feet above the wall's top
    Man.at.Y = 0;
    EXPECT_FALSE(RBLStandingIn(Plan, Setup, Man, What));
    // A skip counts 75 cm wider than it is.
    FRBLPlanActor Skip = MakeProp("Gen_L1_S1_Skip_01", FVector(1000, 0, 0), FVector(260, 150, 170));
    // The slot is what makes it a skip. In the margin cases further down, a prop named Crate with
    // this slot is grown in the same way.
    Skip.slot = "cover_skip";
    Setup.actors.push_back(Skip);
    // The skip ends 130 cm from its centre and counts up to 205. At 225 he is 20 cm from that
    // edge, within his 24 cm. Setting the whole vector also brings him back to the floor from the
    // check before.
    Man.at = FVector(1000 + 130 + 75 + 20, 0, 0);
    EXPECT_TRUE(RBLStandingIn(Plan, Setup, Man, What));
    EXPECT_EQ(What, "Gen_L1_S1_Skip_01 (cover_skip)");
}

namespace
{
// The floor unit normal of the segment from A to B, and the factor by which an axis-aligned square
// reaches across a line of that direction (|ux| + |uy|): a line passes within a square of half
// size h exactly when its distance from the centre is at most h times the factor.
void FloorNormal(const FVector& A, const FVector& B, FVector& OutNormal, double& OutReach)
{
    const FVector U = FVector(B.X - A.X, B.Y - A.Y, 0.0).GetSafeNormal();
    // The direction turned by a quarter, so moving along it changes the distance from the line and
    // nothing else.
    OutNormal = FVector(-U.Y, U.X, 0.0);
    // Along an axis the factor is 1, on a diagonal about 1.41, because a square reaches furthest
    // towards its corners. Without it the half centimetre margins would hold for lanes along an
    // axis only.
    OutReach = std::abs(U.X) + std::abs(U.Y);
}

// Rule 18: a man the sight line must reach, and a tall piece 40 x 40 wide beside the line whose
// footprint, less the 2 cm the rule shrinks every box by, reaches Overlap cm across it.
std::string SightBesidePiece(FRBLLocationPlan& Plan, int Setup, const FRBLPlanActor& Man, double Overlap)
{
    const FVector Eye = Plan.setups[Setup].mark + FVector(0, 0, 165);
    const FVector Head = Man.at + FVector(0, 0, 130);
    FVector Normal;
    double Reach = 0.0;
    FloorNormal(Eye, Head, Normal, Reach);
    // 18 is half of 40 less the 2 cm. With an Overlap of 0.5 the centre is 17.5 times the factor
    // away and the piece just touches the line; with -0.5 it is 18.5 times and just misses.
    const FVector Middle = (Eye + Head) * 0.5 + Normal * ((18.0 - Overlap) * Reach);
    Plan.shell.push_back(
        MakePiece(FStringUtil::Printf("Gen_L1_S%d_Facade_77", Setup + 1), Middle, FVector(40, 40, 1000)));
    return Man.name + ": the mark cannot see him up there (behind the building's wall)";
}

// Rule 33: a block 20 x 20 wide beside the mark's line to the first door, its footprint grown by
// the rule's 10 cm reaching Overlap cm across the line; Bottom and Height in cm.
std::string BlockBesideTheDoorLine(FRBLLocationPlan& Plan, double Overlap, double Bottom = 0.0, double Height = 200.0)
{
    const FRBLPlanEntrance& Door = Plan.entrances[0];
    const FVector Mark = Plan.setups[1].mark;
    const FVector Inside = RBLEntrancePoint(Door, 30);
    FVector Normal;
    double Reach = 0.0;
    FloorNormal(Mark, Inside, Normal, Reach);
    // 20 is half of the block's 20 cm plus the 10 cm it is grown by. An Overlap of 0.5 puts it at
    // 19.5 times the factor, just across the line.
    const FVector At = Mid(Mark, Inside) + Normal * ((20.0 - Overlap) * Reach);
    Plan.shell.push_back(
        MakePiece("Gen_L1_S2_Block_77", FVector(At.X, At.Y, Bottom + Height / 2), FVector(20, 20, Height)));
    return P(2, "Chargers") + ": the mark cannot see " + Door.label + " (behind a block)";
}

// Rule 34: a prop left of the first door's doorway box (margin 25), its footprint reaching Overlap
// cm into it.
std::string PropAcrossTheDoor(FRBLLocationPlan& Plan, double Overlap, const FVector& Size = FVector(100, 40, 70),
                              const char* Slot = "Crate_Block", double Z = 0.0)
{
    const FRBLPlanEntrance& Door = Plan.entrances[0];
    const FRBLFloorBox Doorway = RBLEntranceDoorwayBox(Door, 25.0f);
    FRBLPlanActor Prop = MakeProp("Gen_L1_S2_Crate_77", FVector(0, 0, Z), Size);
    Prop.slot = Slot;
    // Sets the prop's right edge Overlap cm past the left edge of the doorway. With the usual 100
    // cm and an Overlap of 0.5 the centre is 49.5 cm left of that edge. A negative Overlap leaves
    // a gap instead.
    Prop.at.X = Doorway.MinX + Overlap - Size.X / 2;
    Prop.at.Y = (Doorway.MinY + Doorway.MaxY) / 2;
    Plan.setups[1].actors.push_back(Prop);
    return P(2, "Chargers") + ": " + Prop.name + " starts across " + Door.label;
}
} // namespace

// Just inside and just outside the margins of the sight and doorway rules.
TEST(PlanValidator, MarginsOfTheSightAndDoorRules)
{
    struct FCase
    {
        const char* What;
        std::function<std::string(FRBLLocationPlan&)> Change;
        // Whether the message must be there. False does not mean that the plan passes, as the
        // change may break other rules.
        bool bBroken;
    };
    const auto PerchBeside = [](double Overlap)
    {
        // The number is captured by value, because the inner lambda is kept in the table and runs
        // after the outer one has returned.
        return [Overlap](FRBLLocationPlan& Plan)
        { return SightBesidePiece(Plan, 1, Find(Plan, 1, Role("perch")), Overlap); };
    };
    const auto GoonAt = [](double Z)
    {
        return [Z](FRBLLocationPlan& Plan)
        {
            FRBLPlanActor& Goon = Find(Plan, 0, ThreatGoon());
            Goon.at.Z = Z;
            // With a full 10 cm across the line the piece surely hides him, so the outcome depends
            // on his height alone: rule 18 starts above 100 cm.
            return SightBesidePiece(Plan, 0, Goon, 10.0);
        };
    };
    const auto BystanderOff = [](double Off)
    {
        return [Off](FRBLLocationPlan& Plan)
        {
            // A copy, as the bystander is added to the same list and the goon's name goes into the
            // message afterwards.
            const FRBLPlanActor Goon = Find(Plan, 0, ThreatGoon());
            FVector Normal;
            double Reach = 0.0;
            FloorNormal(Plan.setups[0].mark, Goon.at, Normal, Reach);
            FRBLPlanActor Bystander = Goon;
            Bystander.name = "Gen_L1_S1_Bystander_77";
            Bystander.civilian = true;
            Bystander.role = "crowd";
            // Moved straight off the line from its middle, so Off is the exact distance to the
            // line of fire. The two cases lie on either side of 45 cm.
            Bystander.at = Mid(Plan.setups[0].mark, Goon.at) + Normal * Off;
            Plan.setups[0].actors.push_back(Bystander);
            return P(1, "Empty Hands") + ": " + Bystander.name +
                   " (a bystander in the crowd) stands in the line of fire to " + Goon.name;
        };
    };
    // Most limits come as a pair, one case on each side. For rule 33 the block counts from 0 to
    // 200 cm and from 100 to 300, but not from 0 to 189 or from 101 to 301. For rule 34 the
    // default prop, 100 cm long and 70 tall, counts, while 99 long, 69 tall or raised to 100 cm
    // does not. A skip 74.5 cm short of the doorway is grown by 75 and ends 0.5 cm inside it.
    const FCase Cases[] = {
        {"rule 18: a piece reaching 0.5 cm across the line, after its 2 cm", PerchBeside(0.5), true},
        {"rule 18: a piece 0.5 cm short of the line, after its 2 cm", PerchBeside(-0.5), false},
        {"rule 18: a man at 100 cm counts as on the ground", GoonAt(100.0), false},
        {"rule 18: a man at 101 cm is up there", GoonAt(101.0), true},
        {"rule 32: a bystander 44.5 cm off the line", BystanderOff(44.5), true},
        {"rule 32: a bystander 45.5 cm off the line", BystanderOff(45.5), false},
        {"rule 33: a block whose grown footprint reaches 0.5 cm across",
         [](FRBLLocationPlan& Plan) { return BlockBesideTheDoorLine(Plan, 0.5); }, true},
        {"rule 33: a block 0.5 cm short of the line",
         [](FRBLLocationPlan& Plan) { return BlockBesideTheDoorLine(Plan, -0.5); }, false},
        {"rule 33: a block 189 cm tall", [](FRBLLocationPlan& Plan) { return BlockBesideTheDoorLine(Plan, 5, 0, 189); },
         false},
        {"rule 33: a block from 101 cm up",
         [](FRBLLocationPlan& Plan) { return BlockBesideTheDoorLine(Plan, 5, 101, 200); }, false},
        {"rule 33: a block from 100 cm up",
         [](FRBLLocationPlan& Plan) { return BlockBesideTheDoorLine(Plan, 5, 100, 200); }, true},
        {"rule 34: a prop 0.5 cm into the doorway", [](FRBLLocationPlan& Plan) { return PropAcrossTheDoor(Plan, 0.5); },
         true},
        {"rule 34: a prop 0.5 cm short of the doorway",
         [](FRBLLocationPlan& Plan) { return PropAcrossTheDoor(Plan, -0.5); }, false},
        {"rule 34: a prop 69 cm tall",
         [](FRBLLocationPlan& Plan) { return PropAcrossTheDoor(Plan, 5, FVector(100, 40, 69)); }, false},
        {"rule 34: a prop 99 cm long",
         [](FRBLLocationPlan& Plan) { return PropAcrossTheDoor(Plan, 5, FVector(99, 99, 70)); }, false},
        {"rule 34: a prop standing at 100 cm",
         [](FRBLLocationPlan& Plan) { return PropAcrossTheDoor(Plan, 5, FVector(100, 40, 70), "Crate_Block", 100); },
         false},
        {"rule 34: a skip 74.5 cm short, grown by 75",
         [](FRBLLocationPlan& Plan) { return PropAcrossTheDoor(Plan, -74.5, FVector(100, 40, 70), "cover_skip"); },
         true},
        {"rule 34: a skip 75.5 cm short",
         [](FRBLLocationPlan& Plan) { return PropAcrossTheDoor(Plan, -75.5, FVector(100, 40, 70), "Cover_Skip"); },
         false},
    };
    for (const FCase& Case : Cases)
    {
        FRBLLocationPlan Plan = BasePlan();
        const std::string Message = Case.Change(Plan);
        const std::vector<std::string> Errors = Validate(Plan);
        // Compares both ways, so a message that appears where it should not fails just like one
        // that is missing.
        EXPECT_EQ(Has(Errors, Message), Case.bBroken) << Case.What << "\n" << Joined(Errors);
    }
}
