// Plan texts and plans a hostile file can hold: values the writer rounds away, numbers at the
// ends of their range, far more actors than a location has, and plans broken everywhere.
#include "Locations/RBLPlanGeneration.h"
#include "Locations/RBLPlanJson.h"
#include "Locations/RBLPlanValidator.h"

#include "Core/Json.h"
#include "Core/JsonWriter.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
FRBLLocationPlan GeneratedPlan()
{
    FRBLGenParams Params;
    Params.seed = 4242;
    Params.theme = ERBLTheme::Warehouse;
    Params.depth = 3;
    Params.location = 2;
    FRBLLocationPlan Plan;
    RBLGeneratePlan(Plan, Params);
    return Plan;
}

// Where two texts part, with a little of both around it (whole plans are too long to print).
std::string WhereTheyPart(const std::string& A, const std::string& B)
{
    size_t At = 0;
    while (At < A.size() && At < B.size() && A[At] == B[At])
    {
        ++At;
    }
    if (At == A.size() && At == B.size())
    {
        return std::string();
    }
    const size_t From = At > 80 ? At - 80 : 0;
    return "at " + std::to_string(At) + ":\n  " + A.substr(From, 160) + "\n  " + B.substr(From, 160);
}

FRBLPlanActor* FirstOfType(FRBLLocationPlan& Plan, ERBLPlanActorType Type)
{
    for (FRBLPlanSetup& Setup : Plan.setups)
    {
        for (FRBLPlanActor& Actor : Setup.actors)
        {
            if (Actor.type == Type)
            {
                return &Actor;
            }
        }
    }
    return nullptr;
}
} // namespace

TEST(PlanFileFaults, WhatTheWriterRoundsAwayIsWrittenAsItReadsBack)
{
    FRBLLocationPlan Plan = GeneratedPlan();
    FRBLPlanActor* Prop = FirstOfType(Plan, ERBLPlanActorType::Prop);
    ASSERT_NE(Prop, nullptr);
    Prop->fall = FVector(0.3, -0.2, 0.4); // written as [0, 0, 0], read back as no fall
    FRBLPlanActor Car;
    Car.type = ERBLPlanActorType::Car;
    Car.name = "Gen_L3_S1_Car";
    Car.auxA = FVector(0.4, 0.0, 0.0); // the circuit, rounded away the same way
    Plan.setups[0].actors.push_back(Car);
    Plan.setups[1].second = ERBLGag::FistFight;        // a second the reader does not keep
    Plan.sun = FLinearColor(3.0f, -0.5f, 0.05f, 1.0f); // steps outside 0..255
    const std::string First = RBLPlanToJson(Plan);
    FRBLLocationPlan Back;
    ASSERT_TRUE(RBLPlanFromJson(Back, First));
    EXPECT_EQ(WhereTheyPart(RBLPlanToJson(Back), First), "");
    const size_t PropAt = First.find("\"name\":\"" + Prop->name + "\"");
    ASSERT_NE(PropAt, std::string::npos);
    EXPECT_EQ(First.substr(PropAt, First.find('}', PropAt) - PropAt).find("\"fall\""), std::string::npos);
    EXPECT_EQ(First.find("\"circuit\""), std::string::npos);

    // A text whose colour steps are fractions or outside 0..255 settles at once as well.
    FJson Root;
    ASSERT_TRUE(FJsonUtil::ParseObject(First, Root));
    Root["sky"] = FJson::array({12.7, 1e9, -3});
    FRBLLocationPlan Odd;
    ASSERT_TRUE(RBLPlanFromJson(Odd, FJsonWriter::WriteCompact(Root)));
    const std::string Settled = RBLPlanToJson(Odd);
    FRBLLocationPlan Again;
    ASSERT_TRUE(RBLPlanFromJson(Again, Settled));
    EXPECT_EQ(WhereTheyPart(RBLPlanToJson(Again), Settled), "");
    EXPECT_NE(Settled.find("\"sky\":[13,255,0]"), std::string::npos) << Settled.substr(0, 200);
}

TEST(PlanFileFaults, TheLocationsNumberIsTakenInSixtyFourBits)
{
    // The highest location a file can give: its names carry L2147483648.
    FRBLLocationPlan Plan = GeneratedPlan();
    Plan.location = std::numeric_limits<std::int32_t>::max();
    for (FRBLPlanSetup& Setup : Plan.setups)
    {
        for (FRBLPlanActor& Actor : Setup.actors)
        {
            const size_t Cut = Actor.name.find("_S");
            ASSERT_NE(Cut, std::string::npos) << Actor.name;
            Actor.name = "Gen_L2147483648" + Actor.name.substr(Cut);
        }
    }
    std::vector<std::string> Errors;
    RBLValidatePlan(Plan, Errors);
    for (const std::string& Error : Errors)
    {
        EXPECT_EQ(Error.find("name is not stable"), std::string::npos) << Error;
    }
}

TEST(PlanFileFaults, AValidationListsAtMostAHundredProblems)
{
    // Thousands of broken actors in every setup: the list stops at the cap and says so.
    FRBLLocationPlan Plan = GeneratedPlan();
    for (FRBLPlanSetup& Setup : Plan.setups)
    {
        FRBLPlanActor Stray;
        Stray.type = ERBLPlanActorType::Cast;
        Stray.at = Setup.mark;
        for (int I = 0; I < 1000; ++I)
        {
            Stray.name = FStringUtil::Printf("Stray_%d", I);
            Setup.actors.push_back(Stray);
        }
    }
    std::vector<std::string> Errors = {"an earlier line"};
    EXPECT_FALSE(RBLValidatePlan(Plan, Errors));
    ASSERT_EQ(Errors.size(), 1 + RBLPlanMaxProblems + 1);
    EXPECT_EQ(Errors.front(), "an earlier line");
    EXPECT_EQ(Errors.back(), "more rules are broken (only the first 100 are listed)");

    // A plan with few problems lists them all and no closing line.
    FRBLLocationPlan Sound = GeneratedPlan();
    Sound.depth = 9;
    std::vector<std::string> Few;
    EXPECT_FALSE(RBLValidatePlan(Sound, Few));
    ASSERT_FALSE(Few.empty());
    EXPECT_LT(Few.size(), RBLPlanMaxProblems);
    EXPECT_EQ(Few.back().find("more rules are broken"), std::string::npos);
}

TEST(PlanFileFaults, TextsHoldingMoreThanALocationCanAreRefused)
{
    FJson Root;
    ASSERT_TRUE(FJsonUtil::ParseObject(RBLPlanToJson(GeneratedPlan()), Root));
    struct FCase
    {
        const char* What;
        std::function<FJson&(FJson&)> ArrayOf;
        size_t Limit;
    };
    const std::vector<FCase> Cases = {
        {"setups", [](FJson& R) -> FJson& { return R["setups"]; }, RBLPlanMaxSetups},
        {"actors", [](FJson& R) -> FJson& { return R["setups"][0]["actors"]; }, RBLPlanMaxActors},
        {"shell pieces", [](FJson& R) -> FJson& { return R["shell"]; }, RBLPlanMaxShellPieces},
        {"entrances", [](FJson& R) -> FJson& { return R["entrances"]; }, RBLPlanMaxEntrances},
        {"answers", [](FJson& R) -> FJson& { return R["setups"][0]["solutions"]; }, RBLPlanMaxAnswers},
        {"steps", [](FJson& R) -> FJson& { return R["setups"][0]["solutions"][0]["steps"]; }, RBLPlanMaxSteps},
        {"path numbers", [](FJson& R) -> FJson& { return R["entrances"][0]["path"]; }, 3 * RBLPlanMaxPathPoints},
    };
    for (const FCase& Case : Cases)
    {
        // Up to the limit reads; one more is refused.
        FJson Full = Root;
        FJson& Array = Case.ArrayOf(Full);
        if (!Array.is_array() || Array.empty())
        {
            Array = FJson::array({0});
        }
        const FJson Element = Array.back();
        while (Array.size() < Case.Limit)
        {
            Array.push_back(Element);
        }
        FRBLLocationPlan Plan;
        EXPECT_TRUE(RBLPlanFromJson(Plan, FJsonWriter::WriteCompact(Full))) << Case.What;
        Array.push_back(Element);
        EXPECT_FALSE(RBLPlanFromJson(Plan, FJsonWriter::WriteCompact(Full))) << Case.What;
    }
}
