// The watch layer: an OpenXR API layer that passes every call on to the next layer or the runtime
// and writes down what the tests ask about (XRWatchLayerControl.h). The loader finds it through
// its manifest and negotiates with xrNegotiateLoaderApiLayerInterface; the structures of that
// handshake are the loader's, declared here as the loader documents them.

#include "XRWatchLayerControl.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_PLATFORM_XLIB
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Sits in the OpenXR call chain and keeps a tally the tests can read. The loader's handshake hands
// out two entry points: one builds the instance through the next link and looks up the functions
// below, the other gives the game this layer's wrappers in place of those functions. Each wrapper
// calls the next function first, then writes to the one FWatch record, usually only when the call
// succeeded. The exported RBLXRWatch functions at the end read that record, and the last one also
// reads pixels back through OpenGL. Instance creation has to come before any wrapper runs, because
// it fills the function pointers they call. Nothing here takes a lock.
#define RBL_WATCH_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
enum ELoaderStruct
{
    LoaderStructLoaderInfo = 1,
    LoaderStructApiLayerRequest = 2,
    LoaderStructApiLayerCreateInfo = 4,
    LoaderStructApiLayerNextInfo = 5,
};

// These handshake structs are shared with the loader by pointer, so field order and types must
// match its own layout exactly. The handshake compares the size fields with sizeof, so an added or
// resized member would make it fail.
struct FNegotiateLoaderInfo
{
    ELoaderStruct StructType;
    uint32_t StructVersion;
    size_t StructSize;
    uint32_t MinInterfaceVersion;
    uint32_t MaxInterfaceVersion;
    XrVersion MinApiVersion;
    XrVersion MaxApiVersion;
};

struct FApiLayerCreateInfo;
using FCreateApiLayerInstance = XrResult(XRAPI_PTR*)(const XrInstanceCreateInfo*, const FApiLayerCreateInfo*,
                                                     XrInstance*);

struct FNegotiateApiLayerRequest
{
    ELoaderStruct StructType;
    uint32_t StructVersion;
    size_t StructSize;
    uint32_t LayerInterfaceVersion;
    XrVersion LayerApiVersion;
    PFN_xrGetInstanceProcAddr GetInstanceProcAddr;
    FCreateApiLayerInstance CreateApiLayerInstance;
};

// One link of the loader's chain of layers. Each link carries the two entry points of whatever
// comes after that layer, and Next leads to the link meant for the following layer.
struct FApiLayerNextInfo
{
    ELoaderStruct StructType;
    uint32_t StructVersion;
    size_t StructSize;
    char LayerName[XR_MAX_API_LAYER_NAME_SIZE];
    PFN_xrGetInstanceProcAddr NextGetInstanceProcAddr;
    FCreateApiLayerInstance NextCreateApiLayerInstance;
    FApiLayerNextInfo* Next;
};

struct FApiLayerCreateInfo
{
    ELoaderStruct StructType;
    uint32_t StructVersion;
    size_t StructSize;
    void* LoaderInstance;
    char SettingsFileLocation[512];
    FApiLayerNextInfo* NextInfo;
};

constexpr uint32_t LayerInterfaceVersion = 1;

// Tally for one tracked pose. Locates counts every call, Invalid the part of them without a usable
// pose, and Last keeps the last good position, or zeros before there was one.
struct FPoseRecord
{
    int32_t Locates = 0;
    int32_t Invalid = 0;
    std::array<float, 3> Last{};
};

struct FSwapchainRecord
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    int64_t Format = 0;
    // Images acquired but not yet released. OpenXR releases images in the order they were
    // acquired, so the front entry is the one the next release gives back.
    std::vector<uint32_t> Acquired; // oldest first
    // Index of the image released last, or -1 before the first release. It is 64 bits wide so that
    // any uint32_t index fits beside the -1.
    int64_t LastReleased = -1;
};

// Everything the layer knows. The pointers belong to the next link and are called without a null
// check, which relies on instance creation failing unless each one was found. Below them, the
// records fall into two kinds: tallies that a reset clears, and handle tables that must last as
// long as the handles the game holds.
struct FWatch
{
    XrInstance Instance = XR_NULL_HANDLE;
    PFN_xrGetInstanceProcAddr Next = nullptr;
    PFN_xrPollEvent PollEvent = nullptr;
    PFN_xrCreateSession CreateSession = nullptr;
    PFN_xrDestroySession DestroySession = nullptr;
    PFN_xrEndFrame EndFrame = nullptr;
    PFN_xrCreateReferenceSpace CreateReferenceSpace = nullptr;
    PFN_xrCreateActionSpace CreateActionSpace = nullptr;
    PFN_xrCreateAction CreateAction = nullptr;
    PFN_xrLocateSpace LocateSpace = nullptr;
    PFN_xrSuggestInteractionProfileBindings Suggest = nullptr;
    PFN_xrSyncActions SyncActions = nullptr;
    PFN_xrGetCurrentInteractionProfile GetProfile = nullptr;
    PFN_xrStringToPath StringToPath = nullptr;
    PFN_xrPathToString PathToString = nullptr;
    PFN_xrCreateSwapchain CreateSwapchain = nullptr;
    PFN_xrAcquireSwapchainImage AcquireImage = nullptr;
    PFN_xrReleaseSwapchainImage ReleaseImage = nullptr;
    // Used only by RBLXRWatchReadView. Like GetProfile, StringToPath and PathToString it is looked
    // up for the layer's own use and has no wrapper.
    PFN_xrEnumerateSwapchainImages EnumerateImages = nullptr;

    std::vector<int32_t> States;
    int32_t CreatedSessions = 0;
    int32_t DestroyedSessions = 0;
    int32_t EndFrames = 0;
    int32_t RefusedFrames = 0;
    int32_t StereoFrames = 0;
    // Spaces made from the VIEW reference type. Locating any of them counts as locating the head.
    std::vector<XrSpace> HeadSpaces;
    FPoseRecord Head;
    std::map<XrAction, std::string> ActionNames;
    std::map<XrSpace, std::string> ActionSpaces;
    // Keyed by action name rather than by space, so several spaces of one action add to the same
    // record.
    std::map<std::string, FPoseRecord> Poses;
    // XR_SUCCESS is 0 and OpenXR errors are negative, so 1 stands apart from both.
    int32_t LastSuggestResult = 1; // none yet
    uint32_t LastSuggestCount = 0;
    std::map<std::string, std::string> Profiles;
    XrSession Session = XR_NULL_HANDLE;
    std::map<XrSwapchain, FSwapchainRecord> Swapchains;
    // Pairs the public record with its swapchain handle. FRBLXRWatchView does not carry the
    // handle, and RBLXRWatchReadView needs it to find the image.
    struct FView
    {
        XrSwapchain Swapchain = XR_NULL_HANDLE;
        FRBLXRWatchView Record{};
    };
    std::vector<FView> LastViews;
};

// A function-local static is built on first use, so it does not matter whether the loader or a
// test calls in first.
FWatch& Watch()
{
    static FWatch W;
    return W;
}

// Clears the tallies only. Swapchains, HeadSpaces, ActionNames and ActionSpaces stay, because the
// game may still hold those handles; without them, later locates and frames could not be matched
// to a head, an action or a size.
void ForgetRecords()
{
    FWatch& W = Watch();
    W.States.clear();
    W.CreatedSessions = 0;
    W.DestroyedSessions = 0;
    W.EndFrames = 0;
    W.RefusedFrames = 0;
    W.StereoFrames = 0;
    W.Head = {};
    W.Poses.clear();
    W.LastSuggestResult = 1;
    W.LastSuggestCount = 0;
    W.Profiles.clear();
    W.LastViews.clear();
}

XrResult XRAPI_CALL WatchPollEvent(XrInstance Instance, XrEventDataBuffer* Event)
{
    const XrResult Result = Watch().PollEvent(Instance, Event);
    // Tests for XR_SUCCESS itself and not XR_SUCCEEDED: an empty queue returns
    // XR_EVENT_UNAVAILABLE, which also counts as success but leaves no event in the buffer to
    // read.
    if (Result == XR_SUCCESS && Event->type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED)
    {
        Watch().States.push_back(reinterpret_cast<const XrEventDataSessionStateChanged*>(Event)->state);
    }
    return Result;
}

XrResult XRAPI_CALL WatchCreateSession(XrInstance Instance, const XrSessionCreateInfo* Info, XrSession* Session)
{
    const XrResult Result = Watch().CreateSession(Instance, Info, Session);
    if (XR_SUCCEEDED(Result))
    {
        ++Watch().CreatedSessions;
        Watch().Session = *Session;
    }
    return Result;
}

XrResult XRAPI_CALL WatchDestroySession(XrSession Session)
{
    const XrResult Result = Watch().DestroySession(Session);
    if (XR_SUCCEEDED(Result))
    {
        ++Watch().DestroyedSessions;
        Watch().Session = XR_NULL_HANDLE;
        // Spaces die with their session, and a later session may be given the same handle values.
        // Dropping the lists keeps such a new space from being taken for an old head or action
        // space.
        Watch().HeadSpaces.clear();
        Watch().ActionSpaces.clear();
    }
    return Result;
}

XrResult XRAPI_CALL WatchEndFrame(XrSession Session, const XrFrameEndInfo* Info)
{
    FWatch& W = Watch();
    const XrResult Result = W.EndFrame(Session, Info);
    // Counted after the call but before the result is checked, so the total includes refused
    // frames. Ten calls with two refused give EndFrames 10 and RefusedFrames 2.
    ++W.EndFrames;
    if (XR_FAILED(Result))
    {
        ++W.RefusedFrames;
        return Result;
    }
    for (uint32_t i = 0; i < Info->layerCount; ++i)
    {
        // Other layer types, such as quads, have a different structure, so the type must be
        // checked before the cast below.
        if (Info->layers[i] == nullptr || Info->layers[i]->type != XR_TYPE_COMPOSITION_LAYER_PROJECTION)
        {
            continue;
        }
        const auto* Layer = reinterpret_cast<const XrCompositionLayerProjection*>(Info->layers[i]);
        if (Layer->viewCount != 2)
        {
            continue;
        }
        ++W.StereoFrames;
        // Replaced only when an accepted frame brings a two-view projection layer. After a refused
        // frame or one without such a layer, the views of the earlier frame remain.
        W.LastViews.clear();
        for (uint32_t v = 0; v < 2; ++v)
        {
            const XrCompositionLayerProjectionView& View = Layer->views[v];
            FWatch::FView Out;
            Out.Swapchain = View.subImage.swapchain;
            // Looking up a handle with no record adds a blank one, so its width, height and format
            // read as 0.
            const FSwapchainRecord& Chain = W.Swapchains[View.subImage.swapchain];
            Out.Record.SwapchainWidth = Chain.Width;
            Out.Record.SwapchainHeight = Chain.Height;
            Out.Record.SwapchainFormat = Chain.Format;
            Out.Record.RectX = View.subImage.imageRect.offset.x;
            Out.Record.RectY = View.subImage.imageRect.offset.y;
            Out.Record.RectWidth = View.subImage.imageRect.extent.width;
            Out.Record.RectHeight = View.subImage.imageRect.extent.height;
            Out.Record.Position[0] = View.pose.position.x;
            Out.Record.Position[1] = View.pose.position.y;
            Out.Record.Position[2] = View.pose.position.z;
            Out.Record.Fov[0] = View.fov.angleLeft;
            Out.Record.Fov[1] = View.fov.angleRight;
            Out.Record.Fov[2] = View.fov.angleUp;
            Out.Record.Fov[3] = View.fov.angleDown;
            W.LastViews.push_back(Out);
        }
        // Stops at the first projection layer with two views, so a frame raises StereoFrames by
        // one at most and LastViews never mixes two layers.
        break;
    }
    return Result;
}

XrResult XRAPI_CALL WatchCreateReferenceSpace(XrSession Session, const XrReferenceSpaceCreateInfo* Info, XrSpace* Space)
{
    const XrResult Result = Watch().CreateReferenceSpace(Session, Info, Space);
    if (XR_SUCCEEDED(Result) && Info->referenceSpaceType == XR_REFERENCE_SPACE_TYPE_VIEW)
    {
        Watch().HeadSpaces.push_back(*Space);
    }
    return Result;
}

XrResult XRAPI_CALL WatchCreateAction(XrActionSet Set, const XrActionCreateInfo* Info, XrAction* Action)
{
    const XrResult Result = Watch().CreateAction(Set, Info, Action);
    if (XR_SUCCEEDED(Result))
    {
        // Remembered here because xrCreateActionSpace receives only the action handle, while the
        // tests ask by name.
        Watch().ActionNames[*Action] = Info->actionName;
    }
    return Result;
}

XrResult XRAPI_CALL WatchCreateActionSpace(XrSession Session, const XrActionSpaceCreateInfo* Info, XrSpace* Space)
{
    const XrResult Result = Watch().CreateActionSpace(Session, Info, Space);
    if (XR_SUCCEEDED(Result))
    {
        // Copies the name into the space's entry, so that a locate, which sees only the space,
        // needs a single lookup.
        Watch().ActionSpaces[*Space] = Watch().ActionNames[Info->action];
    }
    return Result;
}

// Adds one locate result to a record. On a failed or invalid locate Last keeps its earlier value,
// so callers should look at Invalid as well before taking Last as current.
void Note(FPoseRecord& Record, XrResult Result, const XrSpaceLocation& Location)
{
    ++Record.Locates;
    const XrSpaceLocationFlags Valid = XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT;
    // Both bits must be set. With only the orientation bit (1) present, 1 & 3 gives 1, which is
    // not 3, so the call counts as invalid.
    if (XR_FAILED(Result) || (Location.locationFlags & Valid) != Valid)
    {
        ++Record.Invalid;
        return;
    }
    Record.Last = {Location.pose.position.x, Location.pose.position.y, Location.pose.position.z};
}

XrResult XRAPI_CALL WatchLocateSpace(XrSpace Space, XrSpace Base, XrTime Time, XrSpaceLocation* Location)
{
    FWatch& W = Watch();
    const XrResult Result = W.LocateSpace(Space, Base, Time, Location);
    // Spaces that are neither head nor action spaces, such as a LOCAL reference space, pass
    // through without being counted.
    if (std::find(W.HeadSpaces.begin(), W.HeadSpaces.end(), Space) != W.HeadSpaces.end())
    {
        Note(W.Head, Result, *Location);
    }
    else if (auto Found = W.ActionSpaces.find(Space); Found != W.ActionSpaces.end())
    {
        Note(W.Poses[Found->second], Result, *Location);
    }
    return Result;
}

XrResult XRAPI_CALL WatchSuggest(XrInstance Instance, const XrInteractionProfileSuggestedBinding* Suggested)
{
    const XrResult Result = Watch().Suggest(Instance, Suggested);
    // Stored on failure too, since a refused suggestion is one of the things a test wants to see.
    // Each call overwrites the one before.
    Watch().LastSuggestResult = Result;
    Watch().LastSuggestCount = Suggested->countSuggestedBindings;
    return Result;
}

XrResult XRAPI_CALL WatchSyncActions(XrSession Session, const XrActionsSyncInfo* Info)
{
    FWatch& W = Watch();
    const XrResult Result = W.SyncActions(Session, Info);
    // A failed sync leaves the profiles of the last good one in place. XR_SESSION_NOT_FOCUSED is a
    // success code, so the profiles are still asked for then.
    if (XR_FAILED(Result))
    {
        return Result;
    }
    for (const char* Hand : {"/user/hand/left", "/user/hand/right"})
    {
        XrPath Path = XR_NULL_PATH;
        auto Profile = XrInteractionProfileState{XR_TYPE_INTERACTION_PROFILE_STATE};
        // Stays empty unless all the steps below succeed, so a hand that loses its profile has its
        // old name overwritten with an empty one.
        char Name[XR_MAX_PATH_LENGTH] = "";
        uint32_t Length = 0;
        if (XR_SUCCEEDED(W.StringToPath(W.Instance, Hand, &Path)) &&
            XR_SUCCEEDED(W.GetProfile(Session, Path, &Profile)) && Profile.interactionProfile != XR_NULL_PATH)
        {
            W.PathToString(W.Instance, Profile.interactionProfile, sizeof(Name), &Length, Name);
        }
        W.Profiles[Hand] = Name;
    }
    return Result;
}

XrResult XRAPI_CALL WatchCreateSwapchain(XrSession Session, const XrSwapchainCreateInfo* Info, XrSwapchain* Swapchain)
{
    const XrResult Result = Watch().CreateSwapchain(Session, Info, Swapchain);
    if (XR_SUCCEEDED(Result))
    {
        FSwapchainRecord& Record = Watch().Swapchains[*Swapchain];
        // A runtime may hand out the handle value of a destroyed swapchain again. Starting from a
        // blank record drops the old one's acquired images and last release.
        Record = {};
        Record.Width = Info->width;
        Record.Height = Info->height;
        Record.Format = Info->format;
    }
    return Result;
}

XrResult XRAPI_CALL WatchAcquireImage(XrSwapchain Swapchain, const XrSwapchainImageAcquireInfo* Info, uint32_t* Index)
{
    const XrResult Result = Watch().AcquireImage(Swapchain, Info, Index);
    if (XR_SUCCEEDED(Result))
    {
        Watch().Swapchains[Swapchain].Acquired.push_back(*Index);
    }
    return Result;
}

XrResult XRAPI_CALL WatchReleaseImage(XrSwapchain Swapchain, const XrSwapchainImageReleaseInfo* Info)
{
    const XrResult Result = Watch().ReleaseImage(Swapchain, Info);
    FSwapchainRecord& Record = Watch().Swapchains[Swapchain];
    if (XR_SUCCEEDED(Result) && !Record.Acquired.empty())
    {
        // With images 0 and then 1 acquired, the first release sets LastReleased to 0 and leaves 1
        // in the list; the second sets it to 1.
        Record.LastReleased = Record.Acquired.front();
        Record.Acquired.erase(Record.Acquired.begin());
    }
    return Result;
}

// Asks the next link for a function and stores it in Out with the right type. Watch().Instance and
// Watch().Next must be set beforehand. On failure Out keeps its old value.
template <typename TFunction> bool LookUpNext(const char* Name, TFunction& Out)
{
    PFN_xrVoidFunction Function = nullptr;
    if (XR_FAILED(Watch().Next(Watch().Instance, Name, &Function)) || Function == nullptr)
    {
        return false;
    }
    Out = reinterpret_cast<TFunction>(Function);
    return true;
}

XrResult XRAPI_CALL WatchGetInstanceProcAddr(XrInstance Instance, const char* Name, PFN_xrVoidFunction* Function);

XrResult XRAPI_CALL WatchCreateApiLayerInstance(const XrInstanceCreateInfo* Info, const FApiLayerCreateInfo* LayerInfo,
                                                XrInstance* Instance)
{
    if (LayerInfo == nullptr || LayerInfo->NextInfo == nullptr)
    {
        return XR_ERROR_INITIALIZATION_FAILED;
    }
    // The loader's structure is const, so a copy is passed on with its chain moved one link ahead.
    // Passing the original would show the next layer this layer's link instead of its own.
    FApiLayerCreateInfo Next = *LayerInfo;
    Next.NextInfo = LayerInfo->NextInfo->Next;
    const XrResult Result = LayerInfo->NextInfo->NextCreateApiLayerInstance(Info, &Next, Instance);
    if (XR_FAILED(Result))
    {
        return Result;
    }
    FWatch& W = Watch();
    // Instance and Next must be in place before the lookups below, which read both of them.
    W.Instance = *Instance;
    W.Next = LayerInfo->NextInfo->NextGetInstanceProcAddr;
    // Handles of an earlier instance mean nothing to the new one. The tallies are left alone, so
    // counts run on across instances until a test resets them.
    W.Swapchains.clear();
    W.HeadSpaces.clear();
    W.ActionNames.clear();
    W.ActionSpaces.clear();
    // The chain stops at the first function that is missing, and instance creation then reports
    // failure to the caller.
    const bool bAll =
        LookUpNext("xrPollEvent", W.PollEvent) && LookUpNext("xrCreateSession", W.CreateSession) &&
        LookUpNext("xrDestroySession", W.DestroySession) && LookUpNext("xrEndFrame", W.EndFrame) &&
        LookUpNext("xrCreateReferenceSpace", W.CreateReferenceSpace) &&
        LookUpNext("xrCreateActionSpace", W.CreateActionSpace) && LookUpNext("xrCreateAction", W.CreateAction) &&
        LookUpNext("xrLocateSpace", W.LocateSpace) && LookUpNext("xrSuggestInteractionProfileBindings", W.Suggest) &&
        LookUpNext("xrSyncActions", W.SyncActions) && LookUpNext("xrGetCurrentInteractionProfile", W.GetProfile) &&
        LookUpNext("xrStringToPath", W.StringToPath) && LookUpNext("xrPathToString", W.PathToString) &&
        LookUpNext("xrCreateSwapchain", W.CreateSwapchain) && LookUpNext("xrAcquireSwapchainImage", W.AcquireImage) &&
        LookUpNext("xrReleaseSwapchainImage", W.ReleaseImage) &&
        LookUpNext("xrEnumerateSwapchainImages", W.EnumerateImages);
    return bAll ? Result : XR_ERROR_INITIALIZATION_FAILED;
}

// Gives out this layer's wrapper for the names in the table and asks the next link for the rest.
// This is how the wrappers get into the game's calls, so a new wrapper needs an entry here as well
// as its lookup in WatchCreateApiLayerInstance.
XrResult XRAPI_CALL WatchGetInstanceProcAddr(XrInstance Instance, const char* Name, PFN_xrVoidFunction* Function)
{
    struct FEntry
    {
        const char* Name;
        PFN_xrVoidFunction Function;
    };
// Builds the name from the bare call, so RBL_WATCH(PollEvent, WatchPollEvent) becomes the pair
// "xrPollEvent" and &WatchPollEvent.
#define RBL_WATCH(Call, Ours)                                                                                          \
    {                                                                                                                  \
        "xr" #Call, reinterpret_cast<PFN_xrVoidFunction>(&Ours)                                                        \
    }
    static const FEntry Entries[] = {
        RBL_WATCH(GetInstanceProcAddr, WatchGetInstanceProcAddr),
        RBL_WATCH(PollEvent, WatchPollEvent),
        RBL_WATCH(CreateSession, WatchCreateSession),
        RBL_WATCH(DestroySession, WatchDestroySession),
        RBL_WATCH(EndFrame, WatchEndFrame),
        RBL_WATCH(CreateReferenceSpace, WatchCreateReferenceSpace),
        RBL_WATCH(CreateAction, WatchCreateAction),
        RBL_WATCH(CreateActionSpace, WatchCreateActionSpace),
        RBL_WATCH(LocateSpace, WatchLocateSpace),
        RBL_WATCH(SuggestInteractionProfileBindings, WatchSuggest),
        RBL_WATCH(SyncActions, WatchSyncActions),
        RBL_WATCH(CreateSwapchain, WatchCreateSwapchain),
        RBL_WATCH(AcquireSwapchainImage, WatchAcquireImage),
        RBL_WATCH(ReleaseSwapchainImage, WatchReleaseImage),
    };
#undef RBL_WATCH
    // Without an instance the table is skipped and the question goes to the next link, which
    // decides what may be asked with a null handle.
    if (Name != nullptr && Function != nullptr && Instance != XR_NULL_HANDLE)
    {
        for (const FEntry& Entry : Entries)
        {
            if (std::strcmp(Entry.Name, Name) == 0)
            {
                *Function = Entry.Function;
                return XR_SUCCESS;
            }
        }
    }
    // Next is null until an instance has been created through the layer, and there is nobody to
    // ask before that.
    return Watch().Next ? Watch().Next(Instance, Name, Function) : XR_ERROR_HANDLE_INVALID;
}
} // namespace

RBL_WATCH_EXPORT XrResult XRAPI_CALL xrNegotiateLoaderApiLayerInterface(const FNegotiateLoaderInfo* LoaderInfo,
                                                                        const char* /*LayerName*/,
                                                                        FNegotiateApiLayerRequest* Request)
{
    // The loader's version range must contain 1, the version spoken here: a range of 1 to 2
    // passes, while 2 to 3 is refused. Types and sizes are compared first, and Request is not
    // written to unless all checks pass.
    if (LoaderInfo == nullptr || Request == nullptr || LoaderInfo->StructType != LoaderStructLoaderInfo ||
        LoaderInfo->StructSize != sizeof(FNegotiateLoaderInfo) || Request->StructType != LoaderStructApiLayerRequest ||
        Request->StructSize != sizeof(FNegotiateApiLayerRequest) ||
        LoaderInfo->MinInterfaceVersion > LayerInterfaceVersion ||
        LoaderInfo->MaxInterfaceVersion < LayerInterfaceVersion)
    {
        return XR_ERROR_INITIALIZATION_FAILED;
    }
    Request->LayerInterfaceVersion = LayerInterfaceVersion;
    Request->LayerApiVersion = XR_CURRENT_API_VERSION;
    Request->GetInstanceProcAddr = &WatchGetInstanceProcAddr;
    Request->CreateApiLayerInstance = &WatchCreateApiLayerInstance;
    return XR_SUCCESS;
}

// ---- test side ----

RBL_WATCH_EXPORT void RBLXRWatchReset()
{
    ForgetRecords();
}

RBL_WATCH_EXPORT uint32_t RBLXRWatchGetStateCount()
{
    return static_cast<uint32_t>(Watch().States.size());
}

RBL_WATCH_EXPORT int32_t RBLXRWatchGetState(uint32_t Index)
{
    // Past the end it returns -1, which is not an XrSessionState value.
    return Index < Watch().States.size() ? Watch().States[Index] : -1;
}

RBL_WATCH_EXPORT int32_t RBLXRWatchGetCreatedSessionCount()
{
    return Watch().CreatedSessions;
}

RBL_WATCH_EXPORT int32_t RBLXRWatchGetDestroyedSessionCount()
{
    return Watch().DestroyedSessions;
}

RBL_WATCH_EXPORT int32_t RBLXRWatchGetEndFrameCount()
{
    return Watch().EndFrames;
}

RBL_WATCH_EXPORT int32_t RBLXRWatchGetRefusedFrameCount()
{
    return Watch().RefusedFrames;
}

RBL_WATCH_EXPORT int32_t RBLXRWatchGetStereoFrameCount()
{
    return Watch().StereoFrames;
}

RBL_WATCH_EXPORT int32_t RBLXRWatchGetHeadLocateCount()
{
    return Watch().Head.Locates;
}

RBL_WATCH_EXPORT int32_t RBLXRWatchGetHeadInvalidCount()
{
    return Watch().Head.Invalid;
}

RBL_WATCH_EXPORT void RBLXRWatchGetLastHeadPosition(float* OutPosition)
{
    std::copy(Watch().Head.Last.begin(), Watch().Head.Last.end(), OutPosition);
}

RBL_WATCH_EXPORT int32_t RBLXRWatchGetPoseLocateCount(const char* Action)
{
    // A name that was never located gets a blank record on lookup, so it reads as 0 calls, and a
    // misspelt name looks the same as a pose nobody asked for.
    return Watch().Poses[Action].Locates;
}

RBL_WATCH_EXPORT int32_t RBLXRWatchGetPoseInvalidCount(const char* Action)
{
    return Watch().Poses[Action].Invalid;
}

RBL_WATCH_EXPORT void RBLXRWatchGetLastPosePosition(const char* Action, float* OutPosition)
{
    const auto& Last = Watch().Poses[Action].Last;
    std::copy(Last.begin(), Last.end(), OutPosition);
}

RBL_WATCH_EXPORT int32_t RBLXRWatchGetLastSuggestResult()
{
    return Watch().LastSuggestResult;
}

RBL_WATCH_EXPORT uint32_t RBLXRWatchGetLastSuggestedBindingCount()
{
    return Watch().LastSuggestCount;
}

RBL_WATCH_EXPORT const char* RBLXRWatchGetInteractionProfile(const char* Hand)
{
    // The pointer leads into the stored string. It holds until the next successful xrSyncActions
    // rewrites the entry or a reset clears it, so copy the text to keep it longer.
    return Watch().Profiles[Hand].c_str();
}

RBL_WATCH_EXPORT int RBLXRWatchGetLastView(uint32_t View, FRBLXRWatchView* Out)
{
    if (View >= Watch().LastViews.size() || Out == nullptr)
    {
        return 0;
    }
    *Out = Watch().LastViews[View].Record;
    return 1;
}

RBL_WATCH_EXPORT int RBLXRWatchReadView(uint32_t View, uint8_t* OutPixels, uint32_t Capacity)
{
    FWatch& W = Watch();
    // glGetString returns null when no GL context is current on this thread, which makes it a
    // cheap test before any other GL call.
    if (View >= W.LastViews.size() || OutPixels == nullptr || glGetString(GL_VERSION) == nullptr)
    {
        return 0;
    }
    const XrSwapchain Swapchain = W.LastViews[View].Swapchain;
    const FSwapchainRecord& Chain = W.Swapchains[Swapchain];
    uint32_t Count = 0;
    // First asks only for the number of images, then checks that the released index lies within
    // it. A swapchain that has released nothing is turned away here.
    if (Chain.LastReleased < 0 || XR_FAILED(W.EnumerateImages(Swapchain, 0, &Count, nullptr)) ||
        Count <= static_cast<uint32_t>(Chain.LastReleased))
    {
        return 0;
    }
    // OpenXR requires the type field of each element to be set before the call, so every element
    // is filled with it up front.
    std::vector<XrSwapchainImageOpenGLKHR> Images(Count, {XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR});
    if (XR_FAILED(
            W.EnumerateImages(Swapchain, Count, &Count, reinterpret_cast<XrSwapchainImageBaseHeader*>(Images.data()))))
    {
        return 0;
    }
    const GLuint Texture = Images[static_cast<size_t>(Chain.LastReleased)].image;
    // Four bytes per RGBA8 pixel: an image of 1000 x 800 has rows of 4000 bytes and needs a
    // Capacity of at least 3200000.
    const size_t Row = static_cast<size_t>(Chain.Width) * 4;
    const size_t Size = Row * Chain.Height;
    if (Capacity < Size || glIsTexture(Texture) == GL_FALSE)
    {
        return 0;
    }
    std::vector<uint8_t> BottomUp(Size);
    GLint Bound = 0;
    GLint PackBuffer = 0;
    GLint Alignment = 4;
    // The game's GL context is borrowed, so the binding and pack settings changed below are saved
    // here and put back after the read.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &PackBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &Alignment);
    // With a pack buffer bound, glGetTexImage would treat the pointer as an offset into that
    // buffer instead of writing to memory.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Rows must be packed tightly to fit BottomUp. Under an alignment of 8, a row 3 pixels wide
    // would grow from 12 to 16 bytes and overrun it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, BottomUp.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(Bound));
    glPixelStorei(GL_PACK_ALIGNMENT, Alignment);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(PackBuffer));
    // GL images hold their bottom row first.
    for (uint32_t y = 0; y < Chain.Height; ++y)
    {
        // Turns the image over: with a height of 3, output rows 0, 1 and 2 come from source rows
        // 2, 1 and 0.
        std::memcpy(OutPixels + y * Row, BottomUp.data() + (Chain.Height - 1 - y) * Row, Row);
    }
    return 1;
}
