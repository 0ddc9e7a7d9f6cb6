#pragma once

#include "Render/RenderModule.h"

#include "World/WorldModule.h"

#include <string>

// A test suite that draws headless pictures of Width x Height: the renderer starts once before the
// suite's first test (bRendering says whether it did) and shuts down after its last.
template <class TBase, int Width, int Height> class THeadlessPictures : public TBase
{
public:
    static void SetUpTestSuite()
    {
        FWorldModule::Startup();
        FRenderStartupParams Params;
        Params.Mode = ERenderMode::Headless;
        Params.Width = Width;
        Params.Height = Height;
        bRendering = FRenderModule::Startup(Params);
    }
    static void TearDownTestSuite() { FRenderModule::Shutdown(); }

protected:
    // Why a picture cannot be drawn, for the assertion that fails a picture test without GL: the
    // suite renders headless through Mesa's EGL, which scripts/install-deps.sh installs.
    static std::string NoRenderer()
    {
        return "no headless GL context (" + FRenderModule::GetLastError() +
               "): picture tests draw through Mesa's EGL, as scripts/install-deps.sh sets up";
    }

    static inline bool bRendering = false;
};
