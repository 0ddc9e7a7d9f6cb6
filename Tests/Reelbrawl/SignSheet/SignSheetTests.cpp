/*
 * Spawns a full menu page of signs in a headless world, photographs it and measures the saved
 * picture. The renderer starts once for the suite, while each test gets its own engine loop and
 * world. BuildSheet places the signs on the plane X = 0 and points a 90 degree camera at them; the
 * test then ticks, requests a screenshot, ticks again and reads the PNG back from disk. Page
 * positions in centimetres become pixels through Project, so the camera set-up, the picture size
 * and that formula have to change together. The sample points and gaps in the test are likewise
 * tied to the positions in BuildSheet.
 */
#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLSignContent.h"
#include "SceneFlow/RBLTextUtilities.h"

#include "Render/CameraComponent.h"
#include "Render/ImageUtils.h"
#include "Render/LightActors.h"
#include "Render/LightComponent.h"
#include "Render/RenderModule.h"
#include "Render/ScreenshotRequest.h"
#include "Render/SkyLightComponent.h"
#include "Render/TextRenderComponent.h"
#include "Render/Texture2D.h"

#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/PlayerCameraManager.h"
#include "World/PlayerController.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The sign sheet: a menu backdrop with one sign of every style (switch, value, heading and card
// forms among them), a cutting-room desk column and a timeline bar, rendered headless and saved as
// "Screenshots/RBL_SignSheet.png" in the saved-data folder (the test's "Saved" folder unless
// RBL_SAVED_DIR names another).
namespace
{
constexpr int Width = 2560;
constexpr int Height = 1440;
// The eye stands 225 cm in front of the page and looks along +X, so right on the page is +Y. Its
// height of 132 is the page height that lands in the middle of the picture.
const FVector Eye(-225.0, 0.0, 132.0);

// A stand-in game logo: a film strip with a warm title band.
UTexture2D* MakeLogoPicture()
{
    constexpr int W = 512;
    constexpr int H = 128;
    UTexture2D* Logo = UTexture2D::CreateTransient(W, H);
    std::vector<FColor>& Pixels = Logo->GetPixels();
    for (int Y = 0; Y < H; ++Y)
    {
        for (int X = 0; X < W; ++X)
        {
            const bool bStrip = Y >= 14 && Y < 114;
            // Holes repeat every 32 pixels and are 12 wide and 8 high, in rows 18 to 25 and 102 to
            // 109. They stay at alpha 0 like the area outside the strip.
            const bool bHole = (Y < 30 || Y >= 98) && (X % 32) >= 10 && (X % 32) < 22 &&
                               ((Y >= 18 && Y < 26) || (Y >= 102 && Y < 110));
            const bool bBand = Y >= 38 && Y < 90;
            FColor C(0, 0, 0, 0);
            if (bStrip && !bHole)
            {
                C = FColor(30, 24, 20, 235);
            }
            // Drawn after the strip, so rows 38 to 89 replace it. Halfway across, at X = 256, T is
            // 0.5 and the colour is (227, 90, 18).
            if (bBand)
            {
                const float T = static_cast<float>(X) / W;
                C = FColor(static_cast<uint8_t>(200 + 55 * T), static_cast<uint8_t>(60 + 60 * T), 18, 255);
                // Cream dashes, 40 pixels on and 40 off, along the top eight rows of the band.
                if ((X / 40) % 2 == 0 && Y < 46)
                {
                    C = FColor(240, 230, 210, 255);
                }
            }
            Pixels[static_cast<size_t>(Y) * W + X] = C;
        }
    }
    // Called after the last pixel is written, so that the texture resource is built from the
    // finished picture.
    Logo->UpdateResource();
    return Logo;
}

bool IsBright(const FColor& C)
{
    // The limit is an average of 140 per channel. Normal sign text (231, 218, 190) adds up to 639
    // and counts, the dim text of a disabled sign (64, 66, 73) adds up to 203 and does not.
    return int(C.R) + int(C.G) + int(C.B) > 420;
}
} // namespace

// Holds one world per test. The sign pointers are plain references to actors the world spawned, so
// they must not be used once the loop has exited.
class SignSheet : public ::testing::Test
{
public:
    // Starts the renderer once, at the size that Project and At assume. The result is only stored
    // here; SetUp reports a failure for the test that needs it.
    static void SetUpTestSuite()
    {
        FWorldModule::Startup();
        FRenderStartupParams Params;
        Params.Mode = ERenderMode::Headless;
        Params.Width = Width;
        Params.Height = Height;
        Params.bDrawGameViewHeadless = true;
        bRendering = FRenderModule::Startup(Params);
    }

    static void TearDownTestSuite() { FRenderModule::Shutdown(); }

protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, which is
        // why TearDown checks Loop for null.
        ASSERT_TRUE(bRendering) << "no headless GL context: " << FRenderModule::GetLastError();
        const char* Saved = std::getenv("RBL_SAVED_DIR");
        if (!Saved || !*Saved)
        {
            char Cwd[4096] = {};
            ASSERT_NE(getcwd(Cwd, sizeof(Cwd)), nullptr);
            // An empty variable counts as unset, so overwriting has to be on: without it setenv
            // would keep the existing empty value. The setting lasts for the rest of the process.
            setenv("RBL_SAVED_DIR", (std::string(Cwd) + "/Saved").c_str(), 1);
        }
        // Sign content and the map are registered before the loop starts, because StartMap refers
        // to the map by its path and the signs look their assets up when they are laid out.
        RBLRegisterSignContent();
        FMapData Map;
        Map.PackagePath = "/Game/Test/L_SignSheet";
        FMapFile::RegisterMap(Map);
        FEngineLoopParams Params;
        Params.bHeadless = true;
        // With a fixed step a frame counts as 1/60 s however long it takes to draw, so hover and
        // press effects are equally far along in the picture on a slow machine.
        Params.bFixedStep = true;
        Params.FixedDeltaSeconds = 1.0 / 60.0;
        Params.StartMap = Map.PackagePath;
        std::string Error;
        Loop = std::make_unique<FEngineLoop>();
        ASSERT_TRUE(Loop->Init(Params, Error)) << Error;
        World = GEngine ? GEngine->GetCurrentWorld() : nullptr;
        ASSERT_NE(World, nullptr);
    }

    void TearDown() override
    {
        if (Loop)
        {
            // Exit runs while the loop object still exists; only then is it destroyed.
            Loop->Exit();
        }
        Loop.reset();
    }

    void Tick(int Frames)
    {
        for (int I = 0; I < Frames; ++I)
        {
            Loop->Tick();
        }
    }

    // A sign at (right, up) cm from the page centre, facing the eye.
    ARBLButton* Sign(int32_t Id, const std::string& Label, float Right, float Up, float W, float H, float T,
                     bool bEnabled, ERBLSignStyle Style = ERBLSignStyle::Auto)
    {
        // The yaw of 180 turns the front, which faces +X when unrotated, towards the eye at
        // negative X.
        ARBLButton* Button = World->SpawnActor<ARBLButton>(FVector(0.0, Right, Up), FRotator(0.0, 180.0, 0.0));
        // A non-fatal check, since gtest's ASSERT macros return without a value and cannot be used
        // in a function that returns a pointer.
        EXPECT_NE(Button, nullptr);
        if (Button)
        {
            // An explicit style is set before Setup so that the first layout already uses it. With
            // Auto, Setup picks the style itself.
            if (Style != ERBLSignStyle::Auto)
            {
                Button->SetStyle(Style);
            }
            Button->Setup(Id, Label, W, H, T, bEnabled);
        }
        Signs.push_back(Button);
        return Button;
    }

    // Builds the whole page before the first tick: lights, backdrop, signs by column, then the
    // camera. Moving or resizing a sign in the two middle columns also moves the gaps and sample
    // points that the test measures.
    void BuildSheet()
    {
        ADirectionalLight* Sun =
            World->SpawnActor<ADirectionalLight>(FVector(0.0, 0.0, 1000.0), FRotator(-40.0, 30.0, 0.0));
        Sun->GetComponent()->SetIntensity(0.6f);
        ASkyLight* Sky = World->SpawnActor<ASkyLight>(FVector(0.0, 0.0, 1000.0), FRotator(0.0, 0.0, 0.0));
        Sky->GetLightComponent()->SetIntensity(0.3f);

        const FVector Right(0.0, 1.0, 0.0);
        RBLSpawnMenuBackdrop(World, Eye, FVector::ZeroVector, Right, 176.f, 8.f, true);

        // The page's head: logo and the amber line under it.
        ARBLButton* Logo = Sign(0, "REELBRAWL", 0.f, 214.f, 150.f, 26.f, 15.f, false, ERBLSignStyle::Logo);
        // Setup has run by now, so the sign has its picture instance if it is going to have one;
        // the picture can only be set on that instance.
        if (Logo->PictureMID)
        {
            Logo->PictureMID->SetTextureParameterValue("Image", MakeLogoPicture());
        }
        ARBLButton* Line = Sign(0, "RUN 4 IS NEXT  -  EVERY RUN YOU CLEAR MAKES THE NEXT ONE HARDER", 0.f, 191.f, 176.f,
                                6.4f, 4.6f, false);
        Line->Text->SetTextRenderColor(FColor(255, 176, 32));
        // Needed after colouring the text directly: the sign then takes the amber as an override
        // and keeps it through later layouts.
        Line->UpdateVisualState();

        // Left column: the button forms.
        const float L = -56.f;
        // The left column is 104 wide around -56, so it spans -108 to -4. Rows are 19 apart and 15
        // high, which leaves gaps of 4 cm; the first runs from 168.5 down to 164.5.
        Sign(700, "NEW RUN  (No. 4)", L, 176.f, 104.f, 15.f, 6.5f, true);
        Sign(701, "CONTINUE RUN", L, 157.f, 104.f, 15.f, 6.5f, true)->SetHovered(true);
        Sign(11, "BLOOD:  ON", L, 138.f, 104.f, 15.f, 6.5f, true);
        Sign(13, "VIBRATION:  OFF", L, 119.f, 104.f, 15.f, 6.5f, true);
        Sign(16, "VOLUME:  80%", L, 100.f, 104.f, 15.f, 6.5f, true);
        Sign(38, "CAM 1 LENS:\nWIDE 18mm", L, 81.f, 104.f, 15.f, 6.5f, true);
        Sign(35, "AUTO\ncameras, cuts, slow motion", L, 62.f, 104.f, 15.f, 6.5f, true);
        Sign(702, "SEEDED RUN", L, 43.f, 104.f, 15.f, 6.5f, false);

        // Right column: title, tiles, field, timeline, card and award.
        const float R = 56.f;
        Sign(0, "PRACTICE", R, 176.f, 104.f, 15.f, 6.5f, false, ERBLSignStyle::Title);
        // Three tiles of 33 with gaps of 2.5 add up to 104, so the row fills the same width as the
        // single signs, from 4 to 108.
        Sign(2, "RANGE", R - 35.5f, 157.f, 33.f, 15.f, 6.5f, true);
        // The press glow lasts 0.16 s and the sheet runs four frames of 1/60 s, so it is still
        // visible in the picture, at roughly 0.58 of its starting strength.
        Sign(3, "DOJO", R, 157.f, 33.f, 15.f, 6.5f, true)->Press();
        Sign(4, "CAGE", R + 35.5f, 157.f, 33.f, 15.f, 6.5f, true);
        ARBLButton* Key =
            Sign(940, "RUNWAY\nkey saved on this computer", R, 138.f, 104.f, 15.f, 5.f, false, ERBLSignStyle::Field);
        Key->SetIcon(63);
        ARBLButton* Bar = Sign(34, "4.2s / 12.0s\nCAM 2     1x     KILLS 1/3", R, 109.f, 76.f, 26.f, 2.8f, true);
        // The lanes need exactly 512 samples each; SetTimelineLanes refuses other lengths. Over 12
        // seconds that is about 43 samples per second.
        std::vector<FColor> Cameras(512);
        std::vector<FColor> Speed(512);
        std::vector<FColor> Marks(512, FColor(0, 0, 0, 0));
        std::vector<uint8_t> Intensity(512);
        for (int I = 0; I < 512; ++I)
        {
            const int Camera = I < 150 ? 0 : (I < 330 ? 1 : 2);
            // Samples 150 and 330, where the camera changes, are nearly black and so separate the
            // coloured camera sections.
            Cameras[I] = (I == 150 || I == 330) ? FColor(4, 5, 7, 255) : RBLPaletteColor(Camera);
            Speed[I] = (I > 200 && I < 260) ? FColor(15, 140, 204, 255) : FColor(30, 34, 42, 255);
            // The product of the sines stays within -1 to 1, so the value stays between 10 and 230
            // and fits a byte.
            Intensity[I] = static_cast<uint8_t>(120 + 110 * std::sin(I * 0.03) * std::sin(I * 0.011));
        }
        for (int Kill : {120, 300, 430})
        {
            // A kill is three samples wide, for example 119 to 121. The kill positions must stay
            // at least one sample away from both ends of the lane.
            for (int D = -1; D <= 1; ++D)
            {
                Marks[Kill + D] = FColor(240, 40, 28, 255);
            }
        }
        Marks[60] = FColor(231, 218, 190, 110);
        Marks[250] = FColor(70, 210, 240, 255);
        Bar->SetTimelineLanes(Cameras, Speed, Marks, Intensity, 12.f);
        // Matches the label: 4.2 s of 12.0 s is 0.35. The cursor below uses the same fraction.
        Bar->SetFill(0.35f);
        Bar->SetProgress(0.62f);
        // The offset is in the bar's own axes and is turned with it. (0.5 - 0.35) * 76 is 11.4 cm
        // along local Y, which after the 180 degree turn lies left of the centre: 56 - 11.4 =
        // 44.6, the same as 35% along a bar that starts at 18. The 2 cm along local X puts the
        // cursor in front of the bar.
        ARBLButton* Cursor = World->SpawnActor<ARBLButton>(
            Bar->GetActorLocation() + Bar->GetActorRotation().RotateVector(FVector(2.0, (0.5 - 0.35) * 76.0, -4.6)),
            Bar->GetActorRotation());
        Cursor->Setup(0, "|", 0.9f, 15.f, 5.f, false);
        // Spawned without Sign(), so it has to be added by hand. The style check below relies on
        // this narrow sign to supply the Marker style.
        Signs.push_back(Cursor);
        Sign(0, "12,400 production points   best 15,100\nRun 3: location 2 of 5, heat 1", R, 81.f, 104.f, 13.f, 3.3f,
             false);
        Sign(0, "BEST TAKE\nScene 2  -  42.5 s  -  3 kills", R, 53.f, 104.f, 14.f, 5.f, false, ERBLSignStyle::Award);

        // The desk beside the page: every desk button's icon.
        const char* Desk[] = {"PLAY",         "SLOWER", "FASTER   (2x)", "JUMP TO NEXT KILL",
                              "FROM THE TOP", "UNDO",   "RESET EDIT",    "DONE"};
        for (int I = 0; I < 8; ++I)
        {
            // These signs have consecutive ids from 20 to 27. A step of 13.5 with a height of 11.5
            // leaves 2 cm between them.
            Sign(20 + I, Desk[I], 174.f, 214.f - 13.5f * I, 46.f, 11.5f, 3.3f, true);
        }
        const std::pair<int, const char*> More[] = {{29, "ADD A CAMERA   (2 on set)"},
                                                    {36, "ADD A DRONE"},
                                                    {37, "REMOVE CAM 2"},
                                                    {39, "EXPORT VIDEO"},
                                                    {28, "CUT TO NEXT CAMERA   (2 of 3)"}};
        for (int I = 0; I < 5; ++I)
        {
            // Carries on the same column from the ninth place, from 106 down to 52; the ids are
            // not consecutive and so come from the table.
            Sign(More[I].first, More[I].second, 174.f, 214.f - 13.5f * (8 + I), 46.f, 11.5f, 3.3f, true);
        }

        // The other wing: a card in card form, a status card and pages' buttons.
        Sign(0, "DIRECTOR'S NOTE\nKeep the hostage alive.\nNo shots after the bell.\nBONUS  +200 POINTS", -174.f, 196.f,
             46.f, 44.f, 3.6f, false, ERBLSignStyle::Card);
        Sign(911, "AI CINEMA\nrendering 2 of 5 clips", -174.f, 160.f, 46.f, 14.5f, 2.64f, false, ERBLSignStyle::Card);
        Sign(913, "SHOW IN FOLDER", -174.f, 146.f, 46.f, 9.5f, 2.64f, true);
        const std::pair<int, const char*> Wing[] = {{5, "OPTIONS"},       {8, "MAIN MENU"},  {6, "EXIT GAME"},
                                                    {42, "DEBUG SCENES"}, {930, "API KEYS"}, {780, "RUN TOOLS"},
                                                    {10, "SEND ONE IN"}};
        for (int I = 0; I < 7; ++I)
        {
            Sign(Wing[I].first, Wing[I].second, -174.f, 128.f - 13.5f * I, 46.f, 11.5f, 3.3f, true);
        }

        AActor* CameraActor = World->SpawnActor<AActor>(Eye, FRotator(0.0, 0.0, 0.0));
        UCameraComponent* Camera = NewObject<UCameraComponent>(CameraActor);
        CameraActor->SetRootComponent(Camera);
        CameraActor->AddInstanceComponent(Camera);
        Camera->RegisterComponent();
        // An actor's place is that of its root component. This root was made after the actor was
        // spawned, so it has to be moved to the eye itself.
        Camera->SetWorldLocationAndRotation(Eye, FRotator(0.0, 0.0, 0.0));
        // At 90 degrees half the picture's width covers as many centimetres as the page is
        // distant, here 225. Project relies on this, and another angle would need a tangent factor
        // there.
        Camera->SetFieldOfView(90.f);
        Camera->Activate();
        if (APlayerController* Controller = World->GetFirstPlayerController())
        {
            if (Controller->PlayerCameraManager)
            {
                // The camera only shapes the picture once the player's view is pointed at its
                // actor.
                Controller->PlayerCameraManager->SetViewTarget(CameraActor);
            }
        }
    }

    // Pixel of a point on the page (right, up in cm from the page centre).
    static void Project(float RightCm, float UpCm, int& OutX, int& OutY)
    {
        // Both axes use half the width as their scale, because the angle is horizontal and pixels
        // are square: 1280 / 225, or about 5.7 pixels per cm. For example (-8, 181.5) becomes
        // pixel (1234, 438).
        const double Depth = -Eye.X;
        OutX = static_cast<int>(Width * 0.5 + Width * 0.5 * RightCm / Depth);
        OutY = static_cast<int>(Height * 0.5 - Width * 0.5 * (UpCm - Eye.Z) / Depth);
    }

    static FColor At(const std::vector<FColor>& Pixels, float RightCm, float UpCm)
    {
        int X = 0;
        int Y = 0;
        Project(RightCm, UpCm, X, Y);
        // Rows are stored one after another from the top. The point must lie in the picture: less
        // than 225 cm to either side, and between about 5.5 and 258.5 cm up.
        return Pixels[static_cast<size_t>(Y) * Width + X];
    }

    // Bright (text) pixels along a horizontal line of the page from Left to Right cm.
    static int BrightAlong(const std::vector<FColor>& Pixels, float LeftCm, float RightCm, float UpCm)
    {
        int X0 = 0;
        int X1 = 0;
        int Y = 0;
        Project(LeftCm, UpCm, X0, Y);
        Project(RightCm, UpCm, X1, Y);
        int Count = 0;
        // Both ends are included, and LeftCm must be the smaller or nothing is counted. From -108
        // to -4 the line runs over pixels 665 to 1257.
        for (int X = X0; X <= X1; ++X)
        {
            Count += IsBright(Pixels[static_cast<size_t>(Y) * Width + X]) ? 1 : 0;
        }
        return Count;
    }

    static inline bool bRendering = false;
    std::unique_ptr<FEngineLoop> Loop;
    UWorld* World = nullptr;
    std::vector<ARBLButton*> Signs;
};

TEST_F(SignSheet, EveryStyleRendersReadably)
{
    BuildSheet();
    // A few frames let the new scene settle before the request. The request itself writes nothing
    // yet; the file is written during the one tick that follows it.
    Tick(3);
    FScreenshotRequest::RequestScreenshot("RBL_SignSheet.png", true, false);
    Tick(1);
    const std::string Path = FPaths::Combine(FPaths::ProjectSavedDir(), "Screenshots/RBL_SignSheet.png");
    ASSERT_TRUE(FScreenshotRequest::LastWriteSucceeded());
    EXPECT_EQ(FScreenshotRequest::GetLastWrittenPath(), Path);
    std::vector<uint8_t> Png;
    ASSERT_TRUE(FFileUtil::LoadFileToBytes(Path, Png));
    std::vector<FColor> Pixels;
    int32_t W = 0;
    int32_t H = 0;
    ASSERT_TRUE(FImageUtils::DecompressPNG(Png, W, H, Pixels));
    // The size is checked before any sampling, because At and BrightAlong index with Width and not
    // with the decoded W.
    ASSERT_EQ(W, Width);
    ASSERT_EQ(H, Height);

    // Every style that the sheet asks for was laid out as that style.
    std::vector<bool> Seen(16, false);
    for (const ARBLButton* Button : Signs)
    {
        Seen[static_cast<size_t>(Button->ResolvedStyle)] = true;
    }
    for (ERBLSignStyle S : {ERBLSignStyle::Button, ERBLSignStyle::Primary, ERBLSignStyle::Disabled, ERBLSignStyle::Card,
                            ERBLSignStyle::Title, ERBLSignStyle::Logo, ERBLSignStyle::Tile, ERBLSignStyle::Track,
                            ERBLSignStyle::Marker, ERBLSignStyle::Field, ERBLSignStyle::Award})
    {
        EXPECT_TRUE(Seen[static_cast<size_t>(S)]) << static_cast<int>(S);
    }

    // The primary plate is red, a button plate dark slate, the cursor marker red.
    const FColor Primary = At(Pixels, -56.f + 48.f, 176.f + 5.5f);
    EXPECT_GT(int(Primary.R), int(Primary.G) + 60);
    const FColor Plate = At(Pixels, -56.f + 48.f, 100.f - 5.5f);
    EXPECT_LT(int(Plate.R) + int(Plate.G) + int(Plate.B), 200);
    EXPECT_GT(int(Plate.B), int(Plate.R));

    // Text stays inside its plates: nothing bright in the gaps between rows of either column.
    for (float Gap : {166.5f, 147.5f, 128.5f, 90.5f, 71.5f, 52.5f})
    {
        EXPECT_EQ(BrightAlong(Pixels, -108.f, -4.f, Gap), 0) << "left column gap at " << Gap;
    }
    // The timeline bar is taller than a row and covers 96 to 122, so here 128.5 lies just under
    // the field above it and 89 between the bar and the sign below, whose top is at 87.5.
    for (float Gap : {166.5f, 147.5f, 128.5f, 89.f})
    {
        EXPECT_EQ(BrightAlong(Pixels, 4.f, 108.f, Gap), 0) << "right column gap at " << Gap;
    }
    // And every button row has text on it.
    for (float Row : {176.f, 157.f, 138.f, 119.f, 100.f})
    {
        EXPECT_GT(BrightAlong(Pixels, -90.f, -20.f, Row), 20) << "row " << Row;
    }
}
