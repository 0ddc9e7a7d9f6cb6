// The run bot's rules that need no world: guns and targets, the moments it takes screenshots of,
// where it shoots a car, its skylight and shut-door sequences, its fire discipline and the edit's
// door tour.
#include "Runs/RBLRunBotRules.h"

#include "Player/RBLWeaponTables.h"

#include <gtest/gtest.h>

#include <string>

// Feeds literal values to the bot's decision functions and compares the answers, mostly through
// tables whose rows sit just on either side of a limit. Many of the rules are plain functions of
// their arguments. Others keep their memory in the caller's hands: the car moments take a bit mask
// of what was already taken, the bystander hold updates a time by reference, and the skylight and
// door scripts advance an FRBLBotSequence, on which Begin has to be called each tick before the
// step function.
TEST(RunBotRules, GunsAndPickupsAreRankedByKind)
{
    struct FCase
    {
        ERBLWeapon Kind;
        bool bFirearm;
        int32_t Score;     // without hard targets
        int32_t HardScore; // with them
    };
    // Hard targets change one rank: the sniper goes from 1, below even a pistol's 2, to 9, above
    // the rifles' 5. The missile launcher is a firearm with score 0, the same as a katana, so a
    // zero score does not mean that the item is no firearm.
    const FCase Cases[] = {
        {ERBLWeapon::Sniper, true, 1, 9},     {ERBLWeapon::Rifle, true, 5, 5},
        {ERBLWeapon::MP5, true, 5, 5},        {ERBLWeapon::ScopedRifle, true, 5, 5},
        {ERBLWeapon::Uzi, true, 4, 4},        {ERBLWeapon::Shotgun, true, 3, 3},
        {ERBLWeapon::Pistol, true, 2, 2},     {ERBLWeapon::MissileLauncher, true, 0, 0},
        {ERBLWeapon::Katana, false, 0, 0},    {ERBLWeapon::Bat, false, 0, 0},
        {ERBLWeapon::Grenade, false, 0, 0},   {ERBLWeapon::RangedTaser, false, 0, 0},
        {ERBLWeapon::Bow, false, 0, 0},       {ERBLWeapon::None, false, 0, 0},
        {ERBLWeapon::Detonator, false, 0, 0}, {ERBLWeapon::RiotShield, false, 0, 0},
    };
    for (const FCase& Case : Cases)
    {
        const int32_t Kind = static_cast<int32_t>(Case.Kind);
        EXPECT_EQ(RBLIsFirearm(Case.Kind), Case.bFirearm) << Kind;
        EXPECT_EQ(RBLRunBotGunScore(Case.Kind, false), Case.Score) << Kind;
        EXPECT_EQ(RBLRunBotGunScore(Case.Kind, true), Case.HardScore) << Kind;
    }
}

TEST(RunBotRules, ABossComesFirstUnlessSomeoneIsCloseAndArmorLast)
{
    // The lower score wins, and the last argument is a squared distance in cm. A boss scores a
    // flat 170 * 170 = 28900 however far he stands, so a man at 169 cm (28561) beats him and one
    // at 171 cm (29241) does not.
    const float Boss = RBLRunBotTargetScore(true, false, 3000.0 * 3000.0);
    EXPECT_FLOAT_EQ(Boss, 28900.f);
    EXPECT_LT(Boss, RBLRunBotTargetScore(false, false, 171.0 * 171.0)) << "a boss over a man 171 cm away";
    EXPECT_GT(Boss, RBLRunBotTargetScore(false, false, 169.0 * 169.0)) << "a man within 170 cm over the boss";
    EXPECT_GT(RBLRunBotTargetScore(false, true, 100.0), RBLRunBotTargetScore(false, false, 9000.0 * 9000.0))
        << "armour only when nobody else is left";
    EXPECT_FLOAT_EQ(RBLRunBotTargetScore(true, true, 1.0), 28900.f) << "a boss's armour does not count";
    // Even an armoured man at distance 0 must stay below 1.1e12, which bounds the armour penalty
    // from above. With a penalty of that order the float has few bits left for distance: near 1e12
    // neighbouring floats are 65536 apart, while 400 and 401 cm squared differ by just 801, so
    // such scores can come out equal.
    EXPECT_LT(RBLRunBotTargetScore(false, true, 0.0), RBLRunBotTargetScore(false, false, 1.1e12))
        << "armour counts as 10,000 km more";
    // Single precision: armoured men 1 cm apart rank alike, so the first of them stays the target.
    EXPECT_EQ(RBLRunBotTargetScore(false, true, 400.0 * 400.0), RBLRunBotTargetScore(false, true, 401.0 * 401.0));
}

TEST(RunBotRules, AGlintShowsWhenItsScaleOutgrowsTheDistance)
{
    // The numbers beside the cases are the scale times 100 and the distance times 0.011. For a
    // scale of 0.05 the two meet at about 454.5 cm, between these two cases.
    EXPECT_TRUE(RBLRunBotGlintShows(0.05, 450.0));  // 5 > 4.95
    EXPECT_FALSE(RBLRunBotGlintShows(0.05, 460.0)); // 5 < 5.06
    // Zero against zero is not greater, so the comparison is strict and a glint of no size stays
    // hidden even at no distance.
    EXPECT_FALSE(RBLRunBotGlintShows(0.0, 0.0));
    EXPECT_TRUE(RBLRunBotGlintShows(1.0, 9000.0)); // 100 > 99
}

TEST(RunBotRules, TheUpperLevelIsAnAtriumsBalconyOrTheTowersGangway)
{
    struct FCase
    {
        ERBLSetShape Shape;
        FVector Root;
        const char* Word;
    };
    const FVector Max(1000.0, 600.0, 400.0);
    // With these bounds an atrium answers for a root inside X 1000 and strictly between heights
    // 160 and 320. The towers answer past X 1160, which is 160 beyond the bounds, and there the
    // height must be low: 100 and -50 pass while 150 does not. Other shapes give null wherever the
    // root is.
    const FCase Cases[] = {
        {ERBLSetShape::Atrium, {500.0, 0.0, 200.0}, "Stairs"},
        {ERBLSetShape::Atrium, {500.0, 0.0, 160.0}, nullptr},
        {ERBLSetShape::Atrium, {500.0, 0.0, 161.0}, "Stairs"},
        {ERBLSetShape::Atrium, {500.0, 0.0, 319.0}, "Stairs"},
        {ERBLSetShape::Atrium, {500.0, 0.0, 320.0}, nullptr},
        {ERBLSetShape::Atrium, {1000.0, 0.0, 200.0}, nullptr},
        {ERBLSetShape::Towers, {1161.0, 0.0, 100.0}, "Gangway"},
        {ERBLSetShape::Towers, {1160.0, 0.0, 100.0}, nullptr},
        {ERBLSetShape::Towers, {1500.0, 0.0, 150.0}, nullptr},
        {ERBLSetShape::Towers, {1500.0, 0.0, -50.0}, "Gangway"},
        {ERBLSetShape::Towers, {500.0, 0.0, 200.0}, nullptr},
        {ERBLSetShape::Atrium, {1500.0, 0.0, 100.0}, nullptr},
        {ERBLSetShape::Room, {500.0, 0.0, 200.0}, nullptr},
        {ERBLSetShape::Street, {1500.0, 0.0, 100.0}, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        const char* Word = RBLRunBotUpperLevelWord(Case.Shape, Max, Case.Root);
        // Null is turned into "-" on both sides because a std::string must not be built from a
        // null pointer.
        EXPECT_EQ(std::string(Word ? Word : "-"), std::string(Case.Word ? Case.Word : "-"))
            << static_cast<int32_t>(Case.Shape) << " at " << Case.Root.X << ", " << Case.Root.Z;
    }
}

TEST(RunBotRules, EachCarMomentIsTakenOnceAndInItsOrder)
{
    struct FCase
    {
        const char* Name;
        FRBLBotCarView Car;
        int32_t Taken;
        int32_t Event;
    };
    // The views are built by copying an earlier one and changing a field or two, so an edit to one
    // carries into those derived from it. Away, for instance, hands its offset of 230 to Panel,
    // Stopped and StoppedAfterALap, which keeps them from counting as alongside.
    FRBLBotCarView Alongside;
    Alongside.OffsetY = -229.0;
    FRBLBotCarView Away = Alongside;
    Away.OffsetY = 230.0;
    FRBLBotCarView Panel = Away;
    Panel.BrokenPanels = 1;
    FRBLBotCarView Wreck = Panel;
    Wreck.bWrecked = true;
    FRBLBotCarView Stopped = Away;
    Stopped.bStopped = true;
    Stopped.ShatteredPanes = 1;
    FRBLBotCarView StoppedAfterALap = Away;
    StoppedAfterALap.bStopped = true;
    StoppedAfterALap.Passes = 1;
    FRBLBotCarView StoppedWhole = Stopped;
    StoppedWhole.ShatteredPanes = 0;
    FRBLBotCarView StillSkidding = Stopped;
    StillSkidding.bDisturbed = true;
    FRBLBotCarView StoppedAlongside = Stopped;
    StoppedAlongside.OffsetY = 0.0;
    FRBLBotCarView SecondPass = Alongside;
    SecondPass.Passes = 1;
    FRBLBotCarView StoppedWreck = Stopped;
    StoppedWreck.bWrecked = true;
    FRBLBotCarView StoppedAfterTwoLaps = StoppedAfterALap;
    StoppedAfterTwoLaps.OffsetY = 0.0;
    FRBLBotCarView SecondPassAway = SecondPass;
    SecondPassAway.OffsetY = 231.0;
    // Taken and Event use the same bits: 1 pass, 2 panel, 4 wreck, 8 stop, 16 second pass. A call
    // returns at most one new moment, and the caller adds it to the mask. SecondPass shows the
    // order: with mask 0 it yields 1, with mask 1 it yields 16, and with 17 nothing. A wreck
    // suppresses the panel and stop moments even when their bits are still free.
    const FCase Cases[] = {
        {"a car alongside passes", Alongside, 0, 1},
        {"one pass a take", Alongside, 1, 0},
        {"a car 230 cm off is not alongside", Away, 0, 0},
        {"a broken panel", Panel, 0, 2},
        {"a wreck without a pass first", Wreck, 0, 4},
        {"a wreck is no panel moment", Wreck, 4, 0},
        {"a stopped car with broken glass", Stopped, 0, 8},
        {"a stopped car after its lap", StoppedAfterALap, 0, 8},
        {"a stopped car untouched", StoppedWhole, 0, 0},
        {"a stopped car still skidding", StillSkidding, 0, 0},
        {"a stopped car alongside is no pass", StoppedAlongside, 0, 8},
        {"the pass comes before the second pass", SecondPass, 0, 1},
        {"the second pass", SecondPass, 1, 16},
        {"each once", SecondPass, 1 | 16, 0},
        {"a panel after the pass", Panel, 1, 2},
        {"one panel moment a take", Panel, 2, 0},
        {"stopped after the pass", Stopped, 1, 8},
        {"one stop a take", Stopped, 8, 0},
        {"a stopped wreck is no stop", StoppedWreck, 4, 0},
        {"a stopped car has no second pass", StoppedAfterTwoLaps, 1 | 8, 0},
        {"a second pass far off", SecondPassAway, 1, 0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLRunBotCarEvent(Case.Car, Case.Taken), Case.Event) << Case.Name;
    }
    const char* Words[] = {"CarPass", "CarPanel", "CarWreck", "CarStopped", "CarSecondPass"};
    for (int32_t Bit = 0; Bit < 5; ++Bit)
    {
        EXPECT_EQ(std::string(RBLRunBotCarEventWord(1 << Bit)), Words[Bit]);
    }
    // The word exists for a single bit. No bits, or two together as in 3, give an empty string and
    // not null, so the result can go straight into a std::string.
    EXPECT_EQ(std::string(RBLRunBotCarEventWord(0)), "");
    EXPECT_EQ(std::string(RBLRunBotCarEventWord(3)), "");
}

TEST(RunBotRules, ACarIsShotFromTheLeadsSideAtItsWindowThenItsEngine)
{
    // The car sits at Y 500 with its right along +Y, so the window points at 570 and 430 lie 70 to
    // either side. The lead's position decides the side and nothing else: his X and height do not
    // enter the result.
    const FVector Car(1000.0, 500.0, 0.0);
    const FVector Forward(1.0, 0.0, 0.0);
    const FVector Right(0.0, 1.0, 0.0);
    // The lead on the car's right: the window on that side, 66 up and 15 forward.
    EXPECT_TRUE(RBLRunBotCarPoint(Car, Forward, Right, FVector(900.0, 900.0, 150.0), false)
                    .Equals(FVector(1015.0, 570.0, 66.0), 1e-9));
    // On its left (and level with its side: the other way).
    EXPECT_TRUE(RBLRunBotCarPoint(Car, Forward, Right, FVector(900.0, 100.0, 150.0), false)
                    .Equals(FVector(1015.0, 430.0, 66.0), 1e-9));
    EXPECT_TRUE(RBLRunBotCarPoint(Car, Forward, Right, FVector(900.0, 500.0, 150.0), false)
                    .Equals(FVector(1015.0, 430.0, 66.0), 1e-9));
    // A panel gone: the engine block, 140 forward, 80 out, 30 up.
    EXPECT_TRUE(RBLRunBotCarPoint(Car, Forward, Right, FVector(900.0, 900.0, 150.0), true)
                    .Equals(FVector(1140.0, 580.0, 30.0), 1e-9));

    FRBLBotCarView View;
    EXPECT_TRUE(RBLRunBotCarShootable(View));
    View.BrokenPanels = 2;
    EXPECT_TRUE(RBLRunBotCarShootable(View)) << "a driving car with broken panels";
    // Broken panels rule a car out once it has stopped, while a driving one stays a target. The
    // same stopped car with no broken panels is shootable again below, and a wreck is refused even
    // then.
    View.bStopped = true;
    EXPECT_FALSE(RBLRunBotCarShootable(View)) << "a stopped car already stripped";
    View.BrokenPanels = 0;
    EXPECT_TRUE(RBLRunBotCarShootable(View));
    View.bWrecked = true;
    EXPECT_FALSE(RBLRunBotCarShootable(View));
}

TEST(RunBotRules, ADoorMomentNeedsTheDoorOpenAndAFighterAtIt)
{
    struct FCase
    {
        bool bBroken;
        float Open;
        float ActionTime;
        FVector Fighter;
        bool bMoment;
    };
    const FVector Door(0.0, 0.0, 0.0);
    // An intact door must be open past 0.85 with the fighter less than 150 away on the floor plan
    // and less than 220 in height. The two distances are separate: (149, 0, 219) passes although
    // it is about 265 away in space. The floor distance is round: (100, 100) is 141 and passes,
    // (110, 110) is 156 and fails. A broken door ignores how far it was open and asks for an
    // action time past 1 s instead.
    const FCase Cases[] = {
        {false, 0.9f, 0.5f, {100.0, 100.0, 0.0}, true}, {false, 0.85f, 5.f, {0.0, 0.0, 0.0}, false},
        {false, 0.86f, 5.f, {149.0, 0.0, 219.0}, true}, {false, 1.f, 5.f, {150.0, 0.0, 0.0}, false},
        {false, 1.f, 5.f, {0.0, 0.0, -220.0}, false},   {false, 1.f, 5.f, {110.0, 110.0, 0.0}, false},
        {true, 0.f, 1.01f, {0.0, 0.0, 0.0}, true},      {true, 0.f, 1.f, {0.0, 0.0, 0.0}, false},
        {true, 1.f, 0.5f, {0.0, 0.0, 0.0}, false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLRunBotDoorMoment(Case.bBroken, Case.Open, Case.ActionTime, Door, Case.Fighter), Case.bMoment)
            << Case.bBroken << " " << Case.Open << " " << Case.ActionTime << " at " << Case.Fighter.X << ", "
            << Case.Fighter.Y << ", " << Case.Fighter.Z;
    }
}

TEST(RunBotRules, FireIsHeldOnlyWhileTheOpeningRunsWithAGunInHand)
{
    EXPECT_TRUE(RBLRunBotHoldsFire(3.f, true, 2.9f, true));
    EXPECT_FALSE(RBLRunBotHoldsFire(3.f, true, 3.f, true));
    EXPECT_FALSE(RBLRunBotHoldsFire(3.f, false, 1.f, true)) << "the action has not started";
    EXPECT_FALSE(RBLRunBotHoldsFire(3.f, true, 1.f, false)) << "no gun";
    // An action time of -1 lies below a hold of 0 s, so the time comparison alone would hold fire
    // here; zero seconds has to switch the rule off by itself.
    EXPECT_FALSE(RBLRunBotHoldsFire(0.f, true, -1.f, true)) << "no hold-fire seconds";

    // A bystander in the line: held from the first blocked tick for 7 s, then the bot fires anyway.
    float Since = -1.f;
    // A negative Since means the line was not blocked before, and the first call stores the
    // present time in it. From 4.0 the hold still stands at 10.9 (6.9 s) and ends at 11.0 (7 s).
    EXPECT_TRUE(RBLRunBotHoldForBystander(Since, 4.f));
    EXPECT_FLOAT_EQ(Since, 4.f);
    EXPECT_TRUE(RBLRunBotHoldForBystander(Since, 10.9f));
    EXPECT_FALSE(RBLRunBotHoldForBystander(Since, 11.f));
    EXPECT_FLOAT_EQ(Since, 4.f) << "the blocked time is kept while it stays blocked";
    // Action time 0 is a real starting time and must not be read as unset. Otherwise the call at
    // 7.5 would begin a new hold instead of ending the old one.
    float FromTheStart = -1.f;
    EXPECT_TRUE(RBLRunBotHoldForBystander(FromTheStart, 0.f));
    EXPECT_FALSE(RBLRunBotHoldForBystander(FromTheStart, 7.5f)) << "blocked since action time 0";
}

// With 1.5 s on each of three entrances the edit faces them from 2.2, 3.7 and 5.2 s and rolls the
// take past 6.7 s.
TEST(RunBotRules, TheDoorTourHoldsEachEntranceInTurn)
{
    struct FCase
    {
        float Timer;
        float Hold;
        int32_t Count;
        int32_t Index;
    };
    // The index is the whole number of holds since 2.2 s: 3.0 s with 0.5 s each gives 0.8 / 0.5 =
    // 1.6, so entrance 1. Once it reaches the count the answer is -1, as it is for a hold of 0 or
    // no entrances. The times keep 0.01 s off the changeovers so that float rounding cannot decide
    // a case.
    const FCase Cases[] = {
        {2.21f, 1.5f, 3, 0}, {3.69f, 1.5f, 3, 0},  {3.71f, 1.5f, 3, 1}, {5.19f, 1.5f, 3, 1}, {5.21f, 1.5f, 3, 2},
        {6.69f, 1.5f, 3, 2}, {6.71f, 1.5f, 3, -1}, {2.3f, 0.f, 3, -1},  {2.3f, 1.5f, 0, -1}, {3.0f, 0.5f, 3, 1},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLRunBotTourIndex(Case.Timer, Case.Hold, Case.Count), Case.Index)
            << Case.Timer << " s, " << Case.Hold << " s each of " << Case.Count;
    }
}

namespace
{
// One sequence tick: the aim asked and the screenshot taken ("" none).
struct FTick
{
    ERBLBotLook Aim;
    std::string Shot;
};

FTick Skylight(FRBLBotSequence& Sequence, int32_t Key, float Time, bool bGun, int32_t Broken, bool bIntact)
{
    // Called even without a gun, since this is what moves the waiting clock forward. The step
    // function is run only with a gun in hand, so an unarmed tick asks for no aim and takes no
    // shot.
    Sequence.Begin(Key, Time, bGun);
    if (!bGun)
    {
        return {ERBLBotLook::None, ""};
    }
    const FRBLBotSequenceStep Step = RBLRunBotSkylightStep(Sequence, Time, Broken, bIntact);
    return {Step.Aim, Step.Shot ? Step.Shot : ""};
}
} // namespace

// The sequence counts only once a gun is in hand: from then 1.2 s looking up, the panes shot until
// three are broken, 0.3 s looking up again, 1.4 s watching the fall.
TEST(RunBotRules, TheSkylightSequenceWaitsForAGunThenRunsItsCourse)
{
    FRBLBotSequence Sky;
    EXPECT_EQ(Skylight(Sky, 7, 1.1f, false, 0, true).Aim, ERBLBotLook::None);
    EXPECT_EQ(Skylight(Sky, 7, 3.0f, false, 0, true).Aim, ERBLBotLook::None);
    // Had the clock run from 1.1 s, 2.4 s would have passed and the first screenshot would be due.
    // Counted from 3.0 s it is 0.5 s now, 1.1 s at 4.1 and past 1.2 s at 4.3.
    FTick Tick = Skylight(Sky, 7, 3.5f, true, 0, true);
    EXPECT_EQ(Tick.Aim, ERBLBotLook::Look);
    EXPECT_EQ(Tick.Shot, "") << "the clock waited for the gun at 3.0 s";
    EXPECT_EQ(Skylight(Sky, 7, 4.1f, true, 0, true).Shot, "");
    Tick = Skylight(Sky, 7, 4.3f, true, 0, true);
    EXPECT_EQ(Tick.Shot, "_2_Skylight");
    EXPECT_EQ(Tick.Aim, ERBLBotLook::Look);
    EXPECT_EQ(Skylight(Sky, 7, 4.4f, true, 1, true).Aim, ERBLBotLook::Target);
    EXPECT_EQ(Skylight(Sky, 7, 6.0f, true, 2, true).Aim, ERBLBotLook::Target);
    EXPECT_EQ(Sky.State, 1);
    // The tick that sees the third broken pane still asks for the target, while the state has
    // already moved on. The next wait counts from here: 0.25 s at 6.35 is too short, 0.35 s at
    // 6.45 is enough.
    EXPECT_EQ(Skylight(Sky, 7, 6.1f, true, 3, true).Aim, ERBLBotLook::Target);
    EXPECT_EQ(Sky.State, 2) << "three panes broken";
    EXPECT_EQ(Skylight(Sky, 7, 6.35f, true, 3, true).Shot, "");
    Skylight(Sky, 7, 6.4f, false, 3, true); // the gun out of hand a moment: the clock keeps running
    Tick = Skylight(Sky, 7, 6.45f, true, 3, true);
    EXPECT_EQ(Tick.Shot, "_2_SkylightShot");
    EXPECT_EQ(Skylight(Sky, 7, 7.8f, true, 3, true).Shot, "");
    // The fall is timed from the previous screenshot at 6.45 s: 1.35 s had passed at 7.8, and 1.45
    // s now exceeds the 1.4 s.
    Tick = Skylight(Sky, 7, 7.9f, true, 3, true);
    EXPECT_EQ(Tick.Shot, "_2_SkylightFall");
    EXPECT_EQ(Tick.Aim, ERBLBotLook::Look) << "the fall's look, on the call that takes it";
    Tick = Skylight(Sky, 7, 20.f, true, 3, true);
    EXPECT_EQ(Tick.Aim, ERBLBotLook::None);
    EXPECT_EQ(Tick.Shot, "");

    // The last pane gone before three broke ends the shooting too; a new take starts over.
    FRBLBotSequence Few;
    Skylight(Few, 1, 2.f, true, 0, true);
    EXPECT_EQ(Skylight(Few, 1, 3.3f, true, 0, true).Shot, "_2_Skylight");
    // With no intact pane left there is nothing to aim at, so this tick gives None, unlike the
    // third-pane case, which still aimed at the target as it ended the shooting.
    EXPECT_EQ(Skylight(Few, 1, 3.4f, true, 1, false).Aim, ERBLBotLook::None);
    EXPECT_EQ(Few.State, 2);
    // A changed key makes Begin drop the old progress and count from 1.5 s, so 2.6 s is 1.1 s in
    // and too early, while 2.8 s is 1.3 s in.
    Skylight(Few, 2, 1.5f, true, 0, true);
    EXPECT_EQ(Few.State, 0);
    EXPECT_EQ(Skylight(Few, 2, 2.6f, true, 0, true).Shot, "");
    EXPECT_EQ(Skylight(Few, 2, 2.8f, true, 0, true).Shot, "_2_Skylight");
}

TEST(RunBotRules, TheShutDoorIsShotUntilItBreaksOrTenSecondsPass)
{
    struct FStep
    {
        float Time;
        bool bBroken;
        ERBLBotLook Aim;
        const char* Shot;
        bool bDone;
    };
    const auto Run = [](const std::vector<FStep>& Steps, const char* Name)
    {
        FRBLBotSequence Door;
        // Starts the clock at 1.5 s, so the first screenshot is not yet due at 2.6 s (1.1 s) but
        // is at 2.8 s (1.3 s).
        Door.Begin(5, 1.5f, true);
        for (const FStep& Step : Steps)
        {
            // Fresh for each tick, so a true value can only come from this call. The 9 s row
            // relies on it: done is reported on the tick of the last screenshot and not again
            // afterwards.
            bool bDone = false;
            Door.Begin(5, Step.Time, true);
            const FRBLBotSequenceStep Out = RBLRunBotShutDoorStep(Door, Step.Time, Step.bBroken, bDone);
            EXPECT_EQ(Out.Aim, Step.Aim) << Name << " at " << Step.Time;
            EXPECT_EQ(std::string(Out.Shot ? Out.Shot : ""), Step.Shot) << Name << " at " << Step.Time;
            EXPECT_EQ(bDone, Step.bDone) << Name << " at " << Step.Time;
        }
    };
    using L = ERBLBotLook;
    // The tick that finds the door broken, at 5.1 s, still aims at it and restarts the clock. At
    // 5.9 s, 0.8 s later, the bot just looks; at 6.1 s, a full second later, the final screenshot
    // is taken.
    Run({{2.6f, false, L::Look, "", false},
         {2.8f, false, L::Look, "_2_ShutDoor", false},
         {5.f, false, L::Target, "", false},
         {5.1f, true, L::Target, "", false},
         {5.9f, true, L::Look, "", false},
         {6.1f, true, L::Look, "_2_ShutDoorShot", true},
         {9.f, true, L::None, "", false}},
        "broken");
    // Shooting starts with the screenshot at 2.8 s, so 12.7 s is 9.9 s in and 12.9 s is 10.1 s in.
    // That tick ends the shooting though it still aims at the door, and the closing screenshot
    // follows a second later.
    Run({{2.8f, false, L::Look, "_2_ShutDoor", false},
         {12.7f, false, L::Target, "", false},
         {12.9f, false, L::Target, "", false},
         {13.9f, false, L::Look, "_2_ShutDoorShot", true}},
        "ten seconds");
}

TEST(RunBotRules, WithAGunTheAimGoesToTheFirstThingThereIsInItsOrder)
{
    const FVector P(1.0, 2.0, 3.0);
    struct FCase
    {
        std::vector<int32_t> Present;
        int32_t Choice;
        bool bFires;
    };
    // Each row from the third on sets a choice against the one ranked just below it, so together
    // they fix the whole order from the shut door down to the plain target. The two look entries
    // win their place like the rest but hold fire, even when a target is present.
    const FCase Cases[] = {
        {{}, -1, false},
        {{RBLBotAimTarget}, RBLBotAimTarget, true},
        {{RBLBotAimBarrel, RBLBotAimTarget}, RBLBotAimBarrel, true},
        {{RBLBotAimCar, RBLBotAimBarrel}, RBLBotAimCar, true},
        {{RBLBotAimDoor, RBLBotAimCar}, RBLBotAimDoor, true},
        {{RBLBotAimStairs, RBLBotAimDoor}, RBLBotAimStairs, true},
        {{RBLBotAimSkyLook, RBLBotAimStairs, RBLBotAimTarget}, RBLBotAimSkyLook, false},
        {{RBLBotAimPane, RBLBotAimSkyLook}, RBLBotAimPane, true},
        {{RBLBotAimShutDoorLook, RBLBotAimPane}, RBLBotAimShutDoorLook, false},
        {{RBLBotAimShutDoor, RBLBotAimShutDoorLook, RBLBotAimTarget}, RBLBotAimShutDoor, true},
    };
    for (const FCase& Case : Cases)
    {
        // Value-initialised so that each aim starts out absent; the rows then fill in the ones
        // they name. The point is the same for all of them, as the choice depends on what is
        // present and not on where it is.
        FRBLBotGunAims Aims{};
        for (const int32_t Index : Case.Present)
        {
            Aims[static_cast<size_t>(Index)] = P;
        }
        // Starts as true so that the rows expecting false, the empty one included, prove that the
        // function writes the flag itself.
        bool bFires = true;
        EXPECT_EQ(RBLRunBotGunAim(Aims, bFires), Case.Choice) << Case.Choice;
        EXPECT_EQ(bFires, Case.bFires) << Case.Choice;
    }
}
