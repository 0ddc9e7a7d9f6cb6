/*
 * Pins the exact text, file names and bytes of the saved summary of a locked scene. The expected
 * strings are compared whole, so a changed space, line break or digit count fails a test. The
 * helpers get plain values and no game world is opened.
 */
#include "SceneFlow/RBLTakeSummary.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(LockedScene, WithoutEditsTheArrayHoldsAnEmptyLine)
{
    // With no edits the brackets enclose an empty line. The float 12.345f lies slightly above
    // 12.345, so two decimals give 12.35.
    EXPECT_EQ(RBLFormatLockedScene("L_Warehouse", 1, 12.345f, 3, 0, {}),
              "{\n  \"scene\": \"L_Warehouse\",\n  \"locked\": true,\n  \"take\": 1,\n  \"durationSeconds\": 12.35,\n"
              "  \"enemiesKilled\": 3,\n  \"editsUsed\": 0,\n  \"edits\": [\n\n  ]\n}\n");
}

TEST(LockedScene, EntriesAreSeparatedByACommaAndALineBreak)
{
    // Both flags are set: the edit reads "move", while "cut" is still reported as true. 1700.04 is
    // written as 1700.0 and 90.06 as 90.1.
    FRBLLockedEdit Moved;
    Moved.Actor = "Barrel";
    Moved.bMoved = true;
    Moved.bCut = true;
    Moved.Location = FVector(1700.04, -200.0, 50.0);
    Moved.Yaw = 90.06;
    FRBLLockedEdit Cut;
    Cut.Actor = "Crate";
    Cut.bCut = true;
    Cut.Location = FVector(900.0, -180.0, 40.0);
    // An entry that is neither moved nor cut is written as "restore".
    FRBLLockedEdit Restored;
    Restored.Actor = "Bottle";
    Restored.Location = FVector(900.0, -180.0, 90.0);
    Restored.Yaw = -45.0;
    EXPECT_EQ(
        RBLFormatLockedScene("L_TestStage", 2, 3.0f, 0, 4, {Moved, Cut, Restored}),
        "{\n  \"scene\": \"L_TestStage\",\n  \"locked\": true,\n  \"take\": 2,\n  \"durationSeconds\": 3.00,\n"
        "  \"enemiesKilled\": 0,\n  \"editsUsed\": 4,\n  \"edits\": [\n"
        "    { \"actor\": \"Barrel\", \"edit\": \"move\", \"cut\": true, \"location\": [1700.0, -200.0, 50.0], "
        "\"yaw\": 90.1 },\n"
        "    { \"actor\": \"Crate\", \"edit\": \"cut\", \"cut\": true, \"location\": [900.0, -180.0, 40.0], "
        "\"yaw\": 0.0 },\n"
        "    { \"actor\": \"Bottle\", \"edit\": \"restore\", \"cut\": false, \"location\": [900.0, -180.0, 90.0], "
        "\"yaw\": -45.0 }\n"
        "  ]\n}\n");
}

TEST(LockedScene, FileNames)
{
    // Indices count from zero: in a run 0 and 2 become L1 and S3. Outside a run the fifth argument
    // gives the number, so 11 becomes Scene12.
    EXPECT_EQ(RBLLockedSceneFileName(true, 12345, 0, 2, 7, "L_Generated"), "Run_12345_L1_S3_Locked.json");
    EXPECT_EQ(RBLLockedSceneFileName(false, 12345, 0, 2, 0, "L_TestStage"), "Scene01_L_TestStage_Locked.json");
    EXPECT_EQ(RBLLockedSceneFileName(false, 0, 0, -1, 11, "L_Rooftop"), "Scene12_L_Rooftop_Locked.json");
}

TEST(LockedScene, PlainTextStaysEightBitOtherTextBecomesUtf16)
{
    EXPECT_EQ(RBLEncodeSavedText("{\n}\n"), "{\n}\n");
    // "é" and a character beyond the basic plane (a surrogate pair).
    const std::string Encoded = RBLEncodeSavedText("a\xC3\xA9\xF0\x9F\x8E\xAC");
    // The length is passed because the text holds zero bytes. U+1F3AC becomes D83C DFAC, low byte
    // first. The literal is split after \xFE so that the "a" is not read as a hex digit.
    const std::string Expected("\xFF\xFE"
                               "a\x00"
                               "\xE9\x00"
                               "\x3C\xD8\xAC\xDF",
                               10);
    EXPECT_EQ(Encoded, Expected);
}
} // namespace
