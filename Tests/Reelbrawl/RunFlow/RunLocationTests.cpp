// Which location a generated level plays (the run's, or an ad-hoc one from the switches, with a run
// film when asked for) and how a setup is made current.
#include "RunFlowDriver.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneActor.h"

#include "Cast/RBLEnemy.h"
#include "Runs/RBLRunSubsystem.h"
#include "Takes/RBLFilmSubsystem.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
enum class ERunState
{
    None,
    Playing,
    Ended,
};

struct FLevelCase
{
    const char* Name;
    ERunState State;
    const char* Extra;   // more switches
    const char* FilmKey; // the run film the level opens; "" none
};

// A level opened while a run is played builds the run's current location; without one, or after
// the run has ended, it builds the ad-hoc location of the switches (seed 77, depth 3: location
// 2), with a run film of its own only when "RBLRunFilm" or "RBLRunBotMovie" asks for one.
TEST(RunLocation, AGeneratedLevelPlaysTheRunInPlayElseTheSwitchesLocation)
{
    const FLevelCase Cases[] = {
        {"no run", ERunState::None, "", ""},
        {"no run, run film", ERunState::None, " -RBLRunFilm", "adhoc_77_2"},
        {"no run, run-bot movie", ERunState::None, " -RBLRunBotMovie", "adhoc_77_2"},
        {"run in play", ERunState::Playing, " -RBLRunFilm", ""},
        {"run ended", ERunState::Ended, "", ""},
    };
    for (const FLevelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FRunFlowGame Game(std::string("-RBLGenSeed=77 -RBLGenDepth=3") + Case.Extra);
        ASSERT_TRUE(Game.OpenStage());
        URBLRunSubsystem* Run = Game.Run();
        if (Case.State != ERunState::None)
        {
            ASSERT_TRUE(Run->NewRun(4242, 0));
            Run->location = 1;
        }
        if (Case.State == ERunState::Ended)
        {
            Run->EndRun(false);
        }
        ASSERT_TRUE(Game.OpenGenerated()) << Game.World().GetLastError();
        const ARBLGameMode* Mode = Game.Mode();
        const bool bRunsLocation = Case.State == ERunState::Playing;
        EXPECT_EQ(Run->adhoc, !bRunsLocation);
        EXPECT_EQ(Mode->Plan.runSeed, bRunsLocation ? 4242 : 77);
        EXPECT_EQ(Mode->Plan.location, bRunsLocation ? 1 : 2);
        EXPECT_EQ(Game.Film()->bFilmOpen, *Case.FilmKey != '\0');
        if (*Case.FilmKey)
        {
            EXPECT_EQ(Game.Film()->RunKey, Case.FilmKey);
        }
    }
}

// A setup index outside the plan changes nothing; a setup is played as its challenge only when it
// has one; an actor destroyed since the level started is left out of play.
TEST(RunLocation, SelectSetupTakesOnlySetupsOfThePlan)
{
    FRunFlowGame Game("-RBLGenSeed=12 -RBLGenDepth=2");
    ASSERT_TRUE(Game.OpenGenerated()) << Game.World().GetLastError();
    ARBLGameMode* Mode = Game.Mode();
    const int32_t Count = static_cast<int32_t>(Mode->Plan.setups.size());
    ASSERT_GE(Count, 2);
    for (const int32_t Outside : {-1, Count})
    {
        Mode->Phase = ERBLPhase::Edit;
        const size_t InPlay = Mode->SceneActors.size();
        Mode->SelectSetup(Outside, false);
        EXPECT_EQ(Mode->CurrentSetup, 0) << Outside;
        EXPECT_EQ(Mode->Phase, ERBLPhase::Edit) << Outside;
        EXPECT_EQ(Mode->SceneActors.size(), InPlay) << Outside;
    }
    // In play: the actors of every setup (index below 0) and of this one, its challenge's own only
    // when it is played as the challenge.
    int32_t Shared = 0;
    int32_t ChallengeOnly = 0;
    int32_t Challenges = 0;
    for (int32_t Setup = 0; Setup < Count; ++Setup)
    {
        const bool bHasChallenge = !Mode->Plan.setups[static_cast<size_t>(Setup)].challengeNote.empty();
        Challenges += bHasChallenge ? 1 : 0;
        for (const bool bChallenge : {false, true})
        {
            Mode->SelectSetup(Setup, bChallenge);
            EXPECT_EQ(Mode->CurrentSetup, Setup);
            EXPECT_EQ(Mode->bChallengeTake, bChallenge && bHasChallenge) << Setup;
            EXPECT_EQ(Mode->Phase, ERBLPhase::Slate);
            std::set<const ARBLSceneActor*> InPlay;
            for (const TWeakObjectPtr<ARBLSceneActor>& Weak : Mode->SceneActors)
            {
                InPlay.insert(Weak.Get());
            }
            for (const TWeakObjectPtr<ARBLSceneActor>& Weak : Mode->AllSceneActors)
            {
                const ARBLSceneActor* Actor = Weak.Get();
                ASSERT_NE(Actor, nullptr);
                const bool bExpected = (Actor->SetupIndex < 0 || Actor->SetupIndex == Setup) &&
                                       (!Actor->bChallengeOnly || Mode->bChallengeTake);
                EXPECT_EQ(InPlay.count(Actor) == 1, bExpected) << Actor->GetName() << " in setup " << Setup;
                Shared += Actor->SetupIndex < 0 ? 1 : 0;
                ChallengeOnly += Actor->bChallengeOnly && Actor->SetupIndex == Setup ? 1 : 0;
            }
        }
    }
    EXPECT_GT(Shared, 0) << "no actor of every setup";
    EXPECT_GT(ChallengeOnly, 0) << "no challenge-only actor";
    EXPECT_GT(Challenges, 0);

    // An enemy of the last setup destroyed: the setup still comes up, without him.
    ARBLEnemy* Gone = nullptr;
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : Mode->AllSceneActors)
    {
        if (ARBLEnemy* Enemy = Cast<ARBLEnemy>(Weak.Get()); Enemy && Enemy->SetupIndex == Count - 1)
        {
            Gone = Enemy;
        }
    }
    ASSERT_NE(Gone, nullptr);
    Mode->SelectSetup(0, false);
    Gone->Destroy();
    Game.World().Step(1);
    Mode->SelectSetup(Count - 1, false);
    EXPECT_EQ(Mode->CurrentSetup, Count - 1);
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Mode->Enemies)
    {
        EXPECT_TRUE(Weak.IsValid());
    }
}
} // namespace
