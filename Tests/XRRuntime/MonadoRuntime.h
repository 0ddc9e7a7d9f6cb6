#pragma once

#include "XRValidationLayer.h"
#include "XRWatchLayerControl.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// The game's OpenXR runtime in these tests is Monado (scripts/monado.sh builds it): in the game's
// process, with its null compositor (Vulkan on Mesa's lavapipe), and either its simulated headset
// or its remote driver (a headset and two controllers a test moves over a socket). Between the game
// and Monado sit the OpenXR core validation layer, which must report nothing, and the watch layer.
// Monado reads its switches once per process: CTest runs each test in a process of its own.
enum class EMonadoDevices
{
    SimulatedHeadset,
    Remote,
};

// Where the validation layer writes its reports in this process; removed when the process ends.
inline const std::string& MonadoValidationReportPath()
{
    struct FReportFile
    {
        std::string Path = "/tmp/rbl_xr_monado_validation_" + std::to_string(getpid()) + ".txt";
        ~FReportFile() { std::remove(Path.c_str()); }
    };
    static const FReportFile File;
    return File.Path;
}

inline void SelectMonado(EMonadoDevices Devices)
{
    setenv("XR_RUNTIME_JSON", RBL_MONADO_MANIFEST, 1);
    setenv("XRT_COMPOSITOR_NULL", "1", 1);
    setenv("XRT_LOG", "error", 1);
    if (Devices == EMonadoDevices::Remote)
    {
        setenv("P_OVERRIDE_ACTIVE_CONFIG", "remote", 1);
    }
    else
    {
        unsetenv("P_OVERRIDE_ACTIVE_CONFIG");
    }
    const char* Data = std::getenv("XDG_DATA_DIRS");
    const std::string Dirs =
        std::string(RBL_XR_WATCH_LAYER_ROOT) + ":" + (Data && *Data ? Data : "/usr/local/share:/usr/share");
    setenv("XDG_DATA_DIRS", Dirs.c_str(), 1);
    setenv("XR_ENABLE_API_LAYERS", "XR_APILAYER_LUNARG_core_validation:XR_APILAYER_RBL_watch", 1);
    setenv("XR_CORE_VALIDATION_FILE_NAME", MonadoValidationReportPath().c_str(), 1);
    RBLXRWatchReset();
}

// What the validation layer reported, less its start-up banner.
inline std::string MonadoValidationReports()
{
    std::ifstream File(MonadoValidationReportPath());
    std::stringstream Text;
    Text << File.rdbuf();
    return RBLWithoutValidationBanner(Text.str());
}
