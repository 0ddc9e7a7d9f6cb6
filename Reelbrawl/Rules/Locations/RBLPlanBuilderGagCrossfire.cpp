/*
 * Puts two gunmen on each side of the set ahead of the mark, so that fire comes from both flanks.
 * The four spots are found first and cast only if they all fit; otherwise the setup becomes the
 * Heavy gag. The answers bring a left-hand man into a right-hand man's line of fire, or a barrel
 * to the right-hand pair.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLGagAnswer.h"

// Two groups face each other - and the lead is between them.
void FRBLPlanBuilder::BuildCrossfire(std::vector<FRBLPlanSolution>& Answers)
{
    const float B = static_cast<float>(halfWidth - 160);
    const float Mx = static_cast<float>(mark.X);
    struct FSearch
    {
        float X0, X1, Y0, Y1;
        bool bLeft;
    };
    // The order matters: left near, left far, right near, right far, and the code below relies on
    // these indexes. With halfWidth 500, B is 340 and the first search covers Y -370 to -280.
    const FSearch Searches[4] = {
        {Mx + 380.0f, Mx + 520.0f, -B - 30.0f, 60.0f - B, true},
        {Mx + 560.0f, Mx + 760.0f, -B - 30.0f, 80.0f - B, true},
        {Mx + 380.0f, Mx + 520.0f, B - 60.0f, B + 30.0f, false},
        {Mx + 560.0f, Mx + 760.0f, B - 80.0f, B + 30.0f, false},
    };
    FVector Spots[4];
    // Found spots are blocked for the time of the search, so the next man keeps clear of them. The
    // resize drops those circles again on success and on failure, so the Heavy fallback does not
    // inherit them.
    const std::size_t BlockersBefore = blockers.size();
    bool bAll = true;
    for (int I = 0; I < 4 && bAll; ++I)
    {
        const FSearch& Search = Searches[I];
        bAll = FindSpot(Search.X0, Search.X1, Search.Y0, Search.Y1, 62.0f, Spots[I], nullptr, 0.0f) &&
               (Search.bLeft ? Spots[I].Y < 110.0f - B : Spots[I].Y > B - 110.0f) && Spots[I].X < Mx + 900.0f;
        if (bAll)
        {
            AddCircle(Spots[I], 62.0f);
        }
    }
    blockers.resize(BlockersBefore);
    if (!bAll)
    {
        CurrentSetup().gag = ERBLGag::Heavy;
        BuildHeavy(Answers, false);
        return;
    }

    const std::string LeftNear =
        AddCast("Goon", "Left Gunman", "Walk him into the other side's line of fire", "threat", Spots[0]).name;
    AddCast("Goon", "Left Gunman", "Cut him, or drag him somewhere unlucky", "threat", Spots[1]);
    AddCast("Goon", "Right Gunman", "His line of fire crosses the room", "threat", Spots[2]);
    ArmWithPistol(AddCast("Goon", "Right Gunman", "Cut him, or drag him somewhere unlucky", "threat", Spots[3]));
    const std::string Barrel = AddBarrel();

    // Halfway between the mark and the near right gunman, hence on his line of fire to the lead.
    const FVector Across = (mark + Spots[2]) * 0.5;
    AddAnswer(Answers, FRBLGagAnswer("Walk a gunman into the other side's line of fire: they turn on each other")
                           .Move(LeftNear, ClampInSet(Across, 110.0f))
                           .Answer);
    const FVector Pair = (Spots[2] + Spots[3]) * 0.5;
    AddAnswer(Answers, FRBLGagAnswer("Add a barrel between the right-hand pair")
                           .Barrel(Barrel, ClampInSet(FVector(Pair.X, Pair.Y - 100.0, Pair.Z), 110.0f))
                           .Answer);
}
