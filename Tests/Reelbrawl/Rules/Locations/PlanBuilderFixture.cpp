/*
 * Turns a location plan into text that two plans can be compared by: one header line, then a line
 * for each shell piece, entrance, setup, actor and answer, in the order the plan holds them.
 * Actors and answers follow the setup that owns them, so the same items in another order give
 * another text. The plan is only read, and its lists may be empty.
 */
#include "PlanBuilderFixture.h"

namespace
{
// Seventeen significant digits tell any two different doubles apart: 0.3 prints as
// 0.29999999999999999 and 0.1 + 0.2 as 0.30000000000000004.
void Put(std::string& Out, const FVector& V)
{
    Out += FStringUtil::Printf("(%.17g %.17g %.17g)", V.X, V.Y, V.Z);
}
} // namespace

std::string RBLTestDumpPlan(const FRBLLocationPlan& Plan)
{
    std::string Out = FStringUtil::Printf("plan %d %d %d %d %d %d %d %d %s %d\n", Plan.seed, Plan.runSeed,
                                          Plan.location, static_cast<int>(Plan.theme), Plan.depth, Plan.heat,
                                          Plan.unlocks, Plan.runLevel, Plan.modifier.c_str(), Plan.projectilePool);
    for (const FRBLPlanPiece& P : Plan.shell)
    {
        Out += "piece " + P.name + " " + P.slot + " ";
        Put(Out, P.at);
        Put(Out, P.size);
        Out += FStringUtil::Printf(" %d %d %d\n", P.yaw, P.collide, P.lane);
    }
    for (const FRBLPlanEntrance& E : Plan.entrances)
    {
        Out += FStringUtil::Printf("entrance %d %d %d %s %s ", E.index, E.setup, static_cast<int>(E.side),
                                   E.kind.c_str(), E.label.c_str());
        Put(Out, E.at);
        Out += FStringUtil::Printf(" %d %d %d %d %d %d", E.yaw, E.width, E.height, E.recess, E.headYaw, E.headRecess);
        for (const FVector& V : E.path)
        {
            Put(Out, V);
        }
        Out += "\n";
    }
    for (const FRBLPlanSetup& S : Plan.setups)
    {
        // Enums are printed as their numbers, so renaming an enumerator leaves the text alone
        // while reordering them changes it.
        Out += FStringUtil::Printf("setup %d %d %d %s %d\n", S.index, static_cast<int>(S.gag), S.waves,
                                   S.challengeNote.c_str(), static_cast<int>(S.shape));
        for (const FRBLPlanActor& A : S.actors)
        {
            Out += FStringUtil::Printf("actor %d %s %s %s %s ", static_cast<int>(A.type), A.name.c_str(),
                                       A.label.c_str(), A.hint.c_str(), A.role.c_str());
            Put(Out, A.at);
            Put(Out, A.fall);
            Put(Out, A.auxA);
            Put(Out, A.size);
            // The yes/no fields run together as digits, 1010 for cuttable and startsCut alone.
            // Numbers that can take several digits keep a space between them, or 1 and 23 would
            // read like 12 and 3.
            Out += FStringUtil::Printf(
                " %d %d%d%d%d %d %d%d%d%d%d%d %d %d %d %d %d %d %d %d %d %d %d %d %s %d %d %d %d %d\n", A.yaw,
                A.cuttable, A.movable, A.startsCut, A.challenge, static_cast<int>(A.weapon), A.armored, A.closeCombat,
                A.boss, A.civilian, A.near, A.seated, A.health, A.scale, A.firstShot, A.burst, A.shots, A.aimError,
                A.range, A.entrance, A.enterAfter, A.wave, A.bossPhase, A.seed, A.slot.c_str(), A.surface,
                A.breakHealth, A.breakable, A.speed, A.distance);
        }
        for (const FRBLPlanSolution& Answer : S.solutions)
        {
            // An answer and its steps share one line, each step in its own brackets, so the step
            // count and order show in the text.
            Out += "answer " + Answer.note + FStringUtil::Printf(" %d", Answer.cost);
            for (const FRBLPlanStep& Step : Answer.steps)
            {
                Out += FStringUtil::Printf(" [%d %s ", static_cast<int>(Step.verb), Step.actor.c_str());
                Put(Out, Step.to);
                Out += FStringUtil::Printf(" %d %d]", Step.toYaw, Step.entrance);
            }
            Out += "\n";
        }
    }
    return Out;
}
