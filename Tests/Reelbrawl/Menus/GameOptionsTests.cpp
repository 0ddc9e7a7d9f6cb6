#include "MenuTestFixture.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLGameOptions.h"
#include "Runs/RBLMenuPage.h"

#include "Audio/AudioStatics.h"

#include "Core/FileUtil.h"
#include "Core/UserSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The settings file the options are read from, written before the game reads it.
void WriteSettings(const std::string& Text)
{
    ASSERT_TRUE(FFileUtil::SaveStringToFile(FUserSettings::GetFilePath(), Text));
    FUserSettings::Reset();
    RBLResetGameOptions();
}

std::string ReadSettings()
{
    std::string Text;
    FFileUtil::LoadFileToString(FUserSettings::GetFilePath(), Text);
    return Text;
}

// Levels out of range in the file are clamped as read; keys that are missing keep their defaults;
// the pawn takes the options at its start.
TEST_F(FMenuTest, OptionsAreReadFromTheSettingsFileAndAppliedAtStart)
{
    WriteSettings("[Reelbrawl.Settings]\nVolume=7\nCameraShake=-2\nbLeftHanded=True\nbBlood=False\n");
    OpenMainMenu();
    const FRBLGameOptions& Options = RBLGetGameOptions();
    EXPECT_EQ(Options.Volume, 3);
    EXPECT_EQ(Options.CameraShake, 0);
    EXPECT_TRUE(Options.bLeftHanded);
    EXPECT_FALSE(Options.bBlood);
    EXPECT_TRUE(Options.bHitFlash);
    EXPECT_TRUE(Options.bHaptics);
    EXPECT_TRUE(Options.bHints);
    EXPECT_TRUE(Options.bTimeSound);
    EXPECT_EQ(Pawn()->PointingHand, 0);
    EXPECT_FLOAT_EQ(FAudioStatics::GetTransientMasterVolume(GetWorld()), 1.f);
}

// Every press on the options page writes all eight keys, applies the change to the pawn at once
// and shows it; a fresh read of the file gives the same record.
TEST_F(FMenuTest, OptionsPageChangesRoundTripThroughTheFileAndApply)
{
    WriteSettings("[Reelbrawl.Settings]\nVolume=3\nCameraShake=3\n");
    OpenMainMenu();
    GameMode()->OnButtonPressed(RBLButtonId::Options);
    ASSERT_EQ(GameMode()->MenuPage, static_cast<int32_t>(ERBLMenuPage::Options));
    ARBLPlayerPawn* Lead = Pawn();

    // VOLUME at 100% goes round to 25%, the master volume with it.
    GameMode()->OnButtonPressed(16);
    EXPECT_FLOAT_EQ(FAudioStatics::GetTransientMasterVolume(GetWorld()), 0.25f);
    ASSERT_NE(FindButton(16), nullptr);
    EXPECT_EQ(FindButton(16)->Label, "VOLUME:  25%");
    GameMode()->OnButtonPressed(16);
    EXPECT_FLOAT_EQ(FAudioStatics::GetTransientMasterVolume(GetWorld()), 0.5f);

    // POINTER HAND: the left hand points at once.
    EXPECT_EQ(Lead->PointingHand, 1);
    GameMode()->OnButtonPressed(15);
    EXPECT_EQ(Lead->PointingHand, 0);
    EXPECT_EQ(FindButton(15)->Label, "POINTER HAND:  LEFT");

    // CAMERA SHAKE at HIGH goes OFF, and a running shake stops.
    Lead->ShakeStart[2] = 1.0;
    Lead->ShakeStrength[2] = 0.8f;
    GameMode()->OnButtonPressed(RBLButtonId::CameraShake);
    EXPECT_EQ(RBLGetGameOptions().CameraShake, 0);
    EXPECT_EQ(Lead->ShakeStrength[2], 0.f);
    EXPECT_EQ(FindButton(RBLButtonId::CameraShake)->Label, "CAMERA SHAKE:  OFF");

    for (int32_t Id : {11, 12, 13, 14, 17})
    {
        GameMode()->OnButtonPressed(Id);
    }
    const FRBLGameOptions Expected = RBLGetGameOptions();
    EXPECT_FALSE(Expected.bBlood || Expected.bHitFlash || Expected.bHaptics || Expected.bHints || Expected.bTimeSound);

    const std::string File = ReadSettings();
    for (const char* Line : {"bBlood=False", "bHitFlash=False", "bHaptics=False", "bHints=False", "bTimeSound=False",
                             "bLeftHanded=True", "Volume=1", "CameraShake=0"})
    {
        EXPECT_NE(File.find(Line), std::string::npos) << Line << "\n" << File;
    }
    FUserSettings::Reset();
    RBLResetGameOptions();
    const FRBLGameOptions& Read = RBLGetGameOptions();
    EXPECT_EQ(Read.bBlood, Expected.bBlood);
    EXPECT_EQ(Read.bHitFlash, Expected.bHitFlash);
    EXPECT_EQ(Read.bHaptics, Expected.bHaptics);
    EXPECT_EQ(Read.bHints, Expected.bHints);
    EXPECT_EQ(Read.bTimeSound, Expected.bTimeSound);
    EXPECT_EQ(Read.bLeftHanded, Expected.bLeftHanded);
    EXPECT_EQ(Read.Volume, Expected.Volume);
    EXPECT_EQ(Read.CameraShake, Expected.CameraShake);
}

// A shake level above the top reads and saves as HIGH.
TEST_F(FMenuTest, ShakeLevelsAboveTheTopAreClampedWhenReadAndSaved)
{
    WriteSettings("[Reelbrawl.Settings]\nCameraShake=4\n");
    OpenMainMenu();
    EXPECT_EQ(RBLGetGameOptions().CameraShake, 3);
    RBLGetGameOptions().CameraShake = 4;
    GameMode()->OnButtonPressed(11);
    EXPECT_NE(ReadSettings().find("CameraShake=3"), std::string::npos) << ReadSettings();
}

// Opening the page saves nothing.
TEST_F(FMenuTest, OpeningTheOptionsPageWritesNothing)
{
    OpenMainMenu();
    GameMode()->OnButtonPressed(RBLButtonId::Options);
    GameMode()->OnButtonPressed(RBLButtonId::Back);
    EXPECT_EQ(ReadSettings().find("Reelbrawl.Settings"), std::string::npos);
}
} // namespace
