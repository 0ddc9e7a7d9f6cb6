/*
 * Checks the JSON text that RBLPlanToJson writes and what RBLPlanFromJson makes of good, odd and
 * broken text. Document builds a small plan text, Read parses it and checks the reader's return
 * value, and ActorOf goes one step further and returns the single actor inside. The expected
 * values fix the form of the text (key order, rounding, keys left out) and the reader's treatment
 * of absent keys, wrong kinds and numbers out of range. Some values do not survive a round trip
 * unchanged, so a change to the writer or the reader can show up in several tests at once.
 */
#include "Locations/RBLPlanJson.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A one-setup plan document with the given setup members and top-level members spliced in.
std::string Document(const std::string& Top, const std::string& SetupMembers = "\"index\":0")
{
    // Top is pasted straight after the theme's value, so a non-empty one must bring its own
    // leading comma. SetupMembers stands alone between the braces and must not have one.
    return "{\"version\":1,\"theme\":\"Mall\"" + Top + ",\"setups\":[{" + SetupMembers + "}]}";
}

// The text is streamed into the failure message because many tests call this helper and the
// failing line alone would not tell which text was read. The plan is returned even when the
// expectation fails.
FRBLLocationPlan Read(const std::string& Text, bool bExpect = true)
{
    FRBLLocationPlan Plan;
    EXPECT_EQ(RBLPlanFromJson(Plan, Text), bExpect) << Text;
    return Plan;
}

FRBLPlanActor ActorOf(const std::string& Members)
{
    const FRBLLocationPlan Plan = Read(Document("", "\"actors\":[{" + Members + "}]"));
    // EXPECT is used because ASSERT cannot return from a function with a result. The next line
    // therefore has to cope with an empty list itself and falls back to a default actor.
    EXPECT_EQ(Plan.setups[0].actors.size(), 1u);
    return Plan.setups[0].actors.empty() ? FRBLPlanActor() : Plan.setups[0].actors[0];
}
} // namespace

TEST(PlanJson, DefaultPlanIsOneLineWithoutOptionalKeys)
{
    const std::string Json = RBLPlanToJson(FRBLLocationPlan());
    EXPECT_EQ(Json, "{\"version\":1,\"seed\":0,\"runSeed\":0,\"location\":0,\"theme\":\"Warehouse\",\"depth\":1,"
                    "\"heat\":0,\"sun\":[255,255,255],\"sky\":[255,255,255],\"sunIntensity\":120,"
                    "\"skyIntensity\":80,\"sunYaw\":20,\"sunPitch\":-62,\"projectilePool\":48,\"shell\":[],"
                    "\"entrances\":[],\"setups\":[]}");
    FRBLLocationPlan Back;
    // The writer's own output is refused here: the default plan has an empty setups list, and a
    // plan needs at least one setup to be read.
    EXPECT_FALSE(RBLPlanFromJson(Back, Json)); // no setup
}

TEST(PlanJson, ColorsAndVectorsRoundHalfUp)
{
    FRBLLocationPlan Plan;
    Plan.sun = FLinearColor(0.5f, 0.0f, 1.0f, 1.0f);
    FRBLPlanSetup& Setup = Plan.setups.emplace_back();
    Setup.mark = FVector(10.5, -10.5, 0.49);
    const std::string Json = RBLPlanToJson(Plan);
    // Half of 255 is 127.5, which is written as 128.
    EXPECT_NE(Json.find("\"sun\":[128,0,255]"), std::string::npos);
    // Halves go up towards the larger number, not away from zero: 10.5 becomes 11, but -10.5
    // becomes -10. 0.49 drops to 0.
    EXPECT_NE(Json.find("\"mark\":[11,-10,0]"), std::string::npos);
    const FRBLLocationPlan Back = Read(Json);
    // The colour comes back as 128/255, about 0.502, and not as the 0.5 that went in. Comparing
    // with the original value would fail.
    EXPECT_EQ(Back.sun, FLinearColor(128 / 255.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(Back.setups[0].mark, FVector(11, -10, 0));
}

TEST(PlanJson, VersionAndThemeAreRequired)
{
    FRBLLocationPlan Plan;
    EXPECT_FALSE(RBLPlanFromJson(Plan, "{\"version\":2,\"theme\":\"Mall\",\"setups\":[{}]}"));
    EXPECT_FALSE(RBLPlanFromJson(Plan, "{\"theme\":\"Mall\",\"setups\":[{}]}"));
    // A version of the wrong kind is refused like a wrong number. It does not fall back to a
    // default, as the optional numbers further down do.
    EXPECT_FALSE(RBLPlanFromJson(Plan, "{\"version\":\"one\",\"theme\":\"Mall\",\"setups\":[{}]}"));
    EXPECT_FALSE(RBLPlanFromJson(Plan, "{\"version\":1,\"setups\":[{}]}"));
    EXPECT_FALSE(RBLPlanFromJson(Plan, "{\"version\":1,\"theme\":\"Moon Base\",\"setups\":[{}]}"));
    EXPECT_FALSE(RBLPlanFromJson(Plan, "[1,2,3]"));
    EXPECT_FALSE(RBLPlanFromJson(Plan, "{\"version\":1,"));
    EXPECT_FALSE(RBLPlanFromJson(Plan, ""));

    // The theme may also be a number inside a string. Unlike the unknown name "Moon Base", "9" is
    // accepted below and gives House. Names and keys match in any mix of upper and lower case.
    EXPECT_EQ(Read("{\"version\":1,\"theme\":\"3\",\"setups\":[{}]}").theme, ERBLTheme::Hospital);
    EXPECT_EQ(Read("{\"version\":1,\"theme\":\"mALL\",\"setups\":[{}]}").theme, ERBLTheme::Mall);
    EXPECT_EQ(Read("{\"version\":1,\"theme\":\"9\",\"setups\":[{}]}").theme, ERBLTheme::House);
    EXPECT_EQ(Read("{\"VERSION\":1,\"Theme\":\"Office\",\"SETUPS\":[{}]}").theme, ERBLTheme::Office);
}

TEST(PlanJson, ElementsMustBeObjects)
{
    FRBLLocationPlan Plan;
    // The empty object is a valid piece and is kept; the number after it makes the whole read
    // fail.
    EXPECT_FALSE(RBLPlanFromJson(Plan, Document(",\"shell\":[{},3]")));
    EXPECT_EQ(Plan.shell.size(), 1u); // what was read before the fault stays
    EXPECT_FALSE(RBLPlanFromJson(Plan, Document(",\"entrances\":[null]")));
    EXPECT_FALSE(RBLPlanFromJson(Plan, Document("", "\"actors\":[[]]")));
    EXPECT_FALSE(RBLPlanFromJson(Plan, Document("", "\"solutions\":[{\"steps\":[1]}]")));
    EXPECT_FALSE(RBLPlanFromJson(Plan, "{\"version\":1,\"theme\":\"Mall\",\"setups\":[\"x\"]}"));
    // An array key holding something else counts as absent.
    EXPECT_TRUE(RBLPlanFromJson(Plan, Document(",\"shell\":{\"a\":1},\"entrances\":7")));
    // The same Plan went through all the calls above, and the first of them left one piece in
    // shell. An empty list here shows that such leftovers do not reach a later read.
    EXPECT_TRUE(Plan.shell.empty());
    // An object in place of the setups array counts as absent too, but setups are required, so
    // here it is an error.
    EXPECT_FALSE(RBLPlanFromJson(Plan, "{\"version\":1,\"theme\":\"Mall\",\"setups\":{}}"));
}

TEST(PlanJson, ReadDefaultsAndClamps)
{
    const FRBLLocationPlan Plan = Read(Document(""));
    // An absent key does not always give the value of a fresh record. A default plan writes white
    // light, yaw 20 and pitch -62, while a text without these keys reads as black, 0 and 0. The
    // intensities, the pool and the depth do agree with the fresh record.
    EXPECT_EQ(Plan.sun, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Plan.sunIntensity, 120);
    EXPECT_EQ(Plan.skyIntensity, 80);
    EXPECT_EQ(Plan.sunYaw, 0);
    EXPECT_EQ(Plan.sunPitch, 0);
    EXPECT_EQ(Plan.projectilePool, 48);
    EXPECT_EQ(Plan.depth, 1);
    const FRBLPlanSetup& Setup = Plan.setups[0];
    EXPECT_EQ(Setup.second, ERBLGag::None);
    EXPECT_EQ(Setup.film, 60);

    struct FCase
    {
        const char* Members;
        int Gag, Second, Only, Shape;
    };
    // Numbers are what the enums must hold as int. Gag is clamped to 0 and 15 and shape to 0 and
    // 4, while 99 for only becomes 23. An absent second is None, which is 16 and not 0, and a
    // second of 9 also ends as 16, where 0, 5 and 6 are kept.
    const FCase Cases[] = {{"\"second\":9", 0, 16, 0, 0},
                           {"\"gag\":40", 15, 16, 0, 0},
                           {"\"gag\":-3,\"second\":5", 0, 5, 0, 0},
                           {"\"second\":6", 0, 6, 0, 0},
                           {"\"second\":0", 0, 0, 0, 0},
                           {"\"only\":99,\"shape\":7", 0, 16, 23, 4},
                           {"\"gag\":\"x\",\"shape\":-1", 0, 16, 0, 0}};
    for (const FCase& C : Cases)
    {
        const FRBLPlanSetup S = Read(Document("", C.Members)).setups[0];
        EXPECT_EQ(static_cast<int>(S.gag), C.Gag) << C.Members;
        EXPECT_EQ(static_cast<int>(S.second), C.Second) << C.Members;
        EXPECT_EQ(static_cast<int>(S.only), C.Only) << C.Members;
        EXPECT_EQ(static_cast<int>(S.shape), C.Shape) << C.Members;
    }

    // Wrong kinds keep their defaults; a vector must be three numbers.
    const FRBLPlanSetup Odd =
        Read(
            Document(
                "",
                "\"film\":\"long\",\"mark\":[1,2],\"boundsMin\":[1,\"2\",3],\"boundsMax\":[4,5,6],\"noTable\":\"yes\""))
            .setups[0];
    EXPECT_EQ(Odd.film, 60);
    EXPECT_EQ(Odd.mark, FVector(0.0));
    // One wrong element spoils the whole vector: the 1 and the 3 around the string are not kept.
    EXPECT_EQ(Odd.boundsMin, FVector(0.0));
    EXPECT_EQ(Odd.boundsMax, FVector(4, 5, 6));
    EXPECT_FALSE(Odd.noTable);

    const FRBLPlanStep Step = Read(Document("", "\"solutions\":[{\"steps\":[{\"verb\":7,\"actor\":\"A\"}]}]"))
                                  .setups[0]
                                  .solutions[0]
                                  .steps[0];
    // Verb 7 is too large and ends as Block, which is written as 4. An absent entrance must read
    // as -1, because 0 is a real entrance.
    EXPECT_EQ(Step.verb, ERBLEditVerb::Block);
    EXPECT_EQ(Step.entrance, -1);

    const FRBLLocationPlan Doors = Read(Document(",\"entrances\":[{\"side\":9},{\"side\":-2,\"width\":90}]"));
    EXPECT_EQ(Doors.entrances[0].side, ERBLSide::Above);
    EXPECT_EQ(Doors.entrances[0].width, 170);
    EXPECT_EQ(Doors.entrances[0].height, 230);
    EXPECT_EQ(Doors.entrances[1].side, ERBLSide::Front);
    EXPECT_EQ(Doors.entrances[1].width, 90);
}

TEST(PlanJson, EntrancePathsAreTriples)
{
    const FRBLLocationPlan Plan =
        Read(Document(",\"entrances\":[{\"path\":[1,2,3,4,5,6,7]},{\"path\":[1,2]},{\"path\":[1,2,3]}]"));
    // Seven numbers give two full triples and the seventh is dropped without an error. Two numbers
    // give no point at all.
    ASSERT_EQ(Plan.entrances[0].path.size(), 2u);
    EXPECT_EQ(Plan.entrances[0].path[1], FVector(4, 5, 6));
    EXPECT_TRUE(Plan.entrances[1].path.empty());
    EXPECT_EQ(Plan.entrances[2].path.size(), 1u);

    FRBLPlanEntrance Entrance;
    Entrance.path = {FVector(1.5, 2, 3), FVector(-4.5, 5, 6)};
    Entrance.headRecess = 150;
    Entrance.headYaw = 180;
    FRBLLocationPlan Out;
    Out.entrances.push_back(Entrance);
    Out.setups.emplace_back();
    const std::string Json = RBLPlanToJson(Out);
    // Path points are rounded like other vectors, so 1.5 becomes 2 and -4.5 becomes -4, and they
    // are written as one flat list, not as nested triples.
    EXPECT_NE(Json.find("\"height\":230,\"path\":[2,2,3,-4,5,6],\"headRecess\":150,\"headYaw\":180}"),
              std::string::npos)
        << Json;
}

TEST(PlanJson, ActorsKeepTheKeysOfTheirKind)
{
    FRBLLocationPlan Plan;
    FRBLPlanSetup& Setup = Plan.setups.emplace_back();
    FRBLPlanActor Barrel;
    Barrel.type = ERBLPlanActorType::Barrel;
    Barrel.name = "B";
    Barrel.slot = "Barrel";
    Barrel.size = FVector(58, 58, 88);
    Barrel.health = 7;  // a cast field: not written for a barrel
    Barrel.surface = 3; // a prop field: not written either
    Barrel.breakable = false;
    FRBLPlanActor Car;
    Car.type = ERBLPlanActorType::Car;
    Car.slot = "Car_Suv";
    Car.speed = 900;
    Car.distance = 4000;
    Car.enterAfter = 6;
    Car.auxA = FVector(520, 1000, 4);
    FRBLPlanActor Pickup;
    Pickup.type = ERBLPlanActorType::Pickup;
    Pickup.weapon = ERBLWeapon::ScopedRifle;
    FRBLPlanActor Boss;
    Boss.type = ERBLPlanActorType::Cast;
    Boss.boss = true;
    Boss.auxA = FVector(-260, 300, 0);
    Boss.fall = FVector(0, 100, 0);
    Boss.slot = "ignored";
    Setup.actors = {Barrel, Car, Pickup, Boss};

    const std::string Json = RBLPlanToJson(Plan);
    const FRBLLocationPlan Back = Read(Json);
    const FRBLPlanActor& B = Back.setups[0].actors[0];
    EXPECT_EQ(B.slot, "Barrel");
    EXPECT_EQ(B.size, FVector(58, 58, 88));
    // The 7 set on the barrel never reached the text, so the reader's default of 2 comes back. The
    // same goes for surface, which returns as 0.
    EXPECT_EQ(B.health, 2);
    EXPECT_EQ(B.surface, 0);
    EXPECT_TRUE(B.breakable); // absent reads as true
    const FRBLPlanActor& C = Back.setups[0].actors[1];
    EXPECT_EQ(C.speed, 900);
    EXPECT_EQ(C.distance, 4000);
    EXPECT_EQ(C.enterAfter, 6);
    EXPECT_EQ(C.auxA, FVector(520, 1000, 4));
    EXPECT_EQ(Back.setups[0].actors[2].weapon, ERBLWeapon::ScopedRifle);
    const FRBLPlanActor& Man = Back.setups[0].actors[3];
    EXPECT_EQ(Man.auxA, FVector(-260, 300, 0));
    EXPECT_EQ(Man.fall, FVector(0, 100, 0));
    EXPECT_TRUE(Man.slot.empty());
    EXPECT_EQ(Man.size, FVector(100.0)); // a cast member's size is not read
    // Of the four actors only the boss has a fall that is not zero. A zero fall or circuit is left
    // out of the text instead of being written as zeros.
    EXPECT_EQ(Json.find("\"fall\":[0,0,0]"), std::string::npos);
    EXPECT_EQ(Json.find("\"circuit\":[0,0,0]"), std::string::npos);

    // A missing size of a prop reads as zero; keys are read without regard to case.
    const FRBLPlanActor Prop = ActorOf("\"type\":1,\"SLOT\":\"Crate\",\"Cuttable\":true,\"breakable\":false");
    EXPECT_EQ(Prop.slot, "Crate");
    EXPECT_TRUE(Prop.cuttable);
    EXPECT_FALSE(Prop.breakable);
    EXPECT_EQ(Prop.size, FVector(0.0));
    // "weapon" is read for every kind, cast keys only for cast.
    const FRBLPlanActor Other = ActorOf("\"type\":3,\"weapon\":40,\"health\":9");
    EXPECT_EQ(Other.weapon, ERBLWeapon::ScopedRifle);
    EXPECT_EQ(Other.health, 2);
    // A type out of range is clamped to Car and does not fail the read.
    EXPECT_EQ(ActorOf("\"type\":12").type, ERBLPlanActorType::Car);
}

TEST(PlanJson, WrittenInTheOrderOfTheRecords)
{
    FRBLLocationPlan Plan;
    // These three keys, like variant, only and shape below, do not appear in the text of a default
    // plan. They are set here so that their place in the order can be checked.
    Plan.unlocks = 5;
    Plan.runLevel = 2;
    Plan.modifier = "NIGHT SHIFT";
    FRBLPlanSetup& Setup = Plan.setups.emplace_back();
    Setup.variant = "COLD STEEL";
    Setup.only = ERBLWeapon::Bow;
    Setup.shape = ERBLSetShape::Street;
    FRBLPlanSolution& Answer = Setup.solutions.emplace_back();
    Answer.note = "Say \"cut\"";
    // The target of a step is rounded to whole tens, halves upwards: 14 becomes 10, 15 becomes 20
    // and -15 becomes -10.
    Answer.steps.emplace_back(ERBLEditVerb::Block, "Gen", FVector(14, 15, -15), 90, 2);
    const std::string Json = RBLPlanToJson(Plan);
    EXPECT_NE(Json.find("\"heat\":0,\"unlocks\":5,\"runLevel\":2,\"modifier\":\"NIGHT SHIFT\",\"sun\""),
              std::string::npos);
    EXPECT_NE(Json.find("\"challengeNote\":\"\",\"variant\":\"COLD STEEL\",\"only\":9,\"shape\":2,\"extentMin\":"),
              std::string::npos);
    EXPECT_NE(Json.find("\"solutions\":[{\"note\":\"Say \\\"cut\\\"\",\"cost\":0,\"steps\":[{\"verb\":4,\"actor\":"
                        "\"Gen\",\"to\":[10,20,-10],\"toYaw\":90,\"entrance\":2}]}]"),
              std::string::npos)
        << Json;
    // The first blank of the whole text must be the one inside NIGHT SHIFT, which is written
    // before the other texts that hold blanks.
    EXPECT_EQ(Json.find_first_of(" \t\r\n"), Json.find(' ', Json.find("NIGHT"))); // the only blanks are in texts
}
