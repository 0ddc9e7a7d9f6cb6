/*
 * Checks how the plan builder places and equips people: facing, firing order, weapon presets,
 * entries, waves, run level extras, perches and the answers offered to the player. Tests open a
 * setup with BeginSetup and then call Add methods on S.B, which put actors into that setup of the
 * shared plan. Methods that return a name give an empty one when nothing could be placed, so names
 * are asserted before FindActor is dereferenced. Builder state such as fireLines, perches and
 * tallBoxes carries over between calls, and several tests edit it directly to force a case.
 */
#include "PlanBuilderFixture.h"

#include "Locations/RBLRunRules.h"

#include <gtest/gtest.h>

TEST(BuilderCast, RiflemenFaceTheMarkAndFireInTurn)
{
    FStageBuilder S;
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
    const FVector Spots[] = {FVector(1400, 0, 0), FVector(1200, 300, 0), FVector(900, -340, 0)};
    // The angles fit a mark at (620, 0). From (1200, 300) the direction is (-580, -300), which is
    // -152.65 degrees and rounds to -155; from (900, -340) it is (-280, 340), which is 129.47 and
    // rounds to 130.
    const int Yaws[] = {180, -155, 130}; // -152.65 and 129.47 degrees, to the nearest 5
    for (int I = 0; I < 3; ++I)
    {
        const FRBLPlanActor& Man = S.B.AddCast("Goon", "Goon", "", "guard", Spots[I]);
        // First shots come at 7, 10 and 13, so the men don't open fire together.
        EXPECT_EQ(Man.firstShot, 7 + 3 * I);
        EXPECT_EQ(Man.yaw, Yaws[I]) << I;
        EXPECT_EQ(Man.weapon, ERBLWeapon::Rifle);
        EXPECT_TRUE(Man.cuttable && Man.movable);
        // The middle argument is 0, 1, 2 for the men of setup 0 and 1000 for the first man of
        // setup 1 below, so men in the same position of different setups don't share a key.
        EXPECT_EQ(Man.seed, static_cast<int>(RBLSeedHash(S.Plan.seed, I, 17)));
        EXPECT_NE(Man.seed, 0);
    }
    // Each rifleman records one line of fire.
    EXPECT_EQ(S.B.fireLines.size(), 3u);
    // The counter is per setup.
    S.BeginSetup(1, ERBLSetShape::Room, 2000, 1800, 900, 520);
    const FRBLPlanActor& First = S.B.AddCast("Goon", "Goon", "", "guard", FVector(3400, 0, 0));
    EXPECT_EQ(First.firstShot, 7);
    EXPECT_EQ(First.seed, static_cast<int>(RBLSeedHash(S.Plan.seed, 1000, 17)));
}

TEST(BuilderCast, PresetsApplied)
{
    FStageBuilder S;
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
    struct FCase
    {
        const char* Name;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        void (*Apply)(const FRBLPlanBuilder&, FRBLPlanActor&);
        ERBLWeapon Weapon;
        int Health, Scale, Shots, Burst, Aim, Range, FirstShot;
        bool bArmored;
        const char* Label;
    };
    const FCase Cases[] = {
        {"armored", [](const FRBLPlanBuilder& B, FRBLPlanActor& A) { B.MakeArmored(A); }, ERBLWeapon::Rifle, 2, 110, 3,
         17, 32, 3200, 24, true, "Armored Gunner"},
        {"sniper", [](const FRBLPlanBuilder& B, FRBLPlanActor& A) { B.MakeSniper(A); }, ERBLWeapon::Sniper, 2, 100, 1,
         32, 14, 3600, 22, false, "Sniper"},
        {"machine gunner", [](const FRBLPlanBuilder& B, FRBLPlanActor& A) { B.MakeMachineGunner(A); },
         ERBLWeapon::Rifle, 2, 100, 3, 14, 30, 2600, 7, false, "Machine Gunner"},
    };
    for (const FCase& Case : Cases)
    {
        FRBLPlanActor Man;
        // Every preset starts from the same rifleman with a first shot of 7. That shows which
        // fields a preset replaces: the machine gunner keeps 7, while the sniper moves to 22 and
        // the armored man to 24.
        Man.weapon = ERBLWeapon::Rifle;
        Man.firstShot = 7;
        Case.Apply(S.B, Man);
        EXPECT_EQ(Man.weapon, Case.Weapon) << Case.Name;
        EXPECT_EQ(Man.health, Case.Health) << Case.Name;
        EXPECT_EQ(Man.scale, Case.Scale) << Case.Name;
        EXPECT_EQ(Man.shots, Case.Shots) << Case.Name;
        EXPECT_EQ(Man.burst, Case.Burst) << Case.Name;
        EXPECT_EQ(Man.aimError, Case.Aim) << Case.Name;
        EXPECT_EQ(Man.range, Case.Range) << Case.Name;
        EXPECT_EQ(Man.firstShot, Case.FirstShot) << Case.Name;
        EXPECT_EQ(Man.armored, Case.bArmored) << Case.Name;
        EXPECT_EQ(Man.label, Case.Label) << Case.Name;
    }
    // "At least": a later first shot is kept.
    FRBLPlanActor Late;
    // 40 is already later than the 24 an armored man needs, so it must not be pulled forward.
    Late.firstShot = 40;
    S.B.MakeArmored(Late);
    EXPECT_EQ(Late.firstShot, 40);

    // Unlike the presets, which change a loose actor, this call adds one to the setup, so he is
    // read from the end of its list.
    S.B.AddStarterThug();
    const FRBLPlanActor& Thug = S.Setup().actors.back();
    EXPECT_EQ(Thug.weapon, ERBLWeapon::Pistol);
    EXPECT_TRUE(Thug.near);
    EXPECT_EQ(Thug.health, 1);
    EXPECT_EQ(Thug.firstShot, 15);
    EXPECT_EQ(Thug.range, 600);
    EXPECT_EQ(Thug.at, FVector(680, -110, 0)); // beside the barrier cover (200 wide)
    EXPECT_EQ(Thug.role, "starter");
}

TEST(BuilderCast, EntryUnderRushJob)
{
    struct FCase
    {
        int Heat, In, Out;
    };
    // With heat 8 or 63 the results fit a wait cut to 0.7, rounded, but no less than 5: 30 gives
    // 21, 45 gives 31.5 and so 32, and 4 gives 2.8, which is raised to 5. With heat 0 the wait is
    // unchanged, so 4 stays 4 and the minimum doesn't apply.
    const FCase Cases[] = {{8, 4, 5}, {8, 30, 21}, {8, 100, 70}, {0, 4, 4}, {0, 30, 30}, {63, 45, 32}};
    for (const FCase& Case : Cases)
    {
        FStageBuilder S;
        S.Params.heat = Case.Heat;
        S.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
        const int Door = S.B.AddEntrance(ERBLSide::Front, 0);
        FRBLPlanActor Man;
        S.B.SetEntry(Man, Door, Case.In, 2);
        EXPECT_EQ(Man.enterAfter, Case.Out) << Case.Heat << " " << Case.In;
        EXPECT_EQ(Man.entrance, Door);
        // The first shot is the same for every case, however long the wait before he enters.
        EXPECT_EQ(Man.firstShot, 5);
        EXPECT_EQ(Man.wave, 2);
        EXPECT_EQ(Man.hint, "He runs in later - cut him and he never arrives");
        EXPECT_EQ(S.B.lanes.size(), 1u);
    }
}

TEST(BuilderCast, WaveGroupsRotate)
{
    FStageBuilder S;
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
    struct FCase
    {
        int RunLevel, Setup, Member, Group;
    };
    // The rows fit this rule: n is the run level held between 1 and 5, and the group is n - 1 -
    // ((setup + member) mod n). Run level 5, setup 4, member 3 gives 4 - (7 mod 5) = 2. Run level
    // 6 counts as 5, and levels 0 and 1 have just group 0.
    const FCase Cases[] = {
        {0, 0, 0, 0}, {1, 3, 2, 0}, {2, 0, 0, 1}, {2, 0, 1, 0}, {2, 1, 0, 0}, {3, 0, 0, 2},
        {3, 0, 1, 1}, {3, 2, 2, 1}, {5, 0, 0, 4}, {5, 1, 0, 3}, {5, 4, 3, 2}, {6, 0, 0, 4},
    };
    for (const FCase& Case : Cases)
    {
        // The two builder fields are set directly, so one stage serves all rows without new
        // setups.
        S.B.runLevel = Case.RunLevel;
        S.B.setupIndex = Case.Setup;
        EXPECT_EQ(S.B.WaveGroupOf(Case.Member), Case.Group) << Case.RunLevel << " " << Case.Setup << " " << Case.Member;
    }
}

TEST(BuilderCast, RunLevelOneAddsMachineGunners)
{
    for (const int RunLevel : {0, 1})
    {
        FStageBuilder S;
        S.Params.runLevel = RunLevel;
        // The stage was constructed before the run level changed, so the builder is initialised
        // again from the new parameters before a setup begins.
        S.B = FRBLPlanBuilder::Init(S.Params, S.Plan, 0);
        S.BeginSetup(0, ERBLSetShape::Room, 0, 1900, 940, 520);
        S.B.AddGoon("guard", false);
        S.B.AddRunLevelCast(false);
        int Gunners = 0;
        int Cast = 0;
        for (const FRBLPlanActor& A : S.Setup().actors)
        {
            // The actor list can hold things other than people, so they are filtered by type
            // before counting.
            Cast += A.type == ERBLPlanActorType::Cast ? 1 : 0;
            Gunners += A.label == "Machine Gunner" ? 1 : 0;
        }
        // One guard is placed by hand, so run level 0 leaves one man and run level 1 gives two.
        EXPECT_EQ(Cast, 1 + RunLevel);
        EXPECT_EQ(Gunners, RunLevel); // no promotion below run level 2
    }
}

TEST(BuilderCast, RunLevelCastInAFinalStand)
{
    FStageBuilder S(ERBLTheme::Warehouse, 5);
    S.Params.runLevel = 4;
    S.B = FRBLPlanBuilder::Init(S.Params, S.Plan, 0);
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1900, 940, 520);
    // Gag and wave count belong to the setup, so they can be set only after BeginSetup and must be
    // in place before the extra cast is added.
    S.Setup().gag = ERBLGag::FinalStand;
    S.Setup().waves = 4;
    S.B.AddEntrance(ERBLSide::Front, 0);
    S.B.AddEntrance(ERBLSide::Left, 0);
    S.B.AddEntrance(ERBLSide::Right, 0);
    for (int I = 0; I < 3; ++I)
    {
        S.B.AddGoon("guard", false);
    }
    // Remembering the size limits the checks to what AddRunLevelCast appends, leaving out the
    // three guards.
    const size_t Before = S.Setup().actors.size();
    S.B.AddRunLevelCast(true);
    int Added = 0;
    for (size_t I = Before; I < S.Setup().actors.size(); ++I)
    {
        const FRBLPlanActor& A = S.Setup().actors[I];
        if (A.type != ERBLPlanActorType::Cast)
        {
            continue;
        }
        ++Added;
        EXPECT_TRUE(A.label == "Machine Gunner" || A.label == "Sniper" || A.label == "Armored Guard" ||
                    A.label == "Slugger" || A.label == "Swordsman")
            << A.label;
        // Men without a door have a negative entrance and no wave requirement here. Those with one
        // must come in waves 1 to 3 of the four, so none of them belongs to wave 0.
        if (A.entrance >= 0)
        {
            EXPECT_GE(A.wave, 1);
            EXPECT_LE(A.wave, 3);
        }
    }
    // The allowance is an upper bound, not an exact count; the test asks for at least one man
    // within it.
    EXPECT_LE(Added, RBLRunLevelExtraCast(4, true));
    EXPECT_GE(Added, 1);
}

TEST(BuilderCast, SecondBladeFighterIsASlugger)
{
    FStageBuilder S(ERBLTheme::Warehouse, 3);
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1900, 940, 520);
    const std::string First = S.B.AddFighter(-1, 0, 0, true, "threat");
    const std::string Second = S.B.AddFighter(-1, 0, 0, true, "threat");
    const std::string Third = S.B.AddFighter(-1, 0, 0, true, "threat");
    ASSERT_FALSE(First.empty());
    ASSERT_FALSE(Second.empty());
    ASSERT_FALSE(Third.empty());
    // Blade fighters alternate between katana and bat in the order they are added.
    EXPECT_EQ(S.B.FindActor(First)->label, "Swordsman");
    EXPECT_EQ(S.B.FindActor(First)->weapon, ERBLWeapon::Katana);
    EXPECT_EQ(S.B.FindActor(Second)->label, "Slugger");
    EXPECT_EQ(S.B.FindActor(Second)->weapon, ERBLWeapon::Bat);
    EXPECT_EQ(S.B.FindActor(Third)->label, "Swordsman");
    for (const std::string& Name : {First, Second, Third})
    {
        const FRBLPlanActor* A = S.B.FindActor(Name);
        EXPECT_TRUE(A->closeCombat);
        EXPECT_GE(A->at.X - S.B.mark.X, 200); // ahead of the mark, in sight
        // The sideways offset may not exceed the distance ahead, which keeps him within 45 degrees
        // of straight ahead: at 300 forward he may stand at most 300 to either side.
        EXPECT_LE(std::abs(A->at.Y), A->at.X - S.B.mark.X);
        // The Slugger's name contains Swordsman as well, so the weapon must be read from the
        // actor, not from his name.
        EXPECT_NE(Name.find("_Swordsman_"), std::string::npos);
    }
    const std::string Bare = S.B.AddFighter(-1, 0, 0, false, "threat");
    ASSERT_FALSE(Bare.empty());
    EXPECT_EQ(S.B.FindActor(Bare)->label, "Fighter");
    EXPECT_EQ(S.B.FindActor(Bare)->weapon, ERBLWeapon::None);
    // This switch has to be off again after the fighters are placed, since it lives in the builder
    // and would otherwise carry over to later calls.
    EXPECT_FALSE(S.B.needSightToMark);
}

TEST(BuilderCast, HiddenPerchIsNeverUsed)
{
    FStageBuilder S(ERBLTheme::Warehouse, 3);
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1900, 940, 520);
    // The perch is pushed in by hand as kind 0 and not taken, 400 above the floor, with a fall of
    // 100 to the side.
    S.B.perches.push_back({FVector(1500, 0, 400), FVector(0, -100, 0), 0, false});
    // A colliding piece between the mark's eye and the perch.
    S.B.AddShellPiece("Screen", "Wall_Brick", FVector(1100, 0, 300), FVector(20, 400, 400), true, true, 0);
    EXPECT_EQ(S.B.AddPerchGoon(false), "");
    // Only colliding pieces block the view, so clearing the flag opens the line without removing
    // the screen. The refused attempt before this must also have left the perch free, or the later
    // success would be impossible.
    S.Plan.shell.back().collide = false;
    // The far-roof flag only takes kind 3.
    EXPECT_EQ(S.B.AddPerchGoon(true), "");
    const std::string Name = S.B.AddPerchGoon(false);
    ASSERT_FALSE(Name.empty());
    const FRBLPlanActor* Man = S.B.FindActor(Name);
    EXPECT_EQ(Man->label, "Balcony Gunman");
    EXPECT_EQ(Man->role, "perch");
    EXPECT_FALSE(Man->movable);
    EXPECT_EQ(Man->fall, FVector(0, -100, 0));
    // Range is 1.3 times the distance to the mark, rounded, but at least 2600. The minimum
    // therefore decides up to 2000 cm, where 1.3 times the distance is exactly 2600.
    EXPECT_EQ(Man->range,
              std::max(2600, static_cast<int>(std::floor(1.3 * FVector::Dist(S.B.mark, FVector(1500, 0, 400)) + 0.5))));
    EXPECT_TRUE(S.B.perches[0].taken);
    // The only perch is now taken, so a second gunman has nowhere to go.
    EXPECT_EQ(S.B.AddPerchGoon(false), "");
}

TEST(BuilderCast, BarrelMoveMadeVisible)
{
    FStageBuilder S(ERBLTheme::Warehouse, 3);
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1900, 940, 520);
    const std::string Barrel = S.B.AddBarrel();
    ASSERT_FALSE(Barrel.empty());
    // A tall box hides the target from the mark; the nearest visible candidate on 70 cm takes its place.
    S.B.tallBoxes.push_back({1150.f, -10.f, 1190.f, 10.f});
    std::vector<FRBLPlanSolution> Answers;
    FRBLPlanSolution Answer;
    Answer.note = "Drag the barrel";
    Answer.steps.emplace_back(ERBLEditVerb::Restore, Barrel, FVector(0, 0, 0), 0, -1);
    Answer.steps.emplace_back(ERBLEditVerb::Move, Barrel, FVector(1300, 0, 0), 0, -1);
    // Lines from earlier placement are cleared so that the single one added by the answer can be
    // counted.
    S.B.fireLines.clear();
    S.B.AddAnswer(Answers, Answer);
    ASSERT_EQ(Answers.size(), 1u);
    const FVector To = Answers[0].steps[1].to;
    EXPECT_TRUE(S.B.IsSeenFromMark(To));
    // The 10 cm tolerance allows for a candidate that isn't exactly on the 70 cm ring.
    EXPECT_NEAR(FVector::Dist2D(To, FVector(1300, 0, 0)), 70, 10);
    ASSERT_EQ(S.B.fireLines.size(), 1u);
    // The line of fire must lead to the moved target, not to the point first asked for.
    EXPECT_EQ(S.B.fireLines[0], To);

    // Nowhere to see it from: the answer is dropped.
    S.B.tallBoxes.push_back({700.f, -2000.f, 720.f, 2000.f});
    Answers.clear();
    S.B.AddAnswer(Answers, Answer);
    EXPECT_TRUE(Answers.empty());
    // A missing actor or no steps drop it too.
    FRBLPlanSolution Missing;
    Missing.steps.emplace_back(ERBLEditVerb::Cut, "Gen_L1_S1_Nobody_01", FVector(0, 0, 0), 0, -1);
    S.B.AddAnswer(Answers, Missing);
    S.B.AddAnswer(Answers, FRBLPlanSolution());
    EXPECT_TRUE(Answers.empty());
    FRBLPlanSolution Cut;
    // The wide box still stands, yet this answer is accepted: a Cut has no destination that must
    // be seen.
    Cut.steps.emplace_back(ERBLEditVerb::Cut, Barrel, FVector(0, 0, 0), 0, -1);
    S.B.AddAnswer(Answers, Cut);
    EXPECT_EQ(Answers.size(), 1u);
}

TEST(BuilderCast, BossCallAndRooftopSniper)
{
    FStageBuilder S(ERBLTheme::Warehouse, 3);
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1900, 940, 520);
    const int Door = S.B.AddEntrance(ERBLSide::Front, 0);
    std::vector<std::string> Names;
    S.B.AddBossCallRunner(Door, 1, false, true, Names);
    S.B.AddBossCallRunner(Door, 2, true, false, Names);
    // Names collects the runners in call order, and the size is checked before it is indexed.
    ASSERT_EQ(Names.size(), 2u);
    const FRBLPlanActor* Armored = S.B.FindActor(Names[0]);
    // A wait of -1 goes with entry by boss phase instead of by time.
    EXPECT_EQ(Armored->enterAfter, -1);
    EXPECT_EQ(Armored->bossPhase, 1);
    EXPECT_EQ(Armored->wave, 2);
    // This is below the 24 that MakeArmored enforces, so a runner's own first shot has to be
    // applied after the armored preset.
    EXPECT_EQ(Armored->firstShot, 8);
    EXPECT_TRUE(Armored->armored);
    const FRBLPlanActor* Pistol = S.B.FindActor(Names[1]);
    EXPECT_EQ(Pistol->hint, "Runs in when the boss is nearly finished");
    EXPECT_EQ(Pistol->weapon, ERBLWeapon::Pistol);
    EXPECT_EQ(Pistol->firstShot, 4);

    // A second stage keeps the roof apart from the room's entrances and cast.
    FStageBuilder Roof(ERBLTheme::Office, 3);
    Roof.BeginSetup(0, ERBLSetShape::Rooftops, 0, 1700, 1300, 100);
    const std::string Sniper = Roof.B.AddRooftopSniper(2);
    ASSERT_FALSE(Sniper.empty());
    const FRBLPlanActor* Man = Roof.B.FindActor(Sniper);
    EXPECT_EQ(Man->label, "Rooftop Sniper");
    EXPECT_EQ(Man->weapon, ERBLWeapon::Sniper);
    // Burst, aim error, range and first shot all differ from the plain sniper preset, which has
    // 32, 14, 3600 and 22, so the rooftop values must survive that preset.
    EXPECT_EQ(Man->burst, 60);
    EXPECT_EQ(Man->aimError, 3);
    EXPECT_GE(Man->range, 12000);
    EXPECT_EQ(Man->firstShot, 85);
    EXPECT_EQ(Man->role, "threat");
}
