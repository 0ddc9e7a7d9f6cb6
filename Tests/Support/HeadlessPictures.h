#pragma once

#include "Render/RenderModule.h"

#include "World/WorldModule.h"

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
    static inline bool bRendering = false;
};
