/*
 * Checks one setup of a location plan against the rules and writes sentences for what it breaks.
 * The functions read the plan without changing it; findings go through Fail, which puts the
 * setup's prefix in front, or Note, which does not. CheckSetupActors gathers the sides men come
 * from and CheckDoors the sides that have doors, so both have to run before CheckFinalStand, which
 * takes the two sets. The set of names is handed in by the caller, so that duplicates are found
 * across setups. Distances are in centimetres.
 */
#include "Locations/RBLPlanValidatorRules.h"

#include "Locations/RBLPlacement.h"
#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLRunRules.h"

#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace RBLPlanRules
{
void CheckSetupFrame(const FSetupCheck& C)
{
    const FRBLLocationPlan& Plan = C.Plan;
    const FRBLPlanSetup& Setup = C.Setup;
    const std::int32_t K = C.Index;
    const FVector& Mark = Setup.mark;
    const std::int32_t SetupCount = static_cast<std::int32_t>(Plan.setups.size());
    if (Setup.index != K)
    {
        C.Fail(": wrong index");
    }
    // Comparing the two booleans catches a last setup without the flag as well as an earlier one
    // with it. With three setups, only the one at index 2 may be a final stand.
    if (Setup.finalStand != (K == SetupCount - 1))
    {
        C.Fail(": the final stand must be last, and only last");
    }
    if (Setup.film < 30)
    {
        C.Fail(": less than 30 s of film");
    }
    // Bounds from 0 to 800 allow a mark between 100 and 700, both ends excluded, so a room 200 cm
    // wide or less cannot pass. As the whole condition is negated, a NaN coordinate, which fails
    // each comparison, is reported too.
    if (!(Mark.X > Setup.boundsMin.X + 100.0 && Mark.X < Setup.boundsMax.X - 100.0 &&
          Mark.Y > Setup.boundsMin.Y + 100.0 && Mark.Y < Setup.boundsMax.Y - 100.0))
    {
        C.Fail(": the mark is not inside the room");
    }
    const std::int32_t SetupCap = 20 + RBLRunLevelExtraCast(Plan.runLevel, true);
    const std::int32_t CastAll = RBLSetupCastCount(Setup, true);
    if (CastAll > SetupCap)
    {
        C.Fail(FStringUtil::Printf(": %d enemies (cap %d)", CastAll, SetupCap));
    }
    if (RBLSetupCastCount(Setup, false) < 2)
    {
        C.Fail(": fewer than two enemies");
    }
    // The pool belongs to the whole plan, so the setup with the largest cast decides its size: 12
    // men need at least 36 projectiles.
    if (Plan.projectilePool < 3 * CastAll)
    {
        C.Fail(": projectile pool too small for the cast");
    }
}

namespace
{
// One actor's name, place in its room and, for a man up high, whether the mark can see him.
void CheckActorPlace(const FSetupCheck& C, const FRBLPlanActor& Actor, const std::string& StablePrefix,
                     std::set<std::string>& Names)
{
    const FRBLPlanSetup& Setup = C.Setup;
    const FVector& Mark = Setup.mark;
    const bool bRoom = Setup.shape == ERBLSetShape::Room;
    // One call both tests and records the name: insert says whether the lower-case form was new,
    // so names that differ only in case clash.
    if (!Names.insert(FStringUtil::ToLower(Actor.name)).second)
    {
        C.Note("duplicate name " + Actor.name);
    }
    // The prefix counts from one: location 4 and setup index 1 give Gen_L5_S2_.
    if (!FStringUtil::StartsWith(Actor.name, StablePrefix, true))
    {
        C.Note(Actor.name + ": name is not stable");
    }

    const bool bInBounds = WithinXY(Actor.at, Setup.boundsMin, Setup.boundsMax, 1.0);
    const bool bInExtent = Actor.at.X >= Setup.extentMin.X && Actor.at.X <= Setup.extentMax.X &&
                           Actor.at.Y >= Setup.extentMin.Y && Actor.at.Y <= Setup.extentMax.Y &&
                           Actor.at.Z >= Setup.extentMin.Z && Actor.at.Z <= Setup.extentMax.Z;
    bool bInside = bInBounds;
    // When the shape is not Room, cast and cars may also use the extent, which unlike the bounds
    // is limited in height as well.
    if (!bRoom && (IsCast(Actor) || Actor.type == ERBLPlanActorType::Car) && bInExtent)
    {
        bInside = true;
    }
    const bool bFixedPane =
        Actor.type == ERBLPlanActorType::Prop && Actor.surface == SurfaceGlass && !Actor.cuttable && !Actor.movable;
    const bool bShutDoor = Actor.type == ERBLPlanActorType::Prop && FStringUtil::StartsWith(Actor.slot, "Shut_", true);
    // Fixed panes and Shut_ props may lie up to 80 cm past the bounds: with boundsMax.X at 800, X
    // = 870 passes and 890 does not.
    if ((bFixedPane || bShutDoor) && (WithinXY(Actor.at, Setup.boundsMin, Setup.boundsMax, 80.0) ||
                                      (!bRoom && WithinXY(Actor.at, Setup.extentMin, Setup.extentMax, 0.0))))
    {
        bInside = true;
    }

    // This line runs through the air, from 165 cm above the mark to 130 cm above the man's
    // position, and is for men out of bounds or more than 100 cm from height zero. The first piece
    // hit ends the search, so he gets one sentence at most.
    if (IsCast(Actor) && !Actor.civilian && !(bInBounds && Actor.at.Z >= -100.0 && Actor.at.Z <= 100.0))
    {
        const FVector Eye = Mark + FVector(0.0, 0.0, 165.0);
        const FVector Head = Actor.at + FVector(0.0, 0.0, 130.0);
        for (const FRBLPlanPiece* Piece : C.Pieces)
        {
            if (Piece->collide && RBLSegmentHitsPieceBox(Eye, Head, Piece->at, Piece->size, Piece->yaw, 2.0f))
            {
                C.Note(Actor.name + ": the mark cannot see him up there (behind " +
                       (FStringUtil::Contains(Piece->name, "Facade", true) ? "the building's wall"
                                                                           : "a piece of the set") +
                       ")");
                break;
            }
        }
    }
    if (!bInside)
    {
        C.Note(Actor.name + ": outside its room");
    }
}

// One cast member (the I-th actor): distance from the mark, seed, sight, room to stand, and the
// door and cue he comes in by. Adds the side of his door to UsedSides unless he is a challenge.
void CheckCastMember(const FSetupCheck& C, std::size_t I, std::set<ERBLSide>& UsedSides)
{
    const FRBLLocationPlan& Plan = C.Plan;
    const FRBLPlanSetup& Setup = C.Setup;
    const FVector& Mark = Setup.mark;
    const FRBLPlanActor& Actor = Setup.actors[I];
    const std::int32_t EntranceCount = static_cast<std::int32_t>(Plan.entrances.size());
    const double Distance = FVector::Dist2D(Actor.at, Mark);
    // A near man has to be 60 to 170 cm away; the others, and a boss even when marked near, need
    // at least 200 cm. A man at 185 cm therefore fails either way. Height is ignored, so standing
    // on a platform right above the mark does not help.
    if (Actor.near && !Actor.boss)
    {
        if (Distance < 60.0 || Distance > 170.0)
        {
            C.Note(FStringUtil::Printf("%s: the thug is %.0f cm from the mark", Actor.name.c_str(), Distance));
        }
    }
    else if (Distance < 200.0)
    {
        C.Note(FStringUtil::Printf("%s: only %.0f cm from the mark", Actor.name.c_str(), Distance));
    }
    if (Actor.seed == 0)
    {
        C.Note(Actor.name + ": no decision seed");
    }
    if (!Actor.civilian && !Actor.seated)
    {
        // What hides a man depends on his height. On the ground a prop must be 125 cm tall, so
        // cover of 100 cm leaves him in view; for a man at 300 cm it must be 400 cm.
        const double MinTop = Actor.at.Z > 100.0 ? Actor.at.Z + 100.0 : 125.0;
        const std::string Blocker = SightBlocker(C.Pieces, Setup, Mark, Actor.at, MinTop, 20.0f);
        if (!Blocker.empty())
        {
            const char* What = FStringUtil::Contains(Blocker, "Block", true)      ? "block"
                               : FStringUtil::Contains(Blocker, "Dressing", true) ? "piece of dressing"
                               : FStringUtil::Contains(Blocker, "Wall", true)     ? "wall"
                                                                                  : "prop";
            C.Note(Actor.name + ": the mark cannot see him (behind a " + What + ")");
        }
    }
    // Starting at I + 1 reports each pair once, under the earlier man. Men whose heights differ by
    // 100 cm or more may overlap on the floor, and seated people may sit closer than 70 cm.
    for (std::size_t J = I + 1; J < Setup.actors.size(); ++J)
    {
        const FRBLPlanActor& Other = Setup.actors[J];
        if (IsCast(Other) && !Actor.seated && !Other.seated && std::abs(Actor.at.Z - Other.at.Z) < 100.0 &&
            FVector::Dist2D(Actor.at, Other.at) < 70.0)
        {
            C.Note(Actor.name + " and " + Other.name + " stand on each other");
        }
    }
    // A negative entrance means he is there from the start: unless seated he needs free floor, and
    // he must have neither an enterAfter cue nor a boss phase.
    if (Actor.entrance < 0)
    {
        std::string What;
        if (!Actor.seated && StandingIn(C.Pieces, Setup, Actor, What))
        {
            C.Note(Actor.name + ": starts the scene standing in " + What);
        }
        if (Actor.enterAfter >= 0 || Actor.bossPhase > 0)
        {
            C.Note(Actor.name + ": has a cue but no door");
        }
    }
    else if (Actor.entrance >= EntranceCount || Plan.entrances[Actor.entrance].setup != C.Index)
    {
        // The range is compared before the lookup, so a number past the end is reported here and
        // not used as an index. A door of another setup gets the same sentence.
        C.Note(Actor.name + ": entrance is not in his setup");
        return;
    }
    else
    {
        const FRBLPlanEntrance& Door = Plan.entrances[Actor.entrance];
        if (Actor.enterAfter < 0 && Actor.bossPhase < 1)
        {
            C.Note(Actor.name + ": has a door but no cue");
        }
        std::string Blocker;
        // The lane is measured from a point 45 cm off the door to the place where he is to stand.
        // ClearLane fills in Blocker when it fails.
        if (!ClearLane(C.Pieces, Setup, RBLEntrancePoint(Door, 45.0), Actor.at, Blocker))
        {
            C.Note(Actor.name + ": no clear lane from " + Door.label + " (" + WithoutLowDigits(Blocker) +
                   " is in the way)");
        }
        // The limit on sides by depth is waived in the final stand, which asks for doors on all
        // four ground sides at any depth.
        if (!Actor.challenge && !Setup.finalStand && !RBLSideAllowedAtDepth(Door.side, Plan.depth))
        {
            C.Note(FStringUtil::Printf("%s: comes in from %s at depth %d", Actor.name.c_str(), RBLSideName(Door.side),
                                       Plan.depth));
        }
        // Leaving challenge actors out means that CheckFinalStand still misses a side from which
        // only they come.
        if (!Actor.challenge)
        {
            UsedSides.insert(Door.side);
        }
    }
}
} // namespace

std::set<ERBLSide> CheckSetupActors(const FSetupCheck& C, std::set<std::string>& Names)
{
    const FRBLPlanSetup& Setup = C.Setup;
    // The location's number comes from the file: any int32, so its successor in 64 bits.
    const std::string StablePrefix =
        FStringUtil::Printf("Gen_L%lld_S%d_", static_cast<long long>(C.Plan.location) + 1, C.Index + 1);
    std::set<ERBLSide> UsedSides;
    // The loop stops once the list is full. The sides returned may then be incomplete, but no
    // later sentence would be kept anyway.
    for (std::size_t I = 0; I < Setup.actors.size() && !C.Out.IsFull(); ++I)
    {
        const FRBLPlanActor& Actor = Setup.actors[I];
        CheckActorPlace(C, Actor, StablePrefix, Names);
        if (IsCast(Actor))
        {
            CheckCastMember(C, I, UsedSides);
        }
        else if ((Actor.type == ERBLPlanActorType::Prop || Actor.type == ERBLPlanActorType::Barrel) &&
                 !Actor.startsCut && Actor.at.Z < 250.0 &&
                 RBLFloorBoxDistance(Setup.mark, ActorFootprint(Actor)) < 50.0f)
        {
            // The gap is measured to the footprint, not to the centre: a piece 200 cm wide,
            // centred 140 cm away, leaves 40 cm and fails.
            C.Note(Actor.name + ": on top of the mark");
        }
    }
    return UsedSides;
}

void CheckCrowd(const FSetupCheck& C)
{
    const FRBLPlanSetup& Setup = C.Setup;
    const FVector& Mark = Setup.mark;
    for (const FRBLPlanActor& Bystander : Setup.actors)
    {
        if (!IsCast(Bystander) || !Bystander.civilian || !FStringUtil::EqualsIgnoreCase(Bystander.role, "crowd"))
        {
            continue;
        }
        const double Near = FVector::Dist2D(Bystander.at, Mark);
        for (const FRBLPlanActor& Man : Setup.actors)
        {
            // The man must be farther from the mark than the bystander, and the line to him must
            // pass within 45 cm of the bystander. With a man 600 cm straight ahead, a bystander
            // 300 cm ahead and 40 cm to the side is reported; at 50 cm to the side he is not. One
            // bystander can be reported for several men.
            if (IsCast(Man) && !Man.civilian && Man.at.Z <= 100.0 && FVector::Dist2D(Man.at, Mark) > Near &&
                RBLDistanceToSegment(Bystander.at, Mark, Man.at) < 45.0f)
            {
                C.Fail(": " + Bystander.name + " (a bystander in the crowd) stands in the line of fire to " + Man.name);
            }
        }
    }
}

std::set<ERBLSide> CheckDoors(const FSetupCheck& C)
{
    const FRBLLocationPlan& Plan = C.Plan;
    const FRBLPlanSetup& Setup = C.Setup;
    const std::int32_t K = C.Index;
    const FVector& Mark = Setup.mark;
    std::set<ERBLSide> DoorSides;
    for (const FRBLPlanEntrance& Door : Plan.entrances)
    {
        if (Door.setup != K)
        {
            continue;
        }
        // The side is recorded before high doors are skipped, so a door above 100 cm still counts
        // for CheckFinalStand though its sight and doorway are not tested.
        DoorSides.insert(Door.side);
        if (Door.at.Z > 100.0)
        {
            continue;
        }
        const FVector Inside = RBLEntrancePoint(Door, 30.0);
        for (const FRBLPlanPiece* Piece : C.Pieces)
        {
            // To hide a door, a piece must start no higher than 100 cm and reach at least 190 cm;
            // low cover and overhead pieces do not count. Growing the footprint by 10 cm makes a
            // line that just passes the piece count as blocked.
            if (Piece->collide && Piece->lane && PieceTop(*Piece) >= 190.0 && PieceBottom(*Piece) <= 100.0 &&
                RBLSegmentHitsBox(Mark, Inside, PieceFootprint(*Piece).Grown(10.0f)))
            {
                C.Fail(": the mark cannot see " + Door.label + " (behind " +
                       (FStringUtil::Contains(Piece->name, "Block", true) ? "a block" : "a piece of the set") + ")");
                break;
            }
        }
        const FRBLFloorBox Doorway = RBLEntranceDoorwayBox(Door, 25.0f);
        for (const FRBLPlanActor& Prop : Setup.actors)
        {
            // Small props may stand in a doorway: one of 110 x 110 x 110 cm is tested, one of 70 x
            // 70 x 110 is not, as both its floor sides are under 100.
            if (Prop.type != ERBLPlanActorType::Prop || Prop.startsCut || Prop.size.Z < 70.0 ||
                (Prop.size.X < 100.0 && Prop.size.Y < 100.0) || Prop.at.Z >= 100.0)
            {
                continue;
            }
            const FRBLFloorBox Footprint = IsSkip(Prop) ? ActorFootprint(Prop).Grown(75.0f) : ActorFootprint(Prop);
            if (Footprint.Overlaps(Doorway))
            {
                C.Fail(": " + Prop.name + " starts across " + Door.label);
            }
        }
    }
    return DoorSides;
}

// Does nothing for setups that are not the final stand. DoorSides says where doors are, UsedSides
// from which sides somebody comes; a door that nobody uses is only in the first.
void CheckFinalStand(const FSetupCheck& C, const std::set<ERBLSide>& DoorSides, const std::set<ERBLSide>& UsedSides)
{
    const FRBLLocationPlan& Plan = C.Plan;
    const FRBLPlanSetup& Setup = C.Setup;
    if (Setup.finalStand)
    {
        if (Setup.waves < 4 || Setup.waves > 6)
        {
            C.Fail(FStringUtil::Printf(": %d waves (want 4-6)", Setup.waves));
        }
        const ERBLSide Ground[4] = {ERBLSide::Front, ERBLSide::Left, ERBLSide::Right, ERBLSide::Behind};
        bool bAllDoors = true;
        for (const ERBLSide Side : Ground)
        {
            bAllDoors = bAllDoors && DoorSides.count(Side) != 0;
        }
        if (!bAllDoors)
        {
            C.Fail(": the final stand needs doors in front, on both sides and behind");
        }
        // With this gag the doors must also be used. Each missing side is added with a space
        // before it, so the sentence can read "nobody comes from left behind".
        if (Setup.gag == ERBLGag::FinalStand)
        {
            std::string Missing;
            for (const ERBLSide Side : Ground)
            {
                if (UsedSides.count(Side) == 0)
                {
                    Missing += std::string(" ") + RBLSideName(Side);
                }
            }
            if (!Missing.empty())
            {
                C.Fail(": nobody comes from" + Missing);
            }
            if (Plan.depth >= 4 && RBLGetThemeTemplate(Plan.theme)->platformKit[0] != '\0' &&
                UsedSides.count(ERBLSide::Above) == 0)
            {
                C.Fail(": nobody comes from above at this depth");
            }
        }
    }
}

void CheckFight(const FSetupCheck& C)
{
    const FRBLPlanSetup& Setup = C.Setup;
    const FVector& Mark = Setup.mark;
    if (IsFightGag(Setup.gag))
    {
        const bool bSword = Setup.gag == ERBLGag::SwordFight;
        if (!Setup.noTable)
        {
            C.Fail(": the props table (and the run's guns) is at the mark of a fight");
        }
        std::int32_t Fighters = 0;
        std::int32_t Blades = 0;
        for (const FRBLPlanActor& Actor : Setup.actors)
        {
            if (Actor.type == ERBLPlanActorType::Pickup)
            {
                if (IsGun(Actor.weapon))
                {
                    C.Fail(": " + Actor.name + " is a gun");
                }
                // A bat counts as a blade too. One that starts cut is not counted, so it cannot be
                // the single blade a sword fight needs, nor does it break the rule of none in a
                // fist fight.
                if ((Actor.weapon == ERBLWeapon::Katana || Actor.weapon == ERBLWeapon::Bat) && !Actor.startsCut)
                {
                    ++Blades;
                }
            }
            if (!IsCast(Actor))
            {
                continue;
            }
            // Challenge actors do not help to reach three fighters, yet the weapon and lane tests
            // below still apply to them.
            Fighters += Actor.challenge ? 0 : 1;
            const bool bArmed = bSword ? (Actor.weapon == ERBLWeapon::Katana || Actor.weapon == ERBLWeapon::Bat)
                                       : Actor.weapon == ERBLWeapon::None;
            if (!Actor.closeCombat || !bArmed)
            {
                C.Fail(": " + Actor.name + " does not belong in this fight");
            }
            FVector Dir(Actor.at.X - Mark.X, Actor.at.Y - Mark.Y, 0.0);
            const double Length = Dir.Size2D();
            // Dir has length 1, or is zero when he stands on the mark, which avoids dividing by
            // zero. The lane ends 100 cm short of the mark on his side: with the mark at (0, 0), a
            // man at (300, 400) has direction (0.6, 0.8) and must reach (60, 80).
            Dir = Length < 1e-4 ? FVector(0.0, 0.0, 0.0) : Dir / Length;
            std::string Blocker;
            if (!ClearLane(C.Pieces, Setup, Actor.at, FVector(Mark.X + 100.0 * Dir.X, Mark.Y + 100.0 * Dir.Y, Mark.Z),
                           Blocker))
            {
                C.Note(Actor.name + ": cannot get to the lead (" + WithoutLowDigits(Blocker) + " is in the way)");
            }
        }
        if (Fighters < 3)
        {
            C.Fail(FStringUtil::Printf(": %d in the fight (want at least three: it is a sequence)", Fighters));
        }
        if (Blades != (bSword ? 1 : 0))
        {
            C.Fail(FStringUtil::Printf(": %d blades at the mark", Blades));
        }
    }
}

void CheckAnswers(const FSetupCheck& C)
{
    const FRBLLocationPlan& Plan = C.Plan;
    const FRBLPlanSetup& Setup = C.Setup;
    const std::int32_t K = C.Index;
    const FVector& Mark = Setup.mark;
    const std::int32_t EntranceCount = static_cast<std::int32_t>(Plan.entrances.size());
    const std::int32_t AnswerCount = static_cast<std::int32_t>(Setup.solutions.size());
    if (AnswerCount < 2)
    {
        C.Fail(FStringUtil::Printf(": %d planted answers (want at least two)", AnswerCount));
    }
    std::set<std::string> Signatures;
    for (const FRBLPlanSolution& Answer : Setup.solutions)
    {
        if (Answer.steps.empty())
        {
            C.Fail(": an answer with no steps");
        }
        if (RBLAnswerCost(Setup, Answer) != Answer.cost)
        {
            C.Fail(": an answer's cost is wrong");
        }
        std::string Signature;
        for (const FRBLPlanStep& Step : Answer.steps)
        {
            // The signature holds verbs and actor names in step order, but not where a prop is
            // sent. Answers that differ only in their targets are thus the same, while the same
            // steps in another order make a different answer.
            Signature += FStringUtil::Printf("%d:%s;", static_cast<int>(Step.verb), Step.actor.c_str());
            const FRBLPlanActor* Actor = RBLFindStepActor(Setup.actors, Step);
            if (!Actor)
            {
                C.Fail(": answer names " + Step.actor + ", who is not in the setup");
                continue;
            }
            if (Actor->challenge)
            {
                C.Fail(": answer depends on challenge actor " + Actor->name);
            }
            const bool bInBounds = WithinXY(Step.to, Setup.boundsMin, Setup.boundsMax, 0.0);
            switch (Step.verb)
            {
            case ERBLEditVerb::Cut:
                // Cut and Restore mirror each other: both need cuttable, but startsCut must be
                // false to cut and true to restore.
                if (!Actor->cuttable || Actor->startsCut)
                {
                    C.Fail(": " + Actor->name + " cannot be cut");
                }
                break;
            case ERBLEditVerb::Restore:
                if (!(Actor->cuttable && Actor->startsCut))
                {
                    C.Fail(": " + Actor->name + " cannot be restored");
                }
                break;
            case ERBLEditVerb::Move:
            {
                if (!Actor->movable)
                {
                    C.Fail(": " + Actor->name + " cannot be moved");
                }
                // Of the actors that can be moved, only a barrel has to stay in the mark's view at
                // its target.
                if (Actor->type == ERBLPlanActorType::Barrel)
                {
                    const std::string Blocker = SightBlocker(C.Pieces, Setup, Mark, Step.to, 125.0, 10.0f);
                    if (!Blocker.empty())
                    {
                        C.Fail(": " + Actor->name + " is sent where the mark cannot see it (behind " + Blocker + ")");
                    }
                }
                if (!bInBounds)
                {
                    C.Fail(": " + Actor->name + " is sent outside the room");
                }
                if (FVector::Dist2D(Step.to, Mark) < 90.0)
                {
                    C.Fail(": " + Actor->name + " is sent on to the mark");
                }
                break;
            }
            case ERBLEditVerb::Block:
            {
                if (!Actor->movable || Actor->type != ERBLPlanActorType::Prop)
                {
                    C.Fail(": " + Actor->name + " cannot block a door");
                }
                if (std::max(Actor->size.X, Actor->size.Y) < 100.0 || Actor->size.Z < 80.0)
                {
                    C.Fail(": " + Actor->name + " is too small to block a door");
                }
                // The range tests come first and keep a bad number from being used as an index.
                // The spot may be up to 120 cm from a point 75 cm off the door.
                if (Step.entrance >= 0 && Step.entrance < EntranceCount && Plan.entrances[Step.entrance].setup == K)
                {
                    if (FVector::Dist2D(Step.to, RBLEntrancePoint(Plan.entrances[Step.entrance], 75.0)) > 120.0)
                    {
                        C.Fail(": block spot is not on the threshold");
                    }
                }
                else
                {
                    C.Fail(": blocks a door that is not in the setup");
                }
                if (!bInBounds)
                {
                    C.Fail(": " + Actor->name + " is sent outside the room");
                }
                break;
            }
            default:
                break;
            }
        }
        if (!Signatures.insert(FStringUtil::ToLower(Signature)).second)
        {
            C.Fail(": two answers are the same");
        }
    }
    // The search for the cheapest answer starts from the first one, so an empty list has to be
    // kept out.
    if (AnswerCount > 0)
    {
        std::int32_t Cheapest = Setup.solutions[0].cost;
        for (const FRBLPlanSolution& Answer : Setup.solutions)
        {
            Cheapest = std::min(Cheapest, Answer.cost);
        }
        if (Cheapest != Setup.minEdits)
        {
            C.Fail(FStringUtil::Printf(": cheapest answer costs %d, declared minimum %d", Cheapest, Setup.minEdits));
        }
        if (Setup.minEdits < 0 || Setup.minEdits > 4)
        {
            C.Fail(": minimum edits out of range");
        }
        std::int32_t Near = 0;
        for (const FRBLPlanSolution& Answer : Setup.solutions)
        {
            // The sum is done in 64 bits because minEdits may still be out of range here, and
            // adding 1 to the largest int32 would overflow. With a minimum of 2, costs 2, 3 and 5
            // pass, since two are at most 3; costs 2, 4 and 5 fail.
            Near += Answer.cost <= static_cast<std::int64_t>(Setup.minEdits) + 1 ? 1 : 0;
        }
        if (Near < 2)
        {
            C.Fail(": no alternative within one edit of the minimum");
        }
    }
}
} // namespace RBLPlanRules
