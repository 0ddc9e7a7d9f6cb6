/*
 * Checks that a level built from a plan plays one setup at a time, and that its plan comes from
 * the right source. The generated fixture opens L_Generated with fixed switches and keeps the game
 * mode, through which the tests reach the plan, the scene actors and the current setup. The baked
 * fixture opens a level that holds nothing but a set record and expects the stored plan to be used
 * with no set built. Plans are compared as JSON text, which covers all that is written there in
 * one check. The last test runs the switch and URL parser alone, from a table.
 */
#include "SetTestFixture.h"

#include "Locations/RBLFilmCrew.h"
#include "Locations/RBLGeneratedLevel.h"
#include "Locations/RBLPlanGeneration.h"
#include "Locations/RBLPlanJson.h"
#include "Locations/RBLSceneGeometry.h"
#include "Locations/RBLSetInfo.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneActor.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "SetPieces/RBLEntrance.h"
#include "SetPieces/RBLProp.h"

#include "World/ActorIterator.h"
#include "World/PlayerController.h"
#include "World/PlayerStart.h"
#include "World/PrimitiveComponent.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/JsonWriter.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

namespace
{
// The game starts with this text and the first test parses it again for its expected plan, so both
// must come from the same string.
constexpr const char* GenSwitches = "-RBLNoLogos -RBLGenSeed=7 -RBLGenTheme=Office -RBLGenDepth=2";

class FGeneratedLevelTest : public FSetTest
{
protected:
    std::string GetCommandLine() const override { return GenSwitches; }

    // Sets Mode, which PropOf reads without a null check, so a test calls this before anything
    // else.
    void OpenGeneratedLevel()
    {
        ASSERT_TRUE(Game().OpenMap("L_Generated")) << Game().GetLastError();
        Game().Step(2);
        Mode = GetWorld()->GetAuthGameMode<ARBLGameMode>();
        ASSERT_NE(Mode, nullptr);
        ASSERT_TRUE(Mode->bGeneratedLevel);
    }

    // A scene actor of the setup that is not cut at the start: a prop, for a trace to hit.
    ARBLProp* PropOf(int32_t Setup) const
    {
        for (const TWeakObjectPtr<ARBLSceneActor>& Weak : Mode->AllSceneActors)
        {
            ARBLProp* Prop = Cast<ARBLProp>(Weak.Get());
            // Challenge pieces stay out of play even in the current setup, and pieces cut from the
            // start are no whole target, so neither can stand for the setup in a trace.
            if (Prop && Prop->SetupIndex == Setup && !Prop->bStartsCut && !Prop->bChallengeOnly && !Prop->bIsPane)
            {
                return Prop;
            }
        }
        return nullptr;
    }

    // Whether a trace along the prop's box, from above it, stops on the prop.
    bool TraceHits(const ARBLProp& Prop) const
    {
        // The trace starts 50 above the box and ends 5 above its bottom, so it cannot reach the
        // floor under the prop. A box from 0 to 100 is traced from 150 down to 5.
        const FBox Box = Prop.Mesh->GetWorldBounds();
        const FVector Top(Box.GetCenter().X, Box.GetCenter().Y, Box.Max.Z + 50.0);
        FHitResult Hit;
        // A hit on some other actor counts as a miss, so a true result means that this very prop
        // blocks the trace.
        return GetWorld()->LineTraceSingleByChannel(Hit, Top, Top - FVector(0.0, 0.0, Box.GetSize().Z + 45.0),
                                                    ECC_Visibility) &&
               Hit.GetActor() == &Prop;
    }

    // The instanced holders and plain dressing of a setup: all hidden, or all shown.
    void ExpectDressing(int32_t Setup, bool bShown) const
    {
        int32_t Seen = 0;
        for (TActorIterator<AActor> It(GetWorld()); It; ++It)
        {
            // Holders are matched by their setup tag, plain dressing by the setup index in its
            // name. Scene actors, player starts and crew are left out of the plain kind: crew, for
            // one, stays hidden in play even for the current setup.
            const bool bHolder = std::find(It->Tags.begin(), It->Tags.end(),
                                           FName(FStringUtil::Printf("RBL_Setup_%d", Setup))) != It->Tags.end();
            const bool bPlain = !Cast<ARBLSceneActor>(*It) && !Cast<APlayerStart>(*It) &&
                                std::find(It->Tags.begin(), It->Tags.end(), FName("RBL_Crew")) == It->Tags.end() &&
                                RBLSetupIndexFromName(It->GetName()) == Setup;
            if (bHolder || bPlain)
            {
                ++Seen;
                EXPECT_EQ(It->IsHidden(), !bShown) << It->GetName();
            }
        }
        // A setup without any dressing fails here, as the loop alone would pass with nothing to
        // look at.
        EXPECT_GT(Seen, 0) << "setup " << Setup;
    }

    ARBLGameMode* Mode = nullptr;
};

TEST_F(FGeneratedLevelTest, OpensFromTheSwitchesAndPlaysOnlyTheCurrentSetup)
{
    OpenGeneratedLevel();
    FRBLLocationPlan Expected;
    RBLGeneratePlan(Expected, RBLGenParamsFromCommandLine(GenSwitches, ""));
    EXPECT_EQ(RBLPlanToJson(Mode->Plan), RBLPlanToJson(Expected));
    // Setup 1 is indexed and switched to further down, so the test cannot go on with fewer than
    // two.
    ASSERT_GE(Mode->Plan.setups.size(), 2u);
    EXPECT_EQ(Mode->CurrentSetup, 0);
    EXPECT_EQ(Mode->Phase, ERBLPhase::Slate);
    TActorIterator<ARBLSetInfo> Info(GetWorld());
    // The iterator must point at a record before it is dereferenced on the next line.
    ASSERT_TRUE(Info);
    EXPECT_EQ(Info->PlanJson, RBLPlanToJson(Expected));

    // The lead stands on the setup's mark with its edit bounds and film.
    const FRBLPlanSetup& First = Mode->Plan.setups[0];
    EXPECT_EQ(Mode->StartMark.GetLocation(), First.mark);
    EXPECT_EQ(Mode->EditBoundsMin, First.boundsMin);
    EXPECT_EQ(Mode->FilmSeconds, static_cast<float>(First.film));
    const ARBLPlayerPawn* Pawn = Cast<ARBLPlayerPawn>(GetWorld()->GetFirstPlayerController()->GetPawn());
    ASSERT_NE(Pawn, nullptr);
    // Height is left out of the distance, because the pawn's own origin need not lie at the level
    // of the mark.
    EXPECT_LT(FVector::Dist2D(Pawn->GetActorLocation(), First.mark), 1.0);

    // Entrances are bound by their plan index with their recess.
    ASSERT_EQ(Mode->Entrances.size(), Mode->Plan.entrances.size());
    for (size_t I = 0; I < Mode->Entrances.size(); ++I)
    {
        ASSERT_TRUE(Mode->Entrances[I].IsValid()) << I;
        // The place in the list is the entrance's index in the plan, so the recess on the next
        // line can be compared by the same I.
        EXPECT_EQ(Mode->Entrances[I]->EntranceIndex, static_cast<int32_t>(I));
        EXPECT_EQ(Mode->Entrances[I]->Recess, Mode->Plan.entrances[I].recess);
    }

    // Only setup 0's pieces are in play, shown and solid; its dressing alone is shown.
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : Mode->AllSceneActors)
    {
        const ARBLSceneActor* Actor = Weak.Get();
        ASSERT_NE(Actor, nullptr);
        // A negative setup index marks an actor that belongs to no setup; it is in play whichever
        // setup is current, unless it is a challenge piece.
        EXPECT_EQ(Actor->bInPlay, (Actor->SetupIndex < 0 || Actor->SetupIndex == 0) && !Actor->bChallengeOnly)
            << Actor->GetName();
    }
    for (const TWeakObjectPtr<ARBLEnemy>& Enemy : Mode->Enemies)
    {
        EXPECT_EQ(Enemy->SetupIndex, 0) << Enemy->GetName();
    }
    // Both pointers are kept across the switch below, so the same two props are tested again with
    // the expectations swapped.
    ARBLProp* Here = PropOf(0);
    ARBLProp* There = PropOf(1);
    ASSERT_NE(Here, nullptr);
    ASSERT_NE(There, nullptr);
    EXPECT_TRUE(TraceHits(*Here));
    // Hiding and blocking are checked apart, since a prop that is merely hidden could still stop a
    // trace.
    EXPECT_FALSE(TraceHits(*There));
    EXPECT_TRUE(There->IsHidden());
    ExpectDressing(0, true);
    ExpectDressing(1, false);

    // Switching setups switches them.
    Mode->SelectSetup(1, false);
    Game().Step(1);
    EXPECT_EQ(Mode->CurrentSetup, 1);
    EXPECT_FALSE(TraceHits(*Here));
    EXPECT_TRUE(TraceHits(*There));
    EXPECT_TRUE(Here->IsHidden());
    ExpectDressing(0, false);
    ExpectDressing(1, true);
    EXPECT_EQ(Mode->StartMark.GetLocation(), Mode->Plan.setups[1].mark);
    // Pawn was fetched before the switch, so this expects the same pawn to have been moved to the
    // new mark.
    EXPECT_LT(FVector::Dist2D(Pawn->GetActorLocation(), Mode->Plan.setups[1].mark), 1.0);
}

TEST_F(FGeneratedLevelTest, CrewShowsOnlyInTheCuttingRoomAndOnlyForTheShownSetup)
{
    OpenGeneratedLevel();
    std::vector<AActor*> Crew;
    for (TActorIterator<AActor> It(GetWorld()); It; ++It)
    {
        if (std::find(It->Tags.begin(), It->Tags.end(), FName("RBL_Crew")) != It->Tags.end())
        {
            Crew.push_back(*It);
            // The film cameras never see it.
            std::vector<UPrimitiveComponent*> Parts;
            // The capture flag sits on the components, not on the actor, so each primitive part of
            // a holder is looked at.
            It->GetComponents(Parts);
            for (const UPrimitiveComponent* Part : Parts)
            {
                EXPECT_TRUE(Part->bHiddenInSceneCapture) << It->GetName();
            }
        }
    }
    // The later checks compare shown and hidden holders, which needs more than one to say
    // anything.
    ASSERT_GE(Crew.size(), 2u);
    for (AActor* Holder : Crew)
    {
        EXPECT_TRUE(Holder->IsHidden()) << Holder->GetName();
    }

    // What the game mode's Tick asks in the cutting room: the shown setup's crew only.
    RBLSetCrewVisible(GetWorld(), true);
    for (AActor* Holder : Crew)
    {
        // Setup 0 is current after opening, so a holder whose name gives another index must stay
        // hidden although the crew was asked for.
        EXPECT_EQ(Holder->IsHidden(), RBLSetupIndexFromName(Holder->GetName()) != 0) << Holder->GetName();
    }
    // Back in play the game mode's own Tick hides it all again.
    Game().Step(1);
    for (AActor* Holder : Crew)
    {
        EXPECT_TRUE(Holder->IsHidden()) << Holder->GetName();
    }
}

// The command line names no seed or theme. Left to the switches the plan would be seed 1 in the
// Warehouse, so a match with the record's seed 3 in the Mall shows that the record was used.
class FBakedLevelTest : public FSetTest
{
protected:
    std::string GetCommandLine() const override { return "-RBLNoLogos"; }
};

TEST_F(FBakedLevelTest, LevelHoldingASetRecordPlaysItsPlanWithoutBuilding)
{
    FRBLLocationPlan Plan;
    FRBLGenParams Params;
    Params.seed = 3;
    Params.theme = ERBLTheme::Mall;
    RBLGeneratePlan(Plan, Params);
    // A saved level: the set record alone (the set itself would be in the level too).
    std::string Json = R"({"version": 1, "gameMode": "RBLGameMode", "actors": [)"
                       R"({"class": "RBLSetInfo", "name": "Gen_SetInfo", "properties": {"PlanJson": )";
    // The plan's JSON is stored as a string inside the level's JSON, so its own quotes have to be
    // escaped.
    FJsonWriter::AppendQuotedString(Json, RBLPlanToJson(Plan));
    Json += "}}]}";
    ASSERT_TRUE(Game().OpenMapJson(Json, "/Game/Test/L_Baked")) << Game().GetLastError();
    Game().Step(2);
    ARBLGameMode* Mode = GetWorld()->GetAuthGameMode<ARBLGameMode>();
    ASSERT_NE(Mode, nullptr);
    EXPECT_TRUE(Mode->bGeneratedLevel);
    EXPECT_EQ(RBLPlanToJson(Mode->Plan), RBLPlanToJson(Plan));
    // A missing key light and no pieces of the first setup show that the set was not built on top
    // of the record.
    EXPECT_EQ(FindActor("Gen_KeyLight"), nullptr);
    EXPECT_TRUE(ActorsWithPrefix("Gen_L1_S1_").empty());
}
} // namespace

TEST(GeneratedLevelParams, SwitchesAndUrlOptionsOutsideARun)
{
    // The rows fill these fields by position, so a field added in the middle would shift the
    // numbers of all rows.
    struct FCase
    {
        const char* CommandLine;
        const char* Url;
        int32_t Seed, Location, Depth, Heat, Unlocks, RunLevel, Shape;
        ERBLTheme Theme;
    };
    // Location follows depth minus one unless it is given: depth 3 gives 2, and depth 9 is capped
    // to 5 and gives 4. A given location of 7 is capped to 4 while depth stays 2. Seeds 0 and -4
    // become 1, heat 70 keeps its low six bits and becomes 6, and unlocks 9 becomes 1. Run 3 gives
    // run level 2, and a Run in the URL wins over the switch. A URL seed that is no number also
    // replaces the switch's 9 and ends as 1.
    const FCase Cases[] = {
        {"", "", 1, 0, 1, 0, 0, 0, -1, ERBLTheme::Warehouse},
        {"-RBLGenDepth=3", "", 1, 2, 3, 0, 0, 0, -1, ERBLTheme::Warehouse},
        {"-RBLGenDepth=9", "", 1, 4, 5, 0, 0, 0, -1, ERBLTheme::Warehouse},
        {"-RBLGenDepth=2 -RBLGenLocation=7", "", 1, 4, 2, 0, 0, 0, -1, ERBLTheme::Warehouse},
        {"-RBLGenSeed=0 -RBLGenHeat=70 -RBLGenUnlocks=9", "", 1, 0, 1, 70 & 63, 1, 0, -1, ERBLTheme::Warehouse},
        {"-RBLGenSeed=-4 -RBLGenTheme=hospital -RBLGenShape=towers", "", 1, 0, 1, 0, 0, 0, 3, ERBLTheme::Hospital},
        {"-RBLGenRun=3", "", 1, 0, 1, 0, 0, 2, -1, ERBLTheme::Warehouse},
        {"-RBLGenRun=3", "?Run=1", 1, 0, 1, 0, 0, 0, -1, ERBLTheme::Warehouse},
        {"", "?Run=0?Unlocks=6?Seed=42?Depth=4?Heat=5?Theme=3?Location=1", 42, 1, 4, 5, 6, 0, -1, ERBLTheme::Hospital},
        // The URL theme replaces the switch's text even when it names no theme.
        {"-RBLGenSeed=9 -RBLGenTheme=Mall", "?Seed=abc?Theme=Nowhere", 1, 0, 1, 0, 0, 0, -1, ERBLTheme::Warehouse},
        {"-RBLGenTheme=Mall", "", 1, 0, 1, 0, 0, 0, -1, ERBLTheme::Mall},
        {"-RBLGenShape=Cellar", "", 1, 0, 1, 0, 0, 0, -1, ERBLTheme::Warehouse},
    };
    for (const FCase& Case : Cases)
    {
        const FRBLGenParams P = RBLGenParamsFromCommandLine(Case.CommandLine, Case.Url);
        // Both inputs go into the failure message, as the rows have no names of their own.
        const std::string What = std::string(Case.CommandLine) + " " + Case.Url;
        EXPECT_EQ(P.seed, Case.Seed) << What;
        EXPECT_EQ(P.location, Case.Location) << What;
        EXPECT_EQ(P.depth, Case.Depth) << What;
        EXPECT_EQ(P.heat, Case.Heat) << What;
        EXPECT_EQ(P.unlocks, Case.Unlocks) << What;
        EXPECT_EQ(P.runLevel, Case.RunLevel) << What;
        EXPECT_EQ(P.shape, Case.Shape) << What;
        EXPECT_EQ(P.theme, Case.Theme) << What;
    }
}
