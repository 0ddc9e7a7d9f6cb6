/*
 * Owns the engine from start to shutdown and drives it frame by frame. Init sets the FApp clock,
 * builds the engine and opens the start map if one is given; Run then repeats Tick until
 * ShouldExit says stop, and Exit tears the engine down. Within a tick, FApp gets the new delta and
 * time before the engine runs, so code in that frame reads current values.
 */
#include "World/EngineLoop.h"

#include "ObjectInternals.h"
#include "World/App.h"
#include "World/Engine.h"
#include "World/Url.h"

#include "Core/PlatformTime.h"
#include "Core/Ticker.h"

FEngineLoop::~FEngineLoop()
{
    Exit();
}

bool FEngineLoop::Init(const FEngineLoopParams& InParams, std::string& OutError)
{
    if (Engine || GEngine)
    {
        OutError = "the engine is already running";
        return false;
    }
    Params = InParams;
    FApp::SetHeadless(Params.bHeadless);
    FApp::SetUseFixedTimeStep(Params.bFixedStep);
    FApp::SetFixedDeltaTime(Params.FixedDeltaSeconds);
    FApp::SetDeltaTime(Params.bFixedStep ? Params.FixedDeltaSeconds : 0.0);
    FApp::SetCurrentTime(0.0);
    AppTime = 0.0;
    FramesRun = 0;

    std::unique_ptr<UObject> Made =
        FObjectInternals::Construct(StaticClass<UEngine>(), nullptr, FName("Engine"), EObjectFlags::None);
    Engine.reset(static_cast<UEngine*>(Made.release()));
    if (!Engine->Init(Params.GameInstanceClass))
    {
        OutError = "the game instance could not be made";
        Engine.reset();
        return false;
    }
    if (!Params.StartMap.empty())
    {
        std::string Url = Params.StartMap;
        if (!Params.StartOptions.empty())
        {
            // Adds the '?' only when it is absent: "L_A" with "x=1" becomes "L_A?x=1".
            Url += Params.StartOptions.front() == '?' ? Params.StartOptions : "?" + Params.StartOptions;
        }
        if (!Engine->Browse(FURL(Url), OutError))
        {
            Engine.reset();
            return false;
        }
    }
    // Sampled after the map has loaded, so loading time does not count towards the first frame's
    // delta.
    LastTime = FPlatformTime::Seconds();
    return true;
}

void FEngineLoop::Tick()
{
    if (!Engine)
    {
        return;
    }
    double Delta = Params.FixedDeltaSeconds;
    if (!Params.bFixedStep)
    {
        const double Now = FPlatformTime::Seconds();
        Delta = Now - LastTime;
        LastTime = Now;
        if (Delta < 0.0)
        {
            Delta = 0.0;
        }
        // Caps a long stall: with a maximum of 0.1, a 3 second pause advances AppTime by 0.1 only.
        if (Delta > Params.MaxDeltaSeconds)
        {
            Delta = Params.MaxDeltaSeconds;
        }
    }
    AppTime += Delta;
    FApp::SetDeltaTime(Delta);
    FApp::SetCurrentTime(AppTime);
    Engine->Tick(static_cast<float>(Delta));
    // Process-wide callbacks (HTTP completions, the AI cinema's queue) run whatever level is loaded.
    FTicker::GetCoreTicker().Tick(Delta);
    ++FramesRun;
}

bool FEngineLoop::ShouldExit() const
{
    // A negative MaxFrames means no limit; 0 stops before the first tick.
    return !Engine || Engine->IsExitRequested() || (Params.MaxFrames >= 0 && FramesRun >= Params.MaxFrames);
}

int64_t FEngineLoop::Run()
{
    const int64_t Start = FramesRun;
    while (!ShouldExit())
    {
        Tick();
    }
    return FramesRun - Start;
}

void FEngineLoop::Exit()
{
    if (Engine)
    {
        Engine->PreExit();
        Engine.reset();
    }
}
