/*
 * Looks up runtime functions through the OpenXR loader, remembers which extensions each live
 * instance was created with, and checks from environment variables and files whether a runtime is
 * chosen. The extension lists sit in one map shared by three methods: NoteInstanceExtensions fills
 * it once an instance exists, IsExtensionEnabled reads it, and ForgetInstance drops the entry when
 * the instance goes. The runtime check uses none of that state and makes no OpenXR call.
 */
#include "XR/OpenXRLoader.h"

#include <openxr/openxr.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace
{
bool IsFile(const std::string& Path)
{
    // The error_code overload makes a failed file query read as false instead of throwing.
    std::error_code Error;
    return !Path.empty() && std::filesystem::is_regular_file(Path, Error);
}

std::map<XrInstance, std::vector<std::string>>& InstanceExtensions()
{
    static std::map<XrInstance, std::vector<std::string>> Map;
    return Map;
}

std::string GetEnv(const char* Name)
{
    const char* Value = std::getenv(Name);
    return Value != nullptr ? std::string(Value) : std::string();
}
} // namespace

const FName& IOpenXRExtensionPlugin::GetModularFeatureName()
{
    static const FName FeatureName("OpenXRExtension");
    return FeatureName;
}

int32_t FOpenXRLoader::GetInstanceProcAddr(XrInstance Instance, const char* Name, FVoidFunction& OutFunction)
{
    OutFunction = nullptr;
    if (Name == nullptr)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    PFN_xrVoidFunction Function = nullptr;
    const XrResult Result = xrGetInstanceProcAddr(Instance, Name, &Function);
    if (XR_SUCCEEDED(Result))
    {
        OutFunction = Function;
    }
    return static_cast<int32_t>(Result);
}

bool FOpenXRLoader::IsExtensionEnabled(XrInstance Instance, const char* Extension)
{
    // find adds nothing to the map, so asking about an unknown instance leaves no empty entry
    // behind.
    const auto Found = InstanceExtensions().find(Instance);
    if (Instance == XR_NULL_HANDLE || Extension == nullptr || Found == InstanceExtensions().end())
    {
        return false;
    }
    return std::any_of(Found->second.begin(), Found->second.end(),
                       [Extension](const std::string& Name) { return Name == Extension; });
}

void FOpenXRLoader::NoteInstanceExtensions(XrInstance Instance, const std::vector<std::string>& Extensions)
{
    if (Instance != XR_NULL_HANDLE)
    {
        InstanceExtensions()[Instance] = Extensions;
    }
}

void FOpenXRLoader::ForgetInstance(XrInstance Instance)
{
    InstanceExtensions().erase(Instance);
}

bool FOpenXRLoader::IsRuntimeSelected()
{
    // The loader's own search: the override first, then the active-runtime manifests of the
    // XDG configuration folders and the system configuration folders.
    const std::string Override = GetEnv("XR_RUNTIME_JSON");
    if (!Override.empty())
    {
        // A set override decides alone: if its file is missing the answer is false and no folder
        // is tried.
        return IsFile(Override);
    }
    const std::string Manifest = "/openxr/1/active_runtime.json";
    std::string ConfigHome = GetEnv("XDG_CONFIG_HOME");
    if (ConfigHome.empty() && !GetEnv("HOME").empty())
    {
        ConfigHome = GetEnv("HOME") + "/.config";
    }
    if (!ConfigHome.empty() && IsFile(ConfigHome + Manifest))
    {
        return true;
    }
    std::string ConfigDirs = GetEnv("XDG_CONFIG_DIRS");
    if (ConfigDirs.empty())
    {
        ConfigDirs = "/etc/xdg";
    }
    size_t Start = 0;
    // With "/a:/b" (size 5) the first pass takes "/a" and moves Start to 3; the second finds no
    // colon, so End is capped at 5, "/b" is taken, and Start 6 ends the loop. Empty entries are
    // skipped.
    while (Start <= ConfigDirs.size())
    {
        const size_t End = std::min(ConfigDirs.find(':', Start), ConfigDirs.size());
        const std::string Dir = ConfigDirs.substr(Start, End - Start);
        if (!Dir.empty() && IsFile(Dir + Manifest))
        {
            return true;
        }
        Start = End + 1;
    }
    return IsFile("/etc" + Manifest) || IsFile("/usr/local/etc" + Manifest);
}
