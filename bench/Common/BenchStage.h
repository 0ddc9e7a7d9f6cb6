#pragma once

// Opening a benchmark's stage: the engine headless without a renderer, the game module, and a map
// from its JSON text, stepped at a fixed frame length.
#include "SceneFlow/RBLGameModule.h"

#include "Physics/PhysicsModule.h"

#include "Render/RenderModule.h"

#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include "Core/Json.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Registers MapJson under PackagePath, starts Loop on it and ticks the first frame (the scene starts).
// A stage that does not open ends the program with Program's name and the reason.
inline UWorld* RBLOpenBenchStage(FEngineLoop& Loop, const std::string& MapJson, const char* PackagePath,
                                 float FrameSeconds, const char* Program)
{
    FWorldModule::Startup();
    FPhysicsModule::Startup();
    FRenderStartupParams Render;
    Render.Mode = ERenderMode::None;
    FRenderModule::Startup(Render);
    FReelbrawlModule::Startup();
    std::string Error;
    FMapData Map;
    FJson Document;
    std::vector<std::string> Skipped;
    if (!FJsonUtil::Parse(MapJson, Document) || !FMapFile::ParseJson(Document, Map, Skipped, Error))
    {
        std::fprintf(stderr, "%s: the stage does not read: %s\n", Program, Error.c_str());
        std::abort();
    }
    Map.PackagePath = PackagePath;
    FMapFile::RegisterMap(Map);
    FEngineLoopParams Params;
    Params.StartMap = Map.PackagePath;
    Params.bHeadless = true;
    Params.bFixedStep = true;
    Params.FixedDeltaSeconds = FrameSeconds;
    if (!Loop.Init(Params, Error))
    {
        std::fprintf(stderr, "%s: %s\n", Program, Error.c_str());
        std::abort();
    }
    UWorld* World = Loop.GetEngine()->GetCurrentWorld();
    Loop.Tick();
    return World;
}
