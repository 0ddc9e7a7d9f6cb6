// The game in a window, as a player meets it: started with no options on a private X display, a
// tap of the start key rolls the take and mouse motion well past the window's edge turns the view
// (the mouse is captured), and a screenshot of the stage is written to the build tree.
#include "Support/XvfbDisplay.h"

#include "Render/ImageUtils.h"

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"
#include "Core/PlatformTime.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
void Sleep(double Seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
}

// The game makes and drops windows while it starts; a window gone between the tree query and its
// name must not end the test (Xlib's default handler exits on any error).
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

Window FindViewableWindow(Display* X, Window Parent, const std::string& Title)
{
    Window Root = 0;
    Window Up = 0;
    Window* Children = nullptr;
    unsigned int Count = 0;
    if (!XQueryTree(X, Parent, &Root, &Up, &Children, &Count))
    {
        return 0;
    }
    Window Found = 0;
    for (unsigned int I = 0; I < Count && !Found; ++I)
    {
        char* Name = nullptr;
        XWindowAttributes Attributes;
        if (XFetchName(X, Children[I], &Name) && Name && Title == Name &&
            XGetWindowAttributes(X, Children[I], &Attributes) && Attributes.map_state == IsViewable)
        {
            Found = Children[I];
        }
        if (Name)
        {
            XFree(Name);
        }
        if (!Found)
        {
            Found = FindViewableWindow(X, Children[I], Title);
        }
    }
    if (Children)
    {
        XFree(Children);
    }
    return Found;
}

std::string ReadLog(const std::string& Path)
{
    std::string Text;
    FFileUtil::LoadFileToString(Path, Text);
    return Text;
}

// Waits for the text to appear in the log while the game runs; false on time-out or exit.
bool WaitForLog(FChildProcess& Game, const std::string& Path, const std::string& Text, double Seconds)
{
    const double End = FPlatformTime::Seconds() + Seconds;
    while (FPlatformTime::Seconds() < End)
    {
        if (ReadLog(Path).find(Text) != std::string::npos)
        {
            return true;
        }
        if (!Game.IsRunning())
        {
            return false;
        }
        Sleep(0.05);
    }
    return false;
}

// The window's pixels as colours (rows top first), read from the screen where it lies.
bool GrabWindow(Display* X, Window W, int32_t& OutWidth, int32_t& OutHeight, std::vector<FColor>& OutPixels)
{
    XWindowAttributes Attributes;
    Window Child = 0;
    int Left = 0;
    int Top = 0;
    const Window Root = DefaultRootWindow(X);
    if (!XGetWindowAttributes(X, W, &Attributes) || !XTranslateCoordinates(X, W, Root, 0, 0, &Left, &Top, &Child))
    {
        return false;
    }
    const int ScreenWidth = DisplayWidth(X, DefaultScreen(X));
    const int ScreenHeight = DisplayHeight(X, DefaultScreen(X));
    const int Right = std::min(Left + Attributes.width, ScreenWidth);
    const int Bottom = std::min(Top + Attributes.height, ScreenHeight);
    Left = std::max(Left, 0);
    Top = std::max(Top, 0);
    if (Right <= Left || Bottom <= Top)
    {
        return false;
    }
    XImage* Image = XGetImage(X, Root, Left, Top, unsigned(Right - Left), unsigned(Bottom - Top), AllPlanes, ZPixmap);
    if (!Image)
    {
        return false;
    }
    OutWidth = Right - Left;
    OutHeight = Bottom - Top;
    OutPixels.resize(size_t(OutWidth) * size_t(OutHeight));
    for (int32_t Y = 0; Y < OutHeight; ++Y)
    {
        for (int32_t X0 = 0; X0 < OutWidth; ++X0)
        {
            const unsigned long P = XGetPixel(Image, X0, Y);
            OutPixels[size_t(Y) * size_t(OutWidth) + size_t(X0)] =
                FColor(uint8_t((P >> 16) & 0xFF), uint8_t((P >> 8) & 0xFF), uint8_t(P & 0xFF), 255);
        }
    }
    XDestroyImage(Image);
    return true;
}

bool SavePng(const std::string& Path, int32_t Width, int32_t Height, const std::vector<FColor>& Pixels)
{
    std::vector<uint8_t> Png;
    return FImageUtils::PNGCompressImageArray(Width, Height, Pixels, Png) && FFileUtil::SaveBytesToFile(Path, Png);
}

// The share of the rows [Top, Bottom) of a picture whose pixels pass the test.
template <class FTest>
double Share(const std::vector<FColor>& Pixels, int32_t Width, int32_t Top, int32_t Bottom, FTest Test)
{
    size_t Count = 0;
    size_t All = 0;
    for (int32_t Y = Top; Y < Bottom; ++Y)
    {
        for (int32_t X0 = 0; X0 < Width; ++X0)
        {
            Count += Test(Pixels[size_t(Y) * size_t(Width) + size_t(X0)]) ? 1 : 0;
            ++All;
        }
    }
    return All ? double(Count) / double(All) : 0.0;
}

// The pixels of the rectangle [Left, Right) x [Top, Bottom) that pass the test.
template <class FTest>
int32_t Count(const std::vector<FColor>& Pixels, int32_t Width, int32_t Left, int32_t Right, int32_t Top,
              int32_t Bottom, FTest Test)
{
    int32_t Out = 0;
    for (int32_t Y = Top; Y < Bottom; ++Y)
    {
        for (int32_t X0 = Left; X0 < Right; ++X0)
        {
            Out += Test(Pixels[size_t(Y) * size_t(Width) + size_t(X0)]) ? 1 : 0;
        }
    }
    return Out;
}

class WindowPlay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Xvfb.Start(10.0, "1600x900x24")) << Xvfb.GetError(); // the game's 1280 x 720 window fits
        X = XOpenDisplay(Xvfb.GetDisplayName().c_str());
        ASSERT_NE(X, nullptr);
        XSetErrorHandler(IgnoreXError);
        int Event = 0;
        int Error = 0;
        int Major = 0;
        int Minor = 0;
        ASSERT_TRUE(XTestQueryExtension(X, &Event, &Error, &Major, &Minor));
        // A folder of each test's own: ctest runs the tests side by side, and one test clearing
        // another's folder takes the log its game is writing.
        Folder = std::string(RBL_TEST_OUTPUT_DIR) + "/WindowPlay/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        FFileUtil::DeleteDirectory(Folder);
        ASSERT_TRUE(FFileUtil::MakeDirectory(Folder));
        setenv("RBL_SAVED_DIR", (Folder + "/Saved").c_str(), 1);
        setenv("RBL_CONFIG_DIR", (Folder + "/Config").c_str(), 1);
        setenv("XR_RUNTIME_JSON", "", 1); // flat screen, whatever the machine has
        LogPath = Folder + "/Saved/Logs/reelbrawl.log";
    }

    void TearDown() override
    {
        if (X)
        {
            XCloseDisplay(X);
        }
        unsetenv("RBL_SAVED_DIR");
        unsetenv("RBL_CONFIG_DIR");
        unsetenv("XR_RUNTIME_JSON");
    }

    // Waits for the game's window; 0 when it does not come.
    Window WaitForWindow(FChildProcess& Game, double Seconds)
    {
        const double End = FPlatformTime::Seconds() + Seconds;
        while (FPlatformTime::Seconds() < End && Game.IsRunning())
        {
            if (const Window W = FindViewableWindow(X, DefaultRootWindow(X), "Reelbrawl"))
            {
                return W;
            }
            Sleep(0.05);
        }
        return 0;
    }

    // Mouse motion in steps of at most 10 pixels, as a hand moves it.
    void MoveMouse(int Right, int Down)
    {
        while (Right != 0 || Down != 0)
        {
            const int StepX = std::clamp(Right, -10, 10);
            const int StepY = std::clamp(Down, -10, 10);
            XTestFakeRelativeMotionEvent(X, StepX, StepY, 0);
            XFlush(X);
            Right -= StepX;
            Down -= StepY;
            Sleep(0.02);
        }
    }

    void Click(unsigned int Button)
    {
        XTestFakeButtonEvent(X, Button, True, 0);
        XFlush(X);
        Sleep(0.06);
        XTestFakeButtonEvent(X, Button, False, 0);
        XFlush(X);
    }

    // Starts the game on the test stage, waits for its window, gives it the keyboard and the
    // mouse, and rolls the take from the slate.
    Window StartAndRollTheTake(FChildProcess& Game)
    {
        FChildProcessParams Params;
        Params.Program = RBL_REELBRAWL;
        Params.Args = {"--map", "L_TestStage"};
        EXPECT_TRUE(Game.Launch(Params)) << Game.GetError();
        const Window W = WaitForWindow(Game, 60.0);
        EXPECT_NE(W, 0u) << Game.GetOutput();
        if (!W)
        {
            return 0;
        }
        XWindowAttributes Attributes;
        XGetWindowAttributes(X, W, &Attributes);
        XTestFakeMotionEvent(X, -1, Attributes.x + Attributes.width / 2, Attributes.y + Attributes.height / 2, 0);
        XSetInputFocus(X, W, RevertToParent, CurrentTime);
        XFlush(X);
        EXPECT_TRUE(WaitForLog(Game, LogPath, "phase SLATE", 90.0)) << ReadLog(LogPath) << Game.GetOutput();
        Sleep(0.5);
        Tap(XK_space);
        EXPECT_TRUE(WaitForLog(Game, LogPath, "phase ACTION", 30.0)) << ReadLog(LogPath) << Game.GetOutput();
        return W;
    }

    void Tap(KeySym Symbol)
    {
        // Down and up before the game's next frame: a tap must still count.
        const KeyCode Code = XKeysymToKeycode(X, Symbol);
        XTestFakeKeyEvent(X, Code, True, 0);
        XTestFakeKeyEvent(X, Code, False, 0);
        XFlush(X);
    }

    FXvfbDisplay Xvfb;
    Display* X = nullptr;
    std::string Folder;
    std::string LogPath;
};
} // namespace

// A newcomer starts the game without options: the logos, then the main menu, its signs ahead.
TEST_F(WindowPlay, ANewcomerLandsInTheMainMenu)
{
    FChildProcess Game;
    FChildProcessParams Params;
    Params.Program = RBL_REELBRAWL;
    ASSERT_TRUE(Game.Launch(Params)) << Game.GetError();
    const Window W = WaitForWindow(Game, 60.0);
    ASSERT_NE(W, 0u) << Game.GetOutput();
    ASSERT_TRUE(WaitForLog(Game, LogPath, "phase MENU", 90.0)) << ReadLog(LogPath) << Game.GetOutput();
    EXPECT_EQ(ReadLog(LogPath).find("phase SLATE"), std::string::npos) << ReadLog(LogPath);
    Sleep(1.0);
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<FColor> Pixels;
    ASSERT_TRUE(GrabWindow(X, W, Width, Height, Pixels));
    EXPECT_TRUE(SavePng(Folder + "/MainMenu.png", Width, Height, Pixels));
    // The red NEW RUN sign stands ahead, above the middle of the view.
    const auto Red = [](const FColor& P) { return P.R > 150 && P.G < 90 && P.B < 90; };
    EXPECT_GT(Share(Pixels, Width, 150, 450, Red), 0.005);
    kill(Game.GetPid(), SIGTERM);
    ASSERT_TRUE(Game.Wait(60.0));
}

TEST_F(WindowPlay, StartKeyRollsTheTakeAndTheCapturedMouseTurnsTheView)
{
    FChildProcess Game;
    FChildProcessParams Params;
    Params.Program = RBL_REELBRAWL;
    Params.Args = {"--map", "L_TestStage"};
    ASSERT_TRUE(Game.Launch(Params)) << Game.GetError();
    const Window W = WaitForWindow(Game, 60.0);
    ASSERT_NE(W, 0u) << Game.GetOutput();

    // What a window manager does: the window gets the keyboard, and the game takes the mouse.
    XWindowAttributes Attributes;
    ASSERT_TRUE(XGetWindowAttributes(X, W, &Attributes));
    XTestFakeMotionEvent(X, -1, Attributes.x + Attributes.width / 2, Attributes.y + Attributes.height / 2, 0);
    XSetInputFocus(X, W, RevertToParent, CurrentTime);
    XFlush(X);

    ASSERT_TRUE(WaitForLog(Game, LogPath, "phase SLATE", 90.0)) << ReadLog(LogPath) << Game.GetOutput();
    Sleep(0.5);
    Tap(XK_space);
    ASSERT_TRUE(WaitForLog(Game, LogPath, "phase ACTION", 30.0)) << ReadLog(LogPath) << Game.GetOutput();

    // A film set, not a void: sky above the horizon, a coloured floor below it, the red barrel and
    // the wooden crate and table on the stage, once the slate has swung out of the view (nobody moves
    // while the lead stands still, so where things lie in the picture is fixed).
    const auto Sky = [](const FColor& P) { return P.B > P.R + 20 && P.B > 90; };
    const auto Floor = [](const FColor& P) { return P.R > 40 && P.R < 200 && P.R >= P.B && P.R < 250; };
    const auto Barrel = [](const FColor& P) { return P.R > 120 && P.R > 2 * P.G && P.R > 2 * P.B; };
    const auto Wood = [](const FColor& P) { return P.R > 90 && P.G > 45 && P.R > P.G + 30 && P.G > P.B + 15; };
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<FColor> Pixels;
    const double GiveUp = FPlatformTime::Seconds() + 30.0;
    do
    {
        Sleep(0.5);
        ASSERT_TRUE(GrabWindow(X, W, Width, Height, Pixels));
    } while (Share(Pixels, Width, 0, Height, Barrel) <= 0.0004 && FPlatformTime::Seconds() < GiveUp);
    EXPECT_TRUE(SavePng(Folder + "/TestStageInAction.png", Width, Height, Pixels));
    ASSERT_EQ(Width, 1280);
    ASSERT_EQ(Height, 720);
    EXPECT_GT(Share(Pixels, Width, 60, 300, Sky), 0.8);
    EXPECT_GT(Share(Pixels, Width, 560, 650, Floor), 0.7); // above the hint row
    EXPECT_GT(Share(Pixels, Width, 0, Height, Barrel), 0.0004);
    EXPECT_GT(Share(Pixels, Width, 400, 720, Wood), 0.02);
    // The cast: the rifleman stands before the backdrop just left of the pane, his figure and gun
    // unlike the backdrop's grey (the gunman stands behind the pane's glass). The pistol and the
    // katana lie on the table's far edge: gun metal and the bright blade.
    std::vector<FColor> Backdrop;
    for (int32_t Y = 335; Y < 390; ++Y)
    {
        for (int32_t X0 = 520; X0 < 760; X0 += 4)
        {
            Backdrop.push_back(Pixels[size_t(Y) * size_t(Width) + size_t(X0)]);
        }
    }
    const auto Median = [&Backdrop](uint8_t FColor::*Channel)
    {
        std::vector<uint8_t> Values;
        for (const FColor& P : Backdrop)
        {
            Values.push_back(P.*Channel);
        }
        std::nth_element(Values.begin(), Values.begin() + Values.size() / 2, Values.end());
        return int(Values[Values.size() / 2]);
    };
    const int BackR = Median(&FColor::R);
    const int BackG = Median(&FColor::G);
    const int BackB = Median(&FColor::B);
    const auto Figure = [&](const FColor& P)
    { return std::abs(P.R - BackR) + std::abs(P.G - BackG) + std::abs(P.B - BackB) > 60 && P.R <= P.G + 40; };
    const auto GunMetal = [](const FColor& P) {
        return std::max({P.R, P.G, P.B}) < 80 && std::max({P.R, P.G, P.B}) - std::min({P.R, P.G, P.B}) <= 8;
    };
    const auto Blade = [](const FColor& P) { return std::min({P.R, P.G, P.B}) > 150 && P.R >= P.B && P.R < P.B + 30; };
    EXPECT_GT(Count(Pixels, Width, 565, 606, 335, 393, Figure), 60) << "the rifleman before the backdrop";
    EXPECT_GT(Count(Pixels, Width, 700, 900, 400, 438, GunMetal), 25) << "the pistol on the table";
    EXPECT_GT(Count(Pixels, Width, 700, 900, 400, 438, Blade), 8) << "the katana on the table";

    // 1000 pixels to the right, twice the distance to the window's edge, in small steps.
    for (int Step = 0; Step < 50; ++Step)
    {
        XTestFakeRelativeMotionEvent(X, 20, 0, 0);
        XFlush(X);
        Sleep(0.02);
    }
    // The view has turned once the picture stops changing (on a loaded machine the game may be many
    // frames behind the mouse).
    XSync(X, False);
    const std::vector<FColor> Ahead = Pixels;
    std::vector<FColor> Last;
    const double TurnGiveUp = FPlatformTime::Seconds() + 30.0;
    do
    {
        Last = Pixels;
        Sleep(0.75);
        ASSERT_TRUE(GrabWindow(X, W, Width, Height, Pixels));
    } while ((Pixels == Ahead || Pixels != Last) && FPlatformTime::Seconds() < TurnGiveUp);
    EXPECT_TRUE(SavePng(Folder + "/TestStageTurned.png", Width, Height, Pixels));

    kill(Game.GetPid(), SIGTERM); // as closing the window: SDL turns it into a quit
    ASSERT_TRUE(Game.Wait(60.0));
    int32_t Code = -1;
    ASSERT_TRUE(Game.GetReturnCode(Code));
    EXPECT_EQ(Code, 0) << Game.GetOutput();

    const std::string Log = ReadLog(LogPath);
    std::smatch Match;
    ASSERT_TRUE(std::regex_search(Log, Match, std::regex("facing yaw (-?[0-9.]+)"))) << Log;
    // 0.12 degrees a pixel: 120 degrees; an uncaptured mouse stops at the edge (under 77 degrees).
    EXPECT_NEAR(std::stod(Match[1].str()), 120.0, 15.0) << Log;
}

// The scripted take cycle steps in fixed game time in a window too, so what it prints in its first
// 300 frames (the logos skipped, the slate, the take rolling), with the game time of each line, is
// what it prints headless. (The whole cycle is 6,400 frames: too long to draw in a test.)
TEST_F(WindowPlay, TakeCycleStepsAsItDoesHeadless)
{
    const auto Lines = [](const std::string& Output)
    {
        std::vector<std::string> Out;
        const std::regex Line("^ +[0-9]+\\.[0-9]+s  .*$");
        size_t Start = 0;
        while (Start < Output.size())
        {
            size_t End = Output.find('\n', Start);
            End = End == std::string::npos ? Output.size() : End;
            const std::string Text = Output.substr(Start, End - Start);
            if (std::regex_match(Text, Line))
            {
                Out.push_back(Text);
            }
            Start = End + 1;
        }
        return Out;
    };
    std::string Outputs[2];
    for (int Window = 0; Window < 2; ++Window)
    {
        FChildProcessParams Params;
        Params.Program = RBL_REELBRAWL_AUTO;
        Params.Args = {"--take-cycle", "--frames", "300"};
        if (Window)
        {
            Params.Args.insert(Params.Args.end(), {"-ResX=320", "-ResY=180", "-novsync"});
        }
        else
        {
            Params.Args.push_back("--headless");
        }
        int32_t Code = -1;
        ASSERT_TRUE(FChildProcess::Run(Params, 300.0, Code, &Outputs[Window])) << Outputs[Window];
        EXPECT_EQ(Code, 1) << Outputs[Window]; // stopped by --frames before the cycle ends
    }
    EXPECT_NE(Outputs[1].find("headset: none (flat screen)"), std::string::npos) << Outputs[1];
    const std::vector<std::string> Headless = Lines(Outputs[0]);
    ASSERT_GE(Headless.size(), 4u) << Outputs[0];
    EXPECT_NE(Outputs[0].find("phase    ACTION"), std::string::npos) << Outputs[0];
    EXPECT_EQ(Lines(Outputs[1]), Headless) << Outputs[1];
}

// The first minute of a newcomer at a flat screen: the pistol on the stand beside the mark is
// taken with the right button, a shot at the rifleman starts the fight, the cast fires back until
// the lead's hearts run out, and the CUT card says why, clear of the slate.
TEST_F(WindowPlay, ANewcomerTakesThePistolStartsTheFightAndReadsWhyTheTakeWasCut)
{
    FChildProcess Game;
    const Window W = StartAndRollTheTake(Game);
    ASSERT_NE(W, 0u);

    // The pistol lies 25 degrees to the right and 21 below the view (0.12 degrees a pixel).
    MoveMouse(208, 178);
    Sleep(1.0);
    Click(3);
    ASSERT_TRUE(WaitForLog(Game, LogPath, "the lead takes the PISTOL in the right hand", 20.0)) << ReadLog(LogPath);

    // Back to the rifleman, 3.6 degrees left of ahead, and fire; keep moving so that time runs.
    MoveMouse(-238, -178);
    Sleep(0.5);
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<FColor> Pixels;
    ASSERT_TRUE(GrabWindow(X, W, Width, Height, Pixels));
    EXPECT_TRUE(SavePng(Folder + "/PistolAimedAtTheRifleman.png", Width, Height, Pixels));
    Click(1);
    const double GiveUp = FPlatformTime::Seconds() + 120.0;
    int Wiggle = 0;
    while (ReadLog(LogPath).find("phase FAILED") == std::string::npos && FPlatformTime::Seconds() < GiveUp &&
           Game.IsRunning())
    {
        MoveMouse(Wiggle % 2 ? 4 : -4, 0);
        if (++Wiggle % 25 == 0)
        {
            Click(1);
        }
    }
    ASSERT_TRUE(GrabWindow(X, W, Width, Height, Pixels));
    EXPECT_TRUE(SavePng(Folder + "/TheCutCard.png", Width, Height, Pixels));
    const std::string Log = ReadLog(LogPath);
    EXPECT_NE(Log.find("the lead is hit: hearts 2 of 3"), std::string::npos) << Log;
    EXPECT_NE(Log.find("CUT! take 1: The lead was hit by"), std::string::npos) << Log;
    ASSERT_NE(Log.find("phase FAILED"), std::string::npos) << Log;

    // The slate has gone by the edit, which says why the take was cut under its title.
    ASSERT_TRUE(WaitForLog(Game, LogPath, "phase EDIT", 10.0)) << ReadLog(LogPath);
    Sleep(0.5);
    ASSERT_TRUE(GrabWindow(X, W, Width, Height, Pixels));
    EXPECT_TRUE(SavePng(Folder + "/TheEditSaysWhy.png", Width, Height, Pixels));
    // The reason's line under the edit's title and its edit line: white text over the stage, where
    // neither the slate (gone) nor the hint row lies.
    const auto Text = [](const FColor& P) { return std::min({P.R, P.G, P.B}) > 225; };
    EXPECT_GT(Count(Pixels, Width, 440, 800, 368, 392, Text), 250) << "the reason's line";

    kill(Game.GetPid(), SIGTERM);
    ASSERT_TRUE(Game.Wait(60.0));
}
