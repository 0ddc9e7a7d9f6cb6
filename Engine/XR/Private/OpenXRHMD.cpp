/*
 * Runs an OpenXR headset session and turns its tracking and input into engine-space values. Create
 * builds the instance, session, spaces and actions, or returns null so play stays on the flat
 * screen. Each frame, OnBeginFrame polls events, waits for and begins a frame, and has UpdateFrame
 * refill the cached head, eye, controller, hand and key state; OnEndFrame submits it. The getters
 * read that cache and make no runtime calls. PollEvents may destroy the session or instance, so
 * later code must check the handles again, and teardown goes from session to instance.
 */
#include "OpenXRHMD.h"

#include "Core/Log.h"
#include "OpenXRConvert.h"
#include "OpenXRKeyTable.h"
#include "World/ModularFeatures.h"
#include "XR/OpenXRExtensionPlugin.h"
#include "XR/OpenXRLoader.h"
#include "XR/XRStereoRenderer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
// XR_EXT_local_floor is newer than the loader's headers; its space type is fixed by the registry.
constexpr const char* LocalFloorExtensionName = "XR_EXT_local_floor";
constexpr XrReferenceSpaceType LocalFloorSpaceType = static_cast<XrReferenceSpaceType>(1000426000);

constexpr XrViewConfigurationType ViewConfiguration = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
constexpr const char* TouchProfile = "/interaction_profiles/oculus/touch_controller";

constexpr XrPosef IdentityPose{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};

// Gives the index shared by every per-hand array: 0 for left, 1 for right. CreateActions fills its
// arrays in the same order.
int HandIndex(EControllerHand Hand)
{
    return Hand == EControllerHand::Left ? 0 : 1;
}

// Copies into a fixed-size OpenXR name field, cutting text that is too long and always adding the
// terminator. With a capacity of 4, "right" becomes "rig". Capacity must be at least 1, or the
// subtraction wraps around.
void CopyText(char* Out, size_t Capacity, std::string_view Text)
{
    const size_t Length = std::min(Text.size(), Capacity - 1);
    std::memcpy(Out, Text.data(), Length);
    Out[Length] = '\0';
}

bool Contains(const std::vector<std::string>& List, std::string_view Name)
{
    return std::find(List.begin(), List.end(), Name) != List.end();
}

// Renderer, plug-ins and this class may ask for the same extension; each name is kept once, in the
// order first requested.
void AddUnique(std::vector<std::string>& List, const std::string& Name)
{
    if (!Contains(List, Name))
    {
        List.push_back(Name);
    }
}

// Needs both orientation and position. Valid does not mean tracked: a runtime may report a pose it
// has inferred, and that is accepted here.
bool IsPoseValid(XrSpaceLocationFlags Flags)
{
    return (Flags & XR_SPACE_LOCATION_ORIENTATION_VALID_BIT) != 0 &&
           (Flags & XR_SPACE_LOCATION_POSITION_VALID_BIT) != 0;
}

// Uses OpenXR's two-call pattern: the first call gets the count, the second fills the array.
// Returns an empty list on failure, which CreateInstance treats as having no usable runtime.
std::vector<std::string> EnumerateInstanceExtensions()
{
    uint32_t Count = 0;
    if (XR_FAILED(xrEnumerateInstanceExtensionProperties(nullptr, 0, &Count, nullptr)))
    {
        return {};
    }
    // Each element needs its type set before the call, or the runtime may reject the array.
    std::vector<XrExtensionProperties> Properties(Count,
                                                  MakeXrStruct<XrExtensionProperties>(XR_TYPE_EXTENSION_PROPERTIES));
    if (Count > 0 && XR_FAILED(xrEnumerateInstanceExtensionProperties(nullptr, Count, &Count, Properties.data())))
    {
        return {};
    }
    std::vector<std::string> Names;
    // Count is read again here because the second call writes the number of elements actually
    // filled.
    for (uint32_t i = 0; i < Count; ++i)
    {
        Names.emplace_back(Properties[i].extensionName);
    }
    return Names;
}

// Fetches an extension function, which has to be looked up per instance. OpenXR failure codes are
// negative, so any such result gives null, and callers must check for it.
template <typename TFunction> TFunction LookUp(XrInstance Instance, const char* Name)
{
    FOpenXRLoader::FVoidFunction Function = nullptr;
    if (FOpenXRLoader::GetInstanceProcAddr(Instance, Name, Function) < 0)
    {
        return nullptr;
    }
    return reinterpret_cast<TFunction>(Function);
}
} // namespace

std::unique_ptr<FOpenXRHMD> FOpenXRHMD::Create(IXRStereoRenderer* Renderer)
{
    // Without a runtime the loader would only complain: flat-screen play, silently.
    if (!FOpenXRLoader::IsRuntimeSelected())
    {
        return nullptr;
    }
    // A runtime that fails is flat-screen play too: keep the loader's error lines off the
    // console unless a developer asked for them.
    setenv("XR_LOADER_DEBUG", "none", 0);
    std::unique_ptr<FOpenXRHMD> HMD(new FOpenXRHMD());
    HMD->Renderer = Renderer;
    // On failure the object is dropped here. Its destructor copes with a half-built state because
    // each teardown step returns early on a null handle.
    if (!HMD->CreateInstance() || !HMD->CreateSession())
    {
        return nullptr;
    }
    // Handles state changes already queued by session creation, so a session that is ready at once
    // can begin before the first frame.
    HMD->PollEvents();
    return HMD;
}

// The order matters: ask a running session to end, destroy what belongs to the session, then
// destroy the instance that owns the rest.
FOpenXRHMD::~FOpenXRHMD()
{
    ExitSession();
    DestroySession();
    DestroyInstance();
}

// Asks the runtime to end a running session and pumps events until PollEvents has destroyed it. If
// the request fails or the wait runs out, the destructor's DestroySession call still does the
// cleanup.
void FOpenXRHMD::ExitSession()
{
    // OpenXR accepts an exit request only for a running session, so one that never began goes
    // straight to destruction.
    if (Session == XR_NULL_HANDLE || !bSessionRunning)
    {
        return;
    }
    if (bFrameBegun)
    {
        EndFrame(false);
    }
    // The runtime stops the session (STOPPING, answered with xrEndSession) and then lets it go
    // (EXITING, which destroys it); a runtime that takes longer than a second is not waited for.
    if (XR_FAILED(xrRequestExitSession(Session)))
    {
        return;
    }
    // At most 100 polls with 10 ms sleeps, about one second. The loop ends early once PollEvents
    // sees EXITING and DestroySession nulls the handle.
    for (int Poll = 0; Poll < 100 && Session != XR_NULL_HANDLE; ++Poll) // mutants: skip (the wait's length)
    {
        PollEvents();
        if (Session != XR_NULL_HANDLE)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // mutants: skip (the wait's length)
        }
    }
}

bool FOpenXRHMD::IsEnabled(const char* Extension) const
{
    return Contains(EnabledExtensions, Extension);
}

// Chooses extensions, creates the instance and queries the headset. Returns false with Instance
// null when creation fails or no head-mounted display is available. EnabledExtensions is filled
// only after creation succeeds, so IsEnabled reports what the instance really has.
bool FOpenXRHMD::CreateInstance()
{
    const std::vector<std::string> Offered = EnumerateInstanceExtensions();
    if (Offered.empty())
    {
        return false;
    }
    auto IsOffered = [&Offered](const std::string& Name) { return Contains(Offered, Name); };

    std::vector<std::string> Wanted;
    if (Renderer != nullptr)
    {
        std::vector<std::string> RendererExtensions;
        Renderer->GetRequiredExtensions(RendererExtensions);
        // The renderer is bound only if the runtime offers everything it needs. An empty list
        // passes, so a renderer that needs no extensions is bound too.
        bRendererBound = std::all_of(RendererExtensions.begin(), RendererExtensions.end(), IsOffered);
        if (bRendererBound)
        {
            for (const std::string& Name : RendererExtensions)
            {
                AddUnique(Wanted, Name);
            }
        }
    }
    // Without a usable renderer, the headless extension allows a session that has tracking and
    // input but no graphics binding.
    if (!bRendererBound && IsOffered(XR_MND_HEADLESS_EXTENSION_NAME))
    {
        AddUnique(Wanted, XR_MND_HEADLESS_EXTENSION_NAME);
    }
    for (const char* Name : {XR_EXT_HAND_TRACKING_EXTENSION_NAME, LocalFloorExtensionName})
    {
        if (IsOffered(Name))
        {
            AddUnique(Wanted, Name);
        }
    }

    // Plug-ins: all their required extensions or none of them; optional ones where offered.
    const auto Registered = IModularFeatures::Get().GetModularFeatureImplementationsOf<IOpenXRExtensionPlugin>(
        IOpenXRExtensionPlugin::GetModularFeatureName());
    for (IOpenXRExtensionPlugin* Plugin : Registered)
    {
        std::vector<std::string> Required;
        // A plug-in that reports required extensions is left out if even one is not offered. Those
        // left out are not added to Plugins, so they get no later callbacks.
        if (Plugin->GetRequiredExtensions(Required) && !std::all_of(Required.begin(), Required.end(), IsOffered))
        {
            continue;
        }
        std::vector<std::string> Optional;
        Plugin->GetOptionalExtensions(Optional);
        for (const std::string& Name : Required)
        {
            AddUnique(Wanted, Name);
        }
        for (const std::string& Name : Optional)
        {
            if (IsOffered(Name))
            {
                AddUnique(Wanted, Name);
            }
        }
        Plugins.push_back(Plugin);
    }

    // These pointers refer to the strings inside Wanted, so Wanted must not change until
    // xrCreateInstance has returned.
    std::vector<const char*> Names;
    for (const std::string& Name : Wanted)
    {
        Names.push_back(Name.c_str());
    }
    auto Info = MakeXrStruct<XrInstanceCreateInfo>(XR_TYPE_INSTANCE_CREATE_INFO);
    CopyText(Info.applicationInfo.applicationName, XR_MAX_APPLICATION_NAME_SIZE, "Reelbrawl");
    Info.applicationInfo.applicationVersion = 1;
    CopyText(Info.applicationInfo.engineName, XR_MAX_ENGINE_NAME_SIZE, "Reelbrawl");
    Info.applicationInfo.engineVersion = 1;
    Info.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
    Info.enabledExtensionCount = static_cast<uint32_t>(Names.size());
    Info.enabledExtensionNames = Names.data();
    if (XR_FAILED(xrCreateInstance(&Info, &Instance)))
    {
        // Plugins is emptied as well, since its entries were chosen for an instance that does not
        // exist.
        Instance = XR_NULL_HANDLE;
        Plugins.clear();
        return false;
    }
    EnabledExtensions = Wanted;
    FOpenXRLoader::NoteInstanceExtensions(Instance, EnabledExtensions);
    for (IOpenXRExtensionPlugin* Plugin : Plugins)
    {
        Plugin->PostCreateInstance(Instance);
    }

    auto SystemInfo = MakeXrStruct<XrSystemGetInfo>(XR_TYPE_SYSTEM_GET_INFO);
    SystemInfo.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
    // This fails when a runtime is installed but no headset is available; the instance is then
    // given back.
    if (XR_FAILED(xrGetSystem(Instance, &SystemInfo, &SystemId)))
    {
        DestroyInstance();
        return false;
    }
    auto HandProperties = MakeXrStruct<XrSystemHandTrackingPropertiesEXT>(XR_TYPE_SYSTEM_HAND_TRACKING_PROPERTIES_EXT);
    auto Properties = MakeXrStruct<XrSystemProperties>(XR_TYPE_SYSTEM_PROPERTIES);
    // The hand-tracking structure is chained only when its extension is enabled, since it belongs
    // to that extension.
    if (IsEnabled(XR_EXT_HAND_TRACKING_EXTENSION_NAME))
    {
        Properties.next = &HandProperties;
    }
    if (XR_SUCCEEDED(xrGetSystemProperties(Instance, SystemId, &Properties)))
    {
        SystemName = Properties.systemName;
        bHandTrackingSupported = IsEnabled(XR_EXT_HAND_TRACKING_EXTENSION_NAME) && HandProperties.supportsHandTracking;
    }
    if (SystemName.empty())
    {
        SystemName = "OpenXR";
    }

    // OpenXR lists blend modes in the runtime's order of preference, so the first one is taken. If
    // the query fails, BlendMode keeps the value it had.
    uint32_t BlendCount = 0;
    if (XR_SUCCEEDED(
            xrEnumerateEnvironmentBlendModes(Instance, SystemId, ViewConfiguration, 0, &BlendCount, nullptr)) &&
        BlendCount > 0)
    {
        std::vector<XrEnvironmentBlendMode> Modes(BlendCount);
        if (XR_SUCCEEDED(xrEnumerateEnvironmentBlendModes(Instance, SystemId, ViewConfiguration, BlendCount,
                                                          &BlendCount, Modes.data())) &&
            BlendCount > 0)
        {
            BlendMode = Modes[0];
        }
    }
    return true;
}

// Creates the session and everything that depends on it. Failure of the session, view space or
// tracking space destroys the instance too and returns false. Actions and hand trackers are
// optional: the session goes on without them.
bool FOpenXRHMD::CreateSession()
{
    const void* Binding = nullptr;
    if (bRendererBound)
    {
        Binding = Renderer->GetGraphicsBinding(Instance, static_cast<uint64_t>(SystemId));
    }
    // OpenXR needs a graphics binding to create a session unless the headless extension is
    // enabled.
    if (Binding == nullptr && !IsEnabled(XR_MND_HEADLESS_EXTENSION_NAME))
    {
        DestroyInstance();
        return false;
    }
    auto Info = MakeXrStruct<XrSessionCreateInfo>(XR_TYPE_SESSION_CREATE_INFO);
    Info.next = Binding;
    Info.systemId = SystemId;
    if (XR_FAILED(xrCreateSession(Instance, &Info, &Session)))
    {
        Session = XR_NULL_HANDLE;
        DestroyInstance();
        return false;
    }
    // From here the flag means that the renderer really is attached to this session.
    // DestroySession uses it to pair OnSessionCreated with OnSessionDestroyed.
    bRendererBound = Binding != nullptr;
    if (bRendererBound)
    {
        Renderer->OnSessionCreated(Session);
    }
    for (IOpenXRExtensionPlugin* Plugin : Plugins)
    {
        Plugin->PostCreateSession(Session);
    }

    // Must run before CreateTrackingSpace, because ChooseSpaceType picks from this list. A failed
    // second call leaves the list empty, which makes ChooseSpaceType fall back to LOCAL.
    uint32_t SpaceCount = 0;
    if (XR_SUCCEEDED(xrEnumerateReferenceSpaces(Session, 0, &SpaceCount, nullptr)) && SpaceCount > 0)
    {
        ReferenceSpaces.resize(SpaceCount);
        if (XR_FAILED(xrEnumerateReferenceSpaces(Session, SpaceCount, &SpaceCount, ReferenceSpaces.data())))
        {
            SpaceCount = 0;
        }
        ReferenceSpaces.resize(SpaceCount);
    }
    auto ViewInfo = MakeXrStruct<XrReferenceSpaceCreateInfo>(XR_TYPE_REFERENCE_SPACE_CREATE_INFO);
    ViewInfo.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_VIEW;
    ViewInfo.poseInReferenceSpace = IdentityPose;
    if (XR_FAILED(xrCreateReferenceSpace(Session, &ViewInfo, &ViewSpace)) || !CreateTrackingSpace())
    {
        // Nulled so DestroySession does not destroy it separately; destroying the session also
        // destroys its child spaces.
        ViewSpace = XR_NULL_HANDLE;
        DestroySession();
        DestroyInstance();
        return false;
    }
    CreateActions();
    CreateHandTrackers();
    return true;
}

// Maps the wanted origin to a space the runtime supports. Floor tries local floor, then stage,
// then local; Stage tries stage, then local; Eye uses local, which OpenXR requires runtimes to
// support. For example, Floor on a runtime listing only VIEW, LOCAL and STAGE gives STAGE.
XrReferenceSpaceType FOpenXRHMD::ChooseSpaceType(EHMDTrackingOrigin Origin) const
{
    auto Has = [this](XrReferenceSpaceType Type)
    { return std::find(ReferenceSpaces.begin(), ReferenceSpaces.end(), Type) != ReferenceSpaces.end(); };
    switch (Origin)
    {
    case EHMDTrackingOrigin::Floor:
        if (IsEnabled(LocalFloorExtensionName) && Has(LocalFloorSpaceType))
        {
            return LocalFloorSpaceType;
        }
        return Has(XR_REFERENCE_SPACE_TYPE_STAGE) ? XR_REFERENCE_SPACE_TYPE_STAGE : XR_REFERENCE_SPACE_TYPE_LOCAL;
    case EHMDTrackingOrigin::Stage:
        return Has(XR_REFERENCE_SPACE_TYPE_STAGE) ? XR_REFERENCE_SPACE_TYPE_STAGE : XR_REFERENCE_SPACE_TYPE_LOCAL;
    case EHMDTrackingOrigin::Eye:
        break;
    }
    return XR_REFERENCE_SPACE_TYPE_LOCAL;
}

// Makes the space in which head, eye, controller and hand poses are located. The new space is
// created before the old one is destroyed, so on failure the old one stays usable.
bool FOpenXRHMD::CreateTrackingSpace()
{
    auto Info = MakeXrStruct<XrReferenceSpaceCreateInfo>(XR_TYPE_REFERENCE_SPACE_CREATE_INFO);
    Info.referenceSpaceType = ChooseSpaceType(TrackingOrigin);
    Info.poseInReferenceSpace = IdentityPose;
    XrSpace Space = XR_NULL_HANDLE;
    if (XR_FAILED(xrCreateReferenceSpace(Session, &Info, &Space)))
    {
        return false;
    }
    if (TrackingSpace != XR_NULL_HANDLE)
    {
        xrDestroySpace(TrackingSpace);
    }
    TrackingSpace = Space;
    return true;
}

// Without a session the origin is just stored, and CreateSession applies it later. With one, the
// space is replaced at once, but cached poses stay relative to the old space until the next
// UpdateFrame.
void FOpenXRHMD::SetTrackingOrigin(EHMDTrackingOrigin Origin)
{
    if (Origin == TrackingOrigin)
    {
        return;
    }
    const EHMDTrackingOrigin Previous = TrackingOrigin;
    TrackingOrigin = Origin;
    if (Session != XR_NULL_HANDLE && !CreateTrackingSpace())
    {
        TrackingOrigin = Previous; // the old space stays
    }
}

// Creates one action per key table entry plus aim, grip and haptic actions for each hand, suggests
// their bindings and attaches the set. The order is fixed by OpenXR: actions and suggested
// bindings must be complete before attaching, as the set cannot change afterwards. Any failure
// costs only input, not the session.
void FOpenXRHMD::CreateActions()
{
    auto SetInfo = MakeXrStruct<XrActionSetCreateInfo>(XR_TYPE_ACTION_SET_CREATE_INFO);
    CopyText(SetInfo.actionSetName, XR_MAX_ACTION_SET_NAME_SIZE, "reelbrawl");
    CopyText(SetInfo.localizedActionSetName, XR_MAX_LOCALIZED_ACTION_SET_NAME_SIZE, "Reelbrawl");
    if (XR_FAILED(xrCreateActionSet(Instance, &SetInfo, &ActionSet)))
    {
        ActionSet = XR_NULL_HANDLE;
        return;
    }
    std::vector<XrActionSuggestedBinding> Bindings;
    auto MakeAction = [this](std::string_view Name, XrActionType Type)
    {
        auto Info = MakeXrStruct<XrActionCreateInfo>(XR_TYPE_ACTION_CREATE_INFO);
        CopyText(Info.actionName, XR_MAX_ACTION_NAME_SIZE, Name);
        CopyText(Info.localizedActionName, XR_MAX_LOCALIZED_ACTION_NAME_SIZE, Name);
        Info.actionType = Type;
        XrAction Action = XR_NULL_HANDLE;
        if (XR_FAILED(xrCreateAction(ActionSet, &Info, &Action)))
        {
            // The cast gives both return statements the same type, which the lambda's deduced
            // return type requires.
            return static_cast<XrAction>(XR_NULL_HANDLE);
        }
        return Action;
    };
    auto Bind = [this, &Bindings](XrAction Action, std::string_view Path)
    {
        XrPath Binding = XR_NULL_PATH;
        // A failed action or a path that cannot be converted is left out, so it does not spoil the
        // suggestion for the others.
        if (Action != XR_NULL_HANDLE && XR_SUCCEEDED(xrStringToPath(Instance, std::string(Path).c_str(), &Binding)))
        {
            Bindings.push_back({Action, Binding});
        }
    };

    for (const FOpenXRKey& Key : GOpenXRKeyTable)
    {
        const XrAction Action =
            MakeAction(Key.ActionName, Key.bAxis ? XR_ACTION_TYPE_FLOAT_INPUT : XR_ACTION_TYPE_BOOLEAN_INPUT);
        // Pushed even when null, so index i in KeyActions, Keys and GOpenXRKeyTable always means
        // the same key.
        KeyActions.push_back(Action);
        Bind(Action, Key.Binding);
    }
    Keys.assign(KeyActions.size(), FKeyValue{});

    static constexpr const char* HandNames[2] = {"left", "right"};
    // Aim is 0 and grip is 1; GetControllerPose relies on this order. For Hand 1 and Pose 0 the
    // loop makes the action "right_aim_pose" bound to "/user/hand/right/input/aim/pose".
    static constexpr const char* PoseNames[2] = {"aim", "grip"};
    for (int Hand = 0; Hand < 2; ++Hand)
    {
        const std::string HandPath = std::string("/user/hand/") + HandNames[Hand];
        xrStringToPath(Instance, HandPath.c_str(), &HandPaths[Hand]);
        for (int Pose = 0; Pose < 2; ++Pose)
        {
            PoseActions[Hand][Pose] =
                MakeAction(std::string(HandNames[Hand]) + "_" + PoseNames[Pose] + "_pose", XR_ACTION_TYPE_POSE_INPUT);
            Bind(PoseActions[Hand][Pose], HandPath + "/input/" + PoseNames[Pose] + "/pose");
        }
        HapticActions[Hand] = MakeAction(std::string(HandNames[Hand]) + "_haptic", XR_ACTION_TYPE_VIBRATION_OUTPUT);
        Bind(HapticActions[Hand], HandPath + "/output/haptic");
    }

    XrPath Profile = XR_NULL_PATH;
    if (XR_SUCCEEDED(xrStringToPath(Instance, TouchProfile, &Profile)))
    {
        SuggestBindings(Profile, Bindings);
    }

    auto Attach = MakeXrStruct<XrSessionActionSetsAttachInfo>(XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO);
    Attach.countActionSets = 1;
    Attach.actionSets = &ActionSet;
    bActionsAttached = XR_SUCCEEDED(xrAttachSessionActionSets(Session, &Attach));
    if (!bActionsAttached)
    {
        return;
    }
    // A pose action is read through a space of its own. Where that space is missing, UpdateFrame
    // leaves the pose invalid.
    for (int Hand = 0; Hand < 2; ++Hand)
    {
        for (int Pose = 0; Pose < 2; ++Pose)
        {
            if (PoseActions[Hand][Pose] == XR_NULL_HANDLE)
            {
                continue;
            }
            auto Info = MakeXrStruct<XrActionSpaceCreateInfo>(XR_TYPE_ACTION_SPACE_CREATE_INFO);
            Info.action = PoseActions[Hand][Pose];
            Info.poseInActionSpace = IdentityPose;
            if (XR_FAILED(xrCreateActionSpace(Session, &Info, &PoseSpaces[Hand][Pose])))
            {
                PoseSpaces[Hand][Pose] = XR_NULL_HANDLE;
            }
        }
    }
}

// Suggests the whole list first and falls back to testing each binding alone if the runtime
// refuses it. Must run before the action set is attached.
void FOpenXRHMD::SuggestBindings(XrPath Profile, const std::vector<XrActionSuggestedBinding>& Bindings)
{
    auto Suggest = [this, Profile](const XrActionSuggestedBinding* First, size_t Count)
    {
        auto Suggested =
            MakeXrStruct<XrInteractionProfileSuggestedBinding>(XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING);
        Suggested.interactionProfile = Profile;
        Suggested.countSuggestedBindings = static_cast<uint32_t>(Count);
        Suggested.suggestedBindings = First;
        return xrSuggestInteractionProfileBindings(Instance, &Suggested);
    };
    const XrResult Result = Suggest(Bindings.data(), Bindings.size());
    if (XR_SUCCEEDED(Result))
    {
        return;
    }
    // A runtime refuses the whole set for one path it does not know: find the paths it refuses,
    // say which, and bind the rest, so one bad path does not cost every control.
    std::vector<XrActionSuggestedBinding> Accepted;
    for (const XrActionSuggestedBinding& Binding : Bindings)
    {
        // A successful suggestion replaces the earlier one for the same profile, so after this
        // loop at most the last accepted binding is in force.
        const XrResult One = Suggest(&Binding, 1);
        if (XR_SUCCEEDED(One))
        {
            Accepted.push_back(Binding);
            continue;
        }
        char Path[XR_MAX_PATH_LENGTH] = "?";
        uint32_t Length = 0;
        xrPathToString(Instance, Binding.binding, XR_MAX_PATH_LENGTH, &Length, Path);
        char Name[XR_MAX_RESULT_STRING_SIZE] = "";
        xrResultToString(Instance, One, Name);
        FLog::Write(ELogLevel::Warning, "XR",
                    std::string("the runtime refused the controller binding ") + Path + " of " + TouchProfile + " (" +
                        Name + ")");
    }
    // Suggests all accepted bindings together again, replacing the single ones left by the trials.
    // An empty list also ends in the warning.
    if (Accepted.empty() || XR_FAILED(Suggest(Accepted.data(), Accepted.size())))
    {
        FLog::Write(ELogLevel::Warning, "XR", "no controller bindings: the controllers give no input");
    }
}

// Makes a joint tracker for each hand when the headset supports it. A hand whose tracker cannot be
// created keeps a null handle and reports no tracking, while the other still works.
void FOpenXRHMD::CreateHandTrackers()
{
    if (!bHandTrackingSupported)
    {
        return;
    }
    const auto CreateHandTracker = LookUp<PFN_xrCreateHandTrackerEXT>(Instance, "xrCreateHandTrackerEXT");
    // This function and the next are kept as members because DestroySession and UpdateFrame call
    // them later; the create function is needed only here.
    DestroyHandTracker = LookUp<PFN_xrDestroyHandTrackerEXT>(Instance, "xrDestroyHandTrackerEXT");
    LocateHandJoints = LookUp<PFN_xrLocateHandJointsEXT>(Instance, "xrLocateHandJointsEXT");
    if (CreateHandTracker == nullptr || DestroyHandTracker == nullptr || LocateHandJoints == nullptr)
    {
        // UpdateFrame tests this pointer, so clearing it turns hand tracking off when any of the
        // three functions is missing.
        LocateHandJoints = nullptr;
        return;
    }
    for (int Hand = 0; Hand < 2; ++Hand)
    {
        auto Info = MakeXrStruct<XrHandTrackerCreateInfoEXT>(XR_TYPE_HAND_TRACKER_CREATE_INFO_EXT);
        Info.hand = Hand == 0 ? XR_HAND_LEFT_EXT : XR_HAND_RIGHT_EXT;
        Info.handJointSet = XR_HAND_JOINT_SET_DEFAULT_EXT;
        if (XR_FAILED(CreateHandTracker(Session, &Info, &HandTrackers[Hand])))
        {
            HandTrackers[Hand] = XR_NULL_HANDLE;
        }
    }
}

// Destroys the session and what was made from it, then clears the cached state so getters report
// nothing tracked. Repeated calls do nothing. The instance and its actions remain, because they do
// not belong to the session.
void FOpenXRHMD::DestroySession()
{
    if (Session == XR_NULL_HANDLE)
    {
        return;
    }
    // The renderer is told first, while the session handle still exists, so it can release what it
    // made from it.
    if (bRendererBound)
    {
        Renderer->OnSessionDestroyed();
    }
    for (XrHandTrackerEXT& Tracker : HandTrackers)
    {
        if (Tracker != XR_NULL_HANDLE && DestroyHandTracker != nullptr)
        {
            DestroyHandTracker(Tracker);
        }
        Tracker = XR_NULL_HANDLE;
    }
    for (auto& Hand : PoseSpaces)
    {
        for (XrSpace& Space : Hand)
        {
            if (Space != XR_NULL_HANDLE)
            {
                xrDestroySpace(Space);
            }
            Space = XR_NULL_HANDLE;
        }
    }
    for (XrSpace* Space : {&TrackingSpace, &ViewSpace})
    {
        if (*Space != XR_NULL_HANDLE)
        {
            xrDestroySpace(*Space);
        }
        *Space = XR_NULL_HANDLE;
    }
    xrDestroySession(Session);
    Session = XR_NULL_HANDLE;
    SessionState = XR_SESSION_STATE_UNKNOWN;
    bSessionRunning = false;
    bFrameBegun = false;
    Head = {};
    Views.clear();
    EyesFromHead.clear();
    ControllerPoses = {};
    Hands = {};
    // Values are reset but the size is kept, so keys read as released and their indexes still
    // match the key table.
    Keys.assign(Keys.size(), FKeyValue{});
}

// The session must already be destroyed. Destroying the action set also destroys its actions,
// which is why their handles are simply cleared.
void FOpenXRHMD::DestroyInstance()
{
    if (Instance == XR_NULL_HANDLE)
    {
        return;
    }
    if (ActionSet != XR_NULL_HANDLE)
    {
        xrDestroyActionSet(ActionSet);
        ActionSet = XR_NULL_HANDLE;
    }
    KeyActions.clear();
    PoseActions = {};
    HapticActions = {};
    bActionsAttached = false;
    FOpenXRLoader::ForgetInstance(Instance);
    xrDestroyInstance(Instance);
    Instance = XR_NULL_HANDLE;
}

// Drains the event queue and follows the session's life cycle: READY begins it, STOPPING ends it,
// and EXITING or a pending loss destroys it. Callers must check Session and Instance again
// afterwards.
void FOpenXRHMD::PollEvents()
{
    while (Instance != XR_NULL_HANDLE)
    {
        // Rebuilt for every poll, because the runtime overwrites the type with that of the event
        // it delivers.
        auto Event = MakeXrStruct<XrEventDataBuffer>(XR_TYPE_EVENT_DATA_BUFFER);
        // An empty queue returns XR_EVENT_UNAVAILABLE, which is a success code, so the test must
        // compare with XR_SUCCESS itself.
        if (xrPollEvent(Instance, &Event) != XR_SUCCESS)
        {
            return;
        }
        if (Event.type == XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING)
        {
            DestroySession();
            DestroyInstance();
            return;
        }
        if (Event.type != XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED)
        {
            continue;
        }
        const auto& Changed = *reinterpret_cast<const XrEventDataSessionStateChanged*>(&Event);
        // Drops events for another session, and those still queued after this loop has destroyed
        // its own.
        if (Changed.session != Session || Session == XR_NULL_HANDLE)
        {
            continue;
        }
        SessionState = Changed.state;
        switch (SessionState)
        {
        case XR_SESSION_STATE_READY:
        {
            auto Begin = MakeXrStruct<XrSessionBeginInfo>(XR_TYPE_SESSION_BEGIN_INFO);
            Begin.primaryViewConfigurationType = ViewConfiguration;
            // If beginning fails the flag stays false, and OnBeginFrame skips its frame work.
            bSessionRunning = XR_SUCCEEDED(xrBeginSession(Session, &Begin));
            break;
        }
        case XR_SESSION_STATE_STOPPING:
            // An open frame is closed first; otherwise bFrameBegun would outlive the running
            // session and a later EndFrame would submit to a stopped one.
            if (bFrameBegun)
            {
                EndFrame(false);
            }
            xrEndSession(Session);
            bSessionRunning = false;
            break;
        case XR_SESSION_STATE_EXITING:
        case XR_SESSION_STATE_LOSS_PENDING:
            // The headset went away: play goes on flat-screen.
            DestroySession();
            break;
        default:
            break;
        }
    }
}

// Starts a frame in the order OpenXR demands: wait, begin, then later end. Events come first,
// because they may start, stop or destroy the session. If waiting or beginning fails, no frame is
// open and the cached state stays as it was.
void FOpenXRHMD::OnBeginFrame()
{
    PollEvents();
    if (Session == XR_NULL_HANDLE || !bSessionRunning)
    {
        return;
    }
    // A frame that was never finished is submitted without layers, so every begun frame is ended
    // before the next one.
    if (bFrameBegun)
    {
        EndFrame(false);
    }
    auto WaitInfo = MakeXrStruct<XrFrameWaitInfo>(XR_TYPE_FRAME_WAIT_INFO);
    // Kept as a member because EndFrame must submit with the display time that this wait predicts.
    FrameState = MakeXrStruct<XrFrameState>(XR_TYPE_FRAME_STATE);
    if (XR_FAILED(xrWaitFrame(Session, &WaitInfo, &FrameState)))
    {
        return;
    }
    auto BeginInfo = MakeXrStruct<XrFrameBeginInfo>(XR_TYPE_FRAME_BEGIN_INFO);
    if (XR_FAILED(xrBeginFrame(Session, &BeginInfo)))
    {
        return;
    }
    bFrameBegun = true;
    UpdateFrame(FrameState.predictedDisplayTime);
}

void FOpenXRHMD::OnEndFrame()
{
    if (bFrameBegun)
    {
        EndFrame(true);
    }
}

// Ends the open frame, with layers from the renderer if there is anything to draw. With bRender
// false, without a bound renderer, or when the runtime asks for no rendering, it submits zero
// layers, which OpenXR allows and needs to keep its frame timing going.
void FOpenXRHMD::EndFrame(bool bRender)
{
    // The renderer fills this with layer pointers. What they point to must live until xrEndFrame
    // returns.
    std::vector<const void*> Layers;
    if (bRender && bRendererBound && FrameState.shouldRender && !Views.empty())
    {
        Renderer->RenderFrame(FrameState.predictedDisplayTime, TrackingSpace, Views.data(),
                              static_cast<uint32_t>(Views.size()), Layers);
    }
    auto Info = MakeXrStruct<XrFrameEndInfo>(XR_TYPE_FRAME_END_INFO);
    Info.displayTime = FrameState.predictedDisplayTime;
    Info.environmentBlendMode = BlendMode;
    Info.layerCount = static_cast<uint32_t>(Layers.size());
    Info.layers = reinterpret_cast<const XrCompositionLayerBaseHeader* const*>(Layers.data());
    xrEndFrame(Session, &Info);
    bFrameBegun = false;
}

// Refreshes every cached value for the given display time. Input is synced first, since pose
// action spaces depend on it. Each cached pose is reset before it is located, so a failed query
// reads as invalid and not as an old pose.
void FOpenXRHMD::UpdateFrame(XrTime Time)
{
    if (bActionsAttached)
    {
        XrActiveActionSet Active{ActionSet, XR_NULL_PATH};
        auto Sync = MakeXrStruct<XrActionsSyncInfo>(XR_TYPE_ACTIONS_SYNC_INFO);
        Sync.countActiveActionSets = 1;
        Sync.activeActionSets = &Active;
        // A session without input focus still returns a success code here, but its actions then
        // report inactive and the keys read as released.
        const bool bSynced = XR_SUCCEEDED(xrSyncActions(Session, &Sync));
        for (size_t i = 0; i < KeyActions.size(); ++i)
        {
            // Starts from the default, so a failed sync, null action or inactive controller does
            // not leave a key stuck down.
            FKeyValue Value;
            auto Get = MakeXrStruct<XrActionStateGetInfo>(XR_TYPE_ACTION_STATE_GET_INFO);
            Get.action = KeyActions[i];
            if (bSynced && Get.action != XR_NULL_HANDLE && GOpenXRKeyTable[i].bAxis)
            {
                auto State = MakeXrStruct<XrActionStateFloat>(XR_TYPE_ACTION_STATE_FLOAT);
                if (XR_SUCCEEDED(xrGetActionStateFloat(Session, &Get, &State)) && State.isActive)
                {
                    Value.Value = State.currentState;
                    // Any non-zero axis counts as down: a trigger at 0.25 gives bDown true and
                    // value 0.25. A pressed boolean key gives value 1.
                    Value.bDown = State.currentState != 0.0f;
                }
            }
            else if (bSynced && Get.action != XR_NULL_HANDLE)
            {
                auto State = MakeXrStruct<XrActionStateBoolean>(XR_TYPE_ACTION_STATE_BOOLEAN);
                if (XR_SUCCEEDED(xrGetActionStateBoolean(Session, &Get, &State)) && State.isActive)
                {
                    Value.bDown = State.currentState != XR_FALSE;
                    Value.Value = Value.bDown ? 1.0f : 0.0f;
                }
            }
            Keys[i] = Value;
        }
    }

    auto Location = MakeXrStruct<XrSpaceLocation>(XR_TYPE_SPACE_LOCATION);
    Head = {};
    if (XR_SUCCEEDED(xrLocateSpace(ViewSpace, TrackingSpace, Time, &Location)) && IsPoseValid(Location.locationFlags))
    {
        Head = {true, OpenXRConvert::ToFTransform(Location.pose)};
    }

    uint32_t ViewCount = 0;
    auto LocateInfo = MakeXrStruct<XrViewLocateInfo>(XR_TYPE_VIEW_LOCATE_INFO);
    LocateInfo.viewConfigurationType = ViewConfiguration;
    LocateInfo.displayTime = Time;
    LocateInfo.space = TrackingSpace;
    auto ViewState = MakeXrStruct<XrViewState>(XR_TYPE_VIEW_STATE);
    Views.clear();
    EyesFromHead.clear();
    if (XR_SUCCEEDED(xrLocateViews(Session, &LocateInfo, &ViewState, 0, &ViewCount, nullptr)) && ViewCount > 0)
    {
        Views.assign(ViewCount, MakeXrStruct<XrView>(XR_TYPE_VIEW));
        if (XR_FAILED(xrLocateViews(Session, &LocateInfo, &ViewState, ViewCount, &ViewCount, Views.data())))
        {
            ViewCount = 0;
        }
        Views.resize(ViewCount);
        // The flags cover all views at once. The head must be valid too, because eye poses are
        // expressed relative to it.
        const bool bValid = (ViewState.viewStateFlags & XR_VIEW_STATE_ORIENTATION_VALID_BIT) != 0 &&
                            (ViewState.viewStateFlags & XR_VIEW_STATE_POSITION_VALID_BIT) != 0 && Head.bValid;
        for (const XrView& View : Views)
        {
            FPose Eye;
            Eye.bValid = bValid;
            if (bValid)
            {
                // Takes the head pose out of the eye pose. With the head unrotated and an eye
                // 0.032 m to its left, OpenXR X differs by -0.032, which becomes -3.2 cm on engine
                // Y.
                Eye.Transform = OpenXRConvert::ToFTransform(View.pose).GetRelativeTransform(Head.Transform);
            }
            // Invalid eyes are stored as well, so the index in EyesFromHead stays the view index.
            EyesFromHead.push_back(Eye);
        }
    }

    for (int Hand = 0; Hand < 2; ++Hand)
    {
        for (int Pose = 0; Pose < 2; ++Pose)
        {
            FPose& Out = ControllerPoses[Hand][Pose];
            Out = {};
            auto PoseLocation = MakeXrStruct<XrSpaceLocation>(XR_TYPE_SPACE_LOCATION);
            if (PoseSpaces[Hand][Pose] != XR_NULL_HANDLE &&
                XR_SUCCEEDED(xrLocateSpace(PoseSpaces[Hand][Pose], TrackingSpace, Time, &PoseLocation)) &&
                IsPoseValid(PoseLocation.locationFlags))
            {
                Out = {true, OpenXRConvert::ToFTransform(PoseLocation.pose)};
            }
        }
    }

    for (int Hand = 0; Hand < 2; ++Hand)
    {
        FXRHandTrackingState& Out = Hands[Hand];
        Out = {};
        if (HandTrackers[Hand] == XR_NULL_HANDLE || LocateHandJoints == nullptr)
        {
            continue;
        }
        // The loop below fills joint i from element i, so XRHandJointCount must not exceed the
        // size of this array.
        XrHandJointLocationEXT Joints[XR_HAND_JOINT_COUNT_EXT]{};
        auto Locations = MakeXrStruct<XrHandJointLocationsEXT>(XR_TYPE_HAND_JOINT_LOCATIONS_EXT);
        Locations.jointCount = XR_HAND_JOINT_COUNT_EXT;
        Locations.jointLocations = Joints;
        auto Info = MakeXrStruct<XrHandJointsLocateInfoEXT>(XR_TYPE_HAND_JOINTS_LOCATE_INFO_EXT);
        Info.baseSpace = TrackingSpace;
        Info.time = Time;
        if (XR_FAILED(LocateHandJoints(HandTrackers[Hand], &Info, &Locations)) || !Locations.isActive)
        {
            continue;
        }
        bool bAllValid = true;
        bool bAllTracked = true;
        for (int i = 0; i < XRHandJointCount; ++i)
        {
            bAllValid = bAllValid && IsPoseValid(Joints[i].locationFlags);
            bAllTracked = bAllTracked && (Joints[i].locationFlags & XR_SPACE_LOCATION_POSITION_TRACKED_BIT) != 0;
            // Joints are converted even when invalid, so readers must check bValid before using
            // them.
            const FTransform Joint = OpenXRConvert::ToFTransform(Joints[i].pose);
            Out.Positions[i] = Joint.Translation;
            Out.Rotations[i] = Joint.Rotation;
            // Radii come in metres like positions: 0.01 becomes 1 cm.
            Out.Radii[i] = static_cast<float>(Joints[i].radius * OpenXRConvert::CentimetresPerMetre);
        }
        Out.bValid = bAllValid;
        // One invalid joint makes the whole hand NotTracked. If all are valid but some position is
        // only inferred, the result is InertialOnly; Tracked needs every position to be tracked.
        Out.TrackingStatus = !bAllValid    ? ETrackingStatus::NotTracked
                             : bAllTracked ? ETrackingStatus::Tracked
                                           : ETrackingStatus::InertialOnly;
    }
}

// Gives the head pose in the tracking space as of the last UpdateFrame. On false the outputs are
// left untouched.
bool FOpenXRHMD::GetCurrentPose(FQuat& OutOrientation, FVector& OutPosition) const
{
    if (Session == XR_NULL_HANDLE || !Head.bValid)
    {
        return false;
    }
    OutOrientation = Head.Transform.Rotation;
    OutPosition = Head.Transform.Translation;
    return true;
}

int32_t FOpenXRHMD::GetViewCount() const
{
    // Fixed by the stereo view configuration, so it is 2 as soon as a session exists, even before
    // any view has been located.
    return Session == XR_NULL_HANDLE ? 0 : 2;
}

bool FOpenXRHMD::GetRelativeEyePose(int32_t ViewIndex, FQuat& OutOrientation, FVector& OutPosition) const
{
    // The size check also covers frames where no views were located, since EyesFromHead is empty
    // then.
    if (ViewIndex < 0 || ViewIndex >= static_cast<int32_t>(EyesFromHead.size()) || !EyesFromHead[ViewIndex].bValid)
    {
        return false;
    }
    OutOrientation = EyesFromHead[ViewIndex].Transform.Rotation;
    OutPosition = EyesFromHead[ViewIndex].Transform.Translation;
    return true;
}

bool FOpenXRHMD::GetControllerPose(EControllerHand Hand, EXRControllerPose Pose, FQuat& OutOrientation,
                                   FVector& OutPosition) const
{
    // The pose index follows the aim, grip order set in CreateActions.
    const FPose& P = ControllerPoses[HandIndex(Hand)][Pose == EXRControllerPose::Aim ? 0 : 1];
    if (Session == XR_NULL_HANDLE || !P.bValid)
    {
        return false;
    }
    OutOrientation = P.Transform.Rotation;
    OutPosition = P.Transform.Translation;
    return true;
}

bool FOpenXRHMD::GetHandTrackingState(EControllerHand Hand, FXRHandTrackingState& OutState) const
{
    // The output is always overwritten, with an empty state when there is no session, unlike the
    // pose getters.
    OutState = Session != XR_NULL_HANDLE ? Hands[HandIndex(Hand)] : FXRHandTrackingState{};
    return OutState.bValid;
}

// The return value says whether the name is a known key, not whether it is pressed. A known key
// without a session still returns true, as not down and with value 0.
bool FOpenXRHMD::GetKeyState(std::string_view KeyName, bool& bOutDown, float& OutValue) const
{
    bOutDown = false;
    OutValue = 0.0f;
    for (size_t i = 0; i < std::size(GOpenXRKeyTable); ++i)
    {
        if (GOpenXRKeyTable[i].KeyName == KeyName)
        {
            // Keys is empty when the action set could not be created, so the table index is
            // checked against its size.
            if (i < Keys.size())
            {
                bOutDown = Keys[i].bDown;
                OutValue = Keys[i].Value;
            }
            return true;
        }
    }
    return false;
}

// Sets a hand's vibration strength and ignores the frequency, leaving that to the runtime. Each
// hand has its own action, so no hand path is needed in the request.
void FOpenXRHMD::SetHapticValue(EControllerHand Hand, float /*Frequency*/, float Amplitude)
{
    const int H = HandIndex(Hand);
    if (Session == XR_NULL_HANDLE || !bSessionRunning || HapticActions[H] == XR_NULL_HANDLE)
    {
        return;
    }
    auto Info = MakeXrStruct<XrHapticActionInfo>(XR_TYPE_HAPTIC_ACTION_INFO);
    Info.action = HapticActions[H];
    // An infinite vibration does not end by itself, so zero or less must stop it explicitly.
    if (Amplitude <= 0.0f)
    {
        xrStopHapticFeedback(Session, &Info);
        return;
    }
    // Held until the next value: the runtime clamps the duration to what its controllers can do.
    auto Vibration = MakeXrStruct<XrHapticVibration>(XR_TYPE_HAPTIC_VIBRATION);
    Vibration.duration = XR_INFINITE_DURATION;
    Vibration.frequency = XR_FREQUENCY_UNSPECIFIED;
    // OpenXR amplitudes run from 0 to 1, so 1.5 is sent as 1.
    Vibration.amplitude = std::min(Amplitude, 1.0f);
    xrApplyHapticFeedback(Session, &Info, reinterpret_cast<const XrHapticBaseHeader*>(&Vibration));
}
