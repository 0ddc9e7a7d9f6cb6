// A small OpenXR runtime for tests. The OpenXR loader opens it through its manifest and negotiates
// with xrNegotiateLoaderRuntimeInterface; everything else is reached through its
// xrGetInstanceProcAddr. It has one system with a scripted head, two controllers, two tracked
// hands, the display-refresh-rate calls and a haptics log; sessions are headless or bound to the
// application's OpenGL context (Xlib), whose swapchains are real GL textures made in that context,
// and xrEndFrame checks and records the projection layer (see FakeXRRuntimeControl.h).

#include "FakeXRRuntimeControl.h"

// Has to precede the GL headers. It makes them declare prototypes for newer functions such as
// glBindBuffer, which RBLFakeXRReadSubmittedImage calls directly.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_PLATFORM_XLIB
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// C linkage keeps the names unmangled, so the loader and the tests can look them up by plain name.
// Default visibility keeps them exported even when the library is built with hidden symbols.
#define RBL_FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
// The loader's negotiation interface (runtime side), as the loader documents it.
enum EFakeLoaderStruct : int32_t
{
    LoaderStructUninitialized = 0,
    LoaderStructLoaderInfo = 1,
    LoaderStructApiLayerRequest = 2,
    LoaderStructRuntimeRequest = 3,
};

// A binary contract with the loader: the order and types of the fields must match the loader's own
// struct. The negotiation compares StructSize with sizeof this type, so adding a field here would
// make it fail.
struct FFakeNegotiateLoaderInfo
{
    EFakeLoaderStruct StructType;
    uint32_t StructVersion;
    size_t StructSize;
    uint32_t MinInterfaceVersion;
    uint32_t MaxInterfaceVersion;
    XrVersion MinApiVersion;
    XrVersion MaxApiVersion;
};

// The caller fills the first three fields, which are checked; the last three are the runtime's
// answer and are written only when negotiation succeeds.
struct FFakeNegotiateRuntimeRequest
{
    EFakeLoaderStruct StructType;
    uint32_t StructVersion;
    size_t StructSize;
    uint32_t RuntimeInterfaceVersion;
    XrVersion RuntimeApiVersion;
    PFN_xrGetInstanceProcAddr GetInstanceProcAddr;
};

constexpr uint32_t LoaderInfoStructVersion = 1;
constexpr uint32_t RuntimeInfoStructVersion = 1;
// The one interface version spoken here; it has to lie within the loader's minimum and maximum.
constexpr uint32_t LoaderRuntimeInterfaceVersion = 1;

// ---- pose maths (OpenXR frame) ----

XrQuaternionf QuatMul(const XrQuaternionf& A, const XrQuaternionf& B)
{
    // Hamilton product with w stored last. The result applies B first and then A, so swapping the
    // arguments changes the rotation. With A = {0, 0, 0, 1} it gives B back.
    return {A.w * B.x + A.x * B.w + A.y * B.z - A.z * B.y, A.w * B.y - A.x * B.z + A.y * B.w + A.z * B.x,
            A.w * B.z + A.x * B.y - A.y * B.x + A.z * B.w, A.w * B.w - A.x * B.x - A.y * B.y - A.z * B.z};
}

// The conjugate is the inverse only for a unit quaternion, which Rotate and Inverse rely on.
XrQuaternionf QuatConj(const XrQuaternionf& Q)
{
    return {-Q.x, -Q.y, -Q.z, Q.w};
}

XrVector3f Rotate(const XrQuaternionf& Q, const XrVector3f& V)
{
    // The vector becomes a quaternion with w = 0 and is sandwiched between Q and its conjugate.
    // For a quarter turn about Y, Q = {0, 0.7071, 0, 0.7071}, the forward vector {0, 0, -1} turns
    // into {-1, 0, 0}.
    const XrQuaternionf P{V.x, V.y, V.z, 0.0f};
    const XrQuaternionf R = QuatMul(QuatMul(Q, P), QuatConj(Q));
    return {R.x, R.y, R.z};
}

// Child pose B given in A's frame, expressed in A's parent frame.
XrPosef Compose(const XrPosef& A, const XrPosef& B)
{
    // B's position is measured along A's axes, so it is turned by A before A's position is added.
    // With A unrotated at (0, 1.6, 0) and B at (-0.032, 0, 0) the result lies at (-0.032, 1.6, 0).
    const XrVector3f T = Rotate(A.orientation, B.position);
    return {QuatMul(A.orientation, B.orientation), {A.position.x + T.x, A.position.y + T.y, A.position.z + T.z}};
}

XrPosef Inverse(const XrPosef& A)
{
    // Undoing a pose means undoing the move in the turned frame: the position is rotated by the
    // conjugate and then negated. Composing the result with A gives the identity. An unrotated
    // pose at (0, 1.6, 0) inverts to (0, -1.6, 0).
    const XrQuaternionf C = QuatConj(A.orientation);
    const XrVector3f T = Rotate(C, A.position);
    return {C, {-T.x, -T.y, -T.z}};
}

// Spelled out because a zero-initialised XrPosef has w = 0, which is not a rotation and would
// collapse every vector it is applied to.
constexpr XrPosef IdentityPose{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};

// ---- objects ----

struct FFakeInstance;
struct FFakeSession;

// The address of this object is the XrAction handle given to the application, so it must not move
// while its set lives.
struct FFakeAction
{
    std::string Name;
    XrActionType Type = XR_ACTION_TYPE_BOOLEAN_INPUT;
    std::vector<XrPath> SubactionPaths;
    // Empty until FakeAttachSessionActionSets copies in the touch profile's suggestions for this
    // action, in the order they were suggested. Until then reads report the action as inactive.
    std::vector<XrPath> Bindings;
};

struct FFakeActionSet
{
    FFakeInstance* Instance = nullptr;
    std::string Name;
    // Held by pointer so that growing the vector does not move the actions, whose addresses are in
    // use as handles. Deleting the set frees them.
    std::vector<std::unique_ptr<FFakeAction>> Actions;
    // Once true, FakeCreateAction adds nothing more to this set.
    bool bAttached = false;
};

enum class EFakeSpaceKind
{
    Reference,
    Action
};

// One type serves both kinds of space. Kind tells whether ReferenceType applies, or Action with
// SubactionPath; Offset applies to both.
struct FFakeSpace
{
    FFakeSession* Session = nullptr;
    EFakeSpaceKind Kind = EFakeSpaceKind::Reference;
    XrReferenceSpaceType ReferenceType = XR_REFERENCE_SPACE_TYPE_LOCAL;
    FFakeAction* Action = nullptr;
    XrPath SubactionPath = XR_NULL_PATH;
    XrPosef Offset = IdentityPose;
};

struct FFakeHandTracker
{
    FFakeSession* Session = nullptr;
    // 0 is left and 1 is right, which is also the first index into the scripted joints.
    uint32_t Hand = 0;
};

struct FFakeSession
{
    FFakeInstance* Instance = nullptr;
    // Bound to an OpenGL context (else headless: no swapchains).
    bool bGraphics = false;
    XrSessionState State = XR_SESSION_STATE_UNKNOWN;
    // Kept apart from State: it is true from xrBeginSession to xrEndSession, while State passes
    // through several values in that time.
    bool bRunning = false;
    // The two frame flags enforce the order wait, begin, end. Waiting sets this one, beginning
    // clears it and sets bFrameBegun, and ending clears bFrameBegun.
    bool bFrameWaited = false;
    bool bFrameBegun = false;
    // In nanoseconds, starting at one second. FakeWaitFrame advances it, so no clock is read and
    // runs are repeatable.
    XrTime NextDisplayTime = 1000000000;
    float CurrentRate = 0.0f;
    std::vector<FFakeActionSet*> AttachedSets;
    // Its spaces, destroyed with it as a runtime does.
    std::vector<FFakeSpace*> Spaces;
    // Copies of the scripted inputs taken at the last sync and the one before. Actions are read
    // from these and not from the live inputs, so a value set by a test shows up only after the
    // next xrSyncActions.
    std::map<std::string, float> Synced;
    std::map<std::string, float> PreviousSynced;
};

struct FFakeInstance
{
    std::vector<std::string> EnabledExtensions;
    std::vector<std::string> Paths; // XrPath n is Paths[n - 1]
    // A queue: PushSessionState appends and FakePollEvent takes from the front.
    std::vector<XrEventDataBuffer> Events;
    // Keyed by interaction profile. Suggesting again for the same profile replaces the earlier
    // list.
    std::map<XrPath, std::vector<XrActionSuggestedBinding>> SuggestedBindings;
    // FakeCreateSession requires it. FakeGetInstanceProcAddr also uses it to tell the
    // application's lookups from the loader's.
    bool bSystemQueried = false;
    bool bGraphicsRequirementsQueried = false;

    bool HasExtension(const char* Name) const
    {
        return std::find(EnabledExtensions.begin(), EnabledExtensions.end(), Name) != EnabledExtensions.end();
    }
};

// A swapchain of GL textures. Images are acquired in turn, waited on and released oldest first.
struct FFakeSwapchain
{
    FFakeSession* Session = nullptr;
    uint32_t Width = 0;
    uint32_t Height = 0;
    int64_t Format = 0;
    std::vector<GLuint> Textures;
    std::vector<uint32_t> Acquired; // oldest first
    uint32_t Waited = 0;            // how many of Acquired were waited on
    uint32_t NextIndex = 0;
    // Index into Textures of the image a layer would show. It is -1 until the first release, and
    // CheckLayers refuses such a swapchain.
    int32_t LastReleased = -1;
    // Cleared by xrBeginFrame and set by a release, so a test can tell a freshly drawn image from
    // one shown again.
    bool bReleasedThisFrame = false;
};

// One log entry for either a vibration or a stop. A stop sets only Hand and bStop and leaves the
// other values at zero.
struct FFakeHaptic
{
    uint32_t Hand = 0;
    float Amplitude = 0.0f;
    float Frequency = 0.0f;
    int64_t Duration = 0;
    int bStop = 0;
};

// Everything the runtime shares across the process: the settings a test scripts, the counters it
// reads back, and the lists of live objects that handles are checked against.
struct FFakeState
{
    std::vector<std::string> Extensions;
    std::vector<float> Rates;
    std::vector<float> RateRequests;
    uint32_t RateEnumerateCount = 0;
    uint32_t DisabledExtensionLookups = 0;
    // Kept here and not only in the instance, so that a test can still read it after the instance
    // is destroyed.
    std::vector<std::string> LastEnabledExtensions;
    bool bFailInstance = false;
    bool bFailSession = false;
    bool bStageSpace = true;
    int32_t LastReferenceSpaceType = -1;
    int32_t LiveInstances = 0;
    int32_t LiveSessions = 0;
    int32_t BeginSessionCount = 0;
    int32_t EndFrameCount = 0;

    XrPosef Head = IdentityPose;
    float EyeSeparation = 0.064f;
    // Indexed by hand (0 left, 1 right) and then by kind (0 aim, 1 grip), the same numbering
    // SpaceInFloor derives from the binding path. ControllerTracked follows it too.
    std::array<std::array<XrPosef, 2>, 2> Controllers{};
    std::array<std::array<bool, 2>, 2> ControllerTracked{};
    std::array<std::array<XrVector3f, XR_HAND_JOINT_COUNT_EXT>, 2> Joints{};
    std::array<bool, 2> HandTracked{};
    std::map<std::string, float> Inputs;
    std::vector<FFakeHaptic> Haptics;

    std::vector<std::string> RemovedInputs;
    bool bHoldOnExit = false;
    int32_t DestroyedSessionState = -1;
    bool bRefuseGraphics = false;
    std::array<XrFovf, 2> Fov{};
    uint32_t RecommendedWidth = 1024;
    uint32_t RecommendedHeight = 1024;
    int32_t OrphanedSwapchains = 0;
    int32_t RejectedFrames = 0;
    int32_t LastFrameError = 0;
    int32_t ProjectionFrames = 0;
    uint32_t LastFrameLayers = 0;
    std::vector<FRBLFakeXRSubmittedView> Submitted;

    // The handle checks search these three lists. An object is added when it is created and has to
    // be removed before it is deleted.
    std::vector<FFakeInstance*> Instances;
    std::vector<FFakeSession*> Sessions;
    std::vector<FFakeSwapchain*> Swapchains;
};

FFakeState& State()
{
    // A local static is built on first use, so the state exists even when another global's
    // constructor asks for it first, as GStateInit does.
    static FFakeState S;
    return S;
}

void ResetState()
{
    // Restores the scripted settings and the counters, but leaves the object lists, LiveInstances
    // and LiveSessions as they are. Objects may still be alive here, and their later destruction
    // has to find them in the lists and count down from the right number.
    FFakeState& S = State();
    S.Extensions = {XR_MND_HEADLESS_EXTENSION_NAME, XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME,
                    XR_EXT_HAND_TRACKING_EXTENSION_NAME, XR_KHR_OPENGL_ENABLE_EXTENSION_NAME};
    S.Rates = {72.0f, 90.0f};
    S.RateRequests.clear();
    S.RateEnumerateCount = 0;
    S.DisabledExtensionLookups = 0;
    S.LastEnabledExtensions.clear();
    S.bFailInstance = false;
    S.bFailSession = false;
    S.bStageSpace = true;
    S.LastReferenceSpaceType = -1;
    S.BeginSessionCount = 0;
    S.EndFrameCount = 0;
    // The head starts upright, 1.6 m above the floor origin, looking along -Z.
    S.Head = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.6f, 0.0f}};
    S.EyeSeparation = 0.064f;
    for (auto& Hand : S.Controllers)
    {
        // A value-initialised pose would carry an all-zero quaternion, so each one is set to the
        // identity.
        Hand.fill(IdentityPose);
    }
    for (auto& Hand : S.ControllerTracked)
    {
        Hand.fill(false);
    }
    for (auto& Hand : S.Joints)
    {
        Hand.fill({0.0f, 0.0f, 0.0f});
    }
    S.HandTracked.fill(false);
    S.Inputs.clear();
    S.Haptics.clear();
    S.RemovedInputs.clear();
    S.bHoldOnExit = false;
    S.DestroyedSessionState = -1;
    S.bRefuseGraphics = false;
    // In the order left, right, up, down. 0.785398 radians is 45 degrees, so each eye sees a
    // symmetric 90 by 90 degrees.
    S.Fov.fill({-0.785398f, 0.785398f, 0.785398f, -0.785398f});
    S.RecommendedWidth = 1024;
    S.RecommendedHeight = 1024;
    S.OrphanedSwapchains = 0;
    S.RejectedFrames = 0;
    S.LastFrameError = 0;
    S.ProjectionFrames = 0;
    S.LastFrameLayers = 0;
    S.Submitted.clear();
}

// Its one global instance runs ResetState as the library is loaded. Without it the extension and
// rate lists would stay empty until a test called RBLFakeXRReset.
struct FStateInit
{
    FStateInit() { ResetState(); }
} GStateInit;

// The handle is compared with the known addresses and is not dereferenced, so a null, stale or
// made-up value yields false.
bool IsLiveInstance(XrInstance Instance)
{
    const auto& L = State().Instances;
    return Instance != XR_NULL_HANDLE &&
           std::find(L.begin(), L.end(), reinterpret_cast<FFakeInstance*>(Instance)) != L.end();
}

// Turns a handle into its object, or null when it is not in the live list. Calls that take a
// session start here and report XR_ERROR_HANDLE_INVALID on null.
FFakeSession* ToSession(XrSession Session)
{
    auto* S = reinterpret_cast<FFakeSession*>(Session);
    const auto& L = State().Sessions;
    return (S && std::find(L.begin(), L.end(), S) != L.end()) ? S : nullptr;
}

// The same lookup for swapchains. CheckLayers uses it too, so a layer that names a destroyed
// swapchain is refused.
FFakeSwapchain* ToSwapchain(XrSwapchain Swapchain)
{
    auto* S = reinterpret_cast<FFakeSwapchain*>(Swapchain);
    const auto& L = State().Swapchains;
    return (S && std::find(L.begin(), L.end(), S) != L.end()) ? S : nullptr;
}

void CopyName(char* Out, size_t Capacity, const char* In)
{
    // Cuts a name that is too long and still terminates it, so the fixed-size arrays in the OpenXR
    // structs hold a valid string.
    std::snprintf(Out, Capacity, "%s", In);
}

std::string PathString(const FFakeInstance* Instance, XrPath Path)
{
    // Paths are numbered from 1 because 0 is XR_NULL_PATH. With two paths stored, path 2 reads
    // Paths[1] and path 3 gives an empty string. A stored path starts with a slash, so empty can
    // only mean that there is no such path.
    if (Path == XR_NULL_PATH || Path > Instance->Paths.size())
    {
        return {};
    }
    return Instance->Paths[Path - 1];
}

void PushSessionState(FFakeSession* Session, XrSessionState NewState)
{
    // The state changes at once, while the application learns of it when it polls. After several
    // pushes in a row State already holds the last one, with the earlier steps still queued as
    // events.
    Session->State = NewState;
    XrEventDataBuffer Buffer{};
    // OpenXR delivers every event in a generic buffer and tells them apart by type, so the
    // specific event is written over the start of that buffer.
    auto* Event = reinterpret_cast<XrEventDataSessionStateChanged*>(&Buffer);
    Event->type = XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED;
    Event->session = reinterpret_cast<XrSession>(Session);
    Event->state = NewState;
    Event->time = Session->NextDisplayTime;
    Session->Instance->Events.push_back(Buffer);
}

// Pose of a space in the floor space; false when it is not tracked.
bool SpaceInFloor(const FFakeSpace* Space, XrPosef& OutPose)
{
    const FFakeState& S = State();
    if (Space->Kind == EFakeSpaceKind::Reference)
    {
        // Only the view space moves with the head. Local and stage both have their origin at the
        // floor origin, so an application sees the same poses in either.
        const XrPosef Base = Space->ReferenceType == XR_REFERENCE_SPACE_TYPE_VIEW ? S.Head : IdentityPose;
        OutPose = Compose(Base, Space->Offset);
        return true;
    }
    // Empty when no subaction path was given; any binding of the action then matches.
    const std::string Sub = PathString(Space->Session->Instance, Space->SubactionPath);
    for (XrPath Binding : Space->Action->Bindings)
    {
        const std::string B = PathString(Space->Session->Instance, Binding);
        // A binding that is not under the left hand is taken as the right hand's.
        const uint32_t Hand = B.rfind("/user/hand/left/", 0) == 0 ? 0u : 1u;
        // The slash is added so that a match ends at a whole path element: "/user/hand/left"
        // accepts "/user/hand/left/input/aim/pose" but would not accept a longer name that merely
        // begins the same way.
        if (!Sub.empty() && B.rfind(Sub + "/", 0) != 0)
        {
            continue;
        }
        const uint32_t Kind = B.find("/input/aim/") != std::string::npos ? 0u : 1u;
        // The first matching binding settles the result. When its controller is not tracked, later
        // bindings are not tried.
        if (!S.ControllerTracked[Hand][Kind])
        {
            return false;
        }
        OutPose = Compose(S.Controllers[Hand][Kind], Space->Offset);
        return true;
    }
    return false;
}

// The value of an action for a subaction path from the last sync; false when nothing is bound.
bool ReadAction(const FFakeSession* Session, const FFakeAction* Action, XrPath Subaction, float& OutValue,
                float& OutPrevious)
{
    const std::string Sub = PathString(Session->Instance, Subaction);
    bool bFound = false;
    // Both outputs are set before the search, so callers can use them even when false is returned.
    OutValue = 0.0f;
    OutPrevious = 0.0f;
    for (XrPath Binding : Action->Bindings)
    {
        const std::string B = PathString(Session->Instance, Binding);
        if (!Sub.empty() && B.rfind(Sub + "/", 0) != 0)
        {
            continue;
        }
        auto It = Session->Synced.find(B);
        auto Prev = Session->PreviousSynced.find(B);
        // An input that no test has set counts as released.
        float V = It != Session->Synced.end() ? It->second : 0.0f;
        float P = Prev != Session->PreviousSynced.end() ? Prev->second : 0.0f;
        // The previous value goes through the same threshold, so a trigger moving from 0.6 to 0.9
        // is no change for a boolean action. Exactly 0.5 counts as released.
        if (Action->Type == XR_ACTION_TYPE_BOOLEAN_INPUT)
        {
            // A boolean read of an analog source clicks past the half-way mark.
            V = V > 0.5f ? 1.0f : 0.0f;
            P = P > 0.5f ? 1.0f : 0.0f;
        }
        // With several bindings the one pushed furthest wins, whatever its sign: from 0.2 and -0.7
        // the result is -0.7. The previous value is taken from that same binding, so the
        // comparison for a change can mix inputs when the winner switches.
        if (!bFound || std::fabs(V) > std::fabs(OutValue))
        {
            OutValue = V;
            OutPrevious = P;
        }
        // Set for any matching binding, even one reading zero: the result says that something is
        // bound, not that it is pressed.
        bFound = true;
    }
    return bFound;
}

// ---- global functions ----

XrResult XRAPI_CALL FakeEnumerateInstanceExtensionProperties(const char* LayerName, uint32_t Capacity,
                                                             uint32_t* OutCount, XrExtensionProperties* Properties)
{
    // An empty name asks for the runtime's own extensions. Any other name means an API layer, and
    // this runtime has none.
    if (LayerName != nullptr && LayerName[0] != '\0')
    {
        return XR_ERROR_API_LAYER_NOT_PRESENT;
    }
    if (OutCount == nullptr)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    const auto& Ext = State().Extensions;
    *OutCount = static_cast<uint32_t>(Ext.size());
    // The usual OpenXR two-call pattern: capacity 0 asks for the count alone. The count is written
    // before this test, so a caller whose array is too small learns the size as well.
    if (Capacity == 0)
    {
        return XR_SUCCESS;
    }
    if (Capacity < Ext.size())
    {
        return XR_ERROR_SIZE_INSUFFICIENT;
    }
    for (size_t i = 0; i < Ext.size(); ++i)
    {
        Properties[i].type = XR_TYPE_EXTENSION_PROPERTIES;
        Properties[i].next = nullptr;
        CopyName(Properties[i].extensionName, XR_MAX_EXTENSION_NAME_SIZE, Ext[i].c_str());
        Properties[i].extensionVersion = 1;
    }
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeCreateInstance(const XrInstanceCreateInfo* Info, XrInstance* OutInstance)
{
    FFakeState& S = State();
    if (Info == nullptr || OutInstance == nullptr || Info->type != XR_TYPE_INSTANCE_CREATE_INFO)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    if (S.bFailInstance)
    {
        return XR_ERROR_RUNTIME_FAILURE;
    }
    // Only the major version is compared, so any 1.x application is accepted.
    if (XR_VERSION_MAJOR(Info->applicationInfo.apiVersion) != 1)
    {
        return XR_ERROR_API_VERSION_UNSUPPORTED;
    }
    // Owned by the smart pointer until it is registered, so the early returns below free it.
    auto Instance = std::make_unique<FFakeInstance>();
    for (uint32_t i = 0; i < Info->enabledExtensionCount; ++i)
    {
        const std::string Name = Info->enabledExtensionNames[i];
        // One extension that is not offered refuses the whole instance, as the OpenXR
        // specification demands.
        if (std::find(S.Extensions.begin(), S.Extensions.end(), Name) == S.Extensions.end())
        {
            return XR_ERROR_EXTENSION_NOT_PRESENT;
        }
        Instance->EnabledExtensions.push_back(Name);
    }
    // Recorded only after every name passed, so a refused creation leaves the previous record in
    // place.
    S.LastEnabledExtensions = Instance->EnabledExtensions;
    // Registered first and released from the smart pointer afterwards; from then on
    // FakeDestroyInstance is responsible for freeing it.
    S.Instances.push_back(Instance.get());
    ++S.LiveInstances;
    *OutInstance = reinterpret_cast<XrInstance>(Instance.release());
    return XR_SUCCESS;
}

// ---- instance functions ----

XrResult XRAPI_CALL FakeDestroySession(XrSession Session);

XrResult XRAPI_CALL FakeDestroyInstance(XrInstance Handle)
{
    FFakeState& S = State();
    if (!IsLiveInstance(Handle))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    auto* Instance = reinterpret_cast<FFakeInstance*>(Handle);
    // Works on a copy, because FakeDestroySession erases from S.Sessions during the loop. The
    // sessions have to go before the instance, since each one points back at it.
    const std::vector<FFakeSession*> Sessions = S.Sessions;
    for (FFakeSession* Session : Sessions)
    {
        if (Session->Instance == Instance)
        {
            FakeDestroySession(reinterpret_cast<XrSession>(Session));
        }
    }
    S.Instances.erase(std::find(S.Instances.begin(), S.Instances.end(), Instance));
    --S.LiveInstances;
    delete Instance;
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeGetInstanceProperties(XrInstance Instance, XrInstanceProperties* Properties)
{
    if (!IsLiveInstance(Instance))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    Properties->runtimeVersion = XR_MAKE_VERSION(0, 1, 0);
    CopyName(Properties->runtimeName, XR_MAX_RUNTIME_NAME_SIZE, "RBL Fake XR");
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakePollEvent(XrInstance Handle, XrEventDataBuffer* Event)
{
    if (!IsLiveInstance(Handle))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    auto* Instance = reinterpret_cast<FFakeInstance*>(Handle);
    if (Instance->Events.empty())
    {
        // A success code in OpenXR and not an error; it is what ends an application's polling
        // loop.
        return XR_EVENT_UNAVAILABLE;
    }
    *Event = Instance->Events.front();
    // Events leave in the order they were pushed, each delivered once. An application therefore
    // sees IDLE before READY even though the session is already READY.
    Instance->Events.erase(Instance->Events.begin());
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeResultToString(XrInstance, XrResult Value, char Buffer[XR_MAX_RESULT_STRING_SIZE])
{
    // Gives the number rather than the symbolic name: a value of -1 becomes "XR_RESULT_-1".
    std::snprintf(Buffer, XR_MAX_RESULT_STRING_SIZE, "XR_RESULT_%d", static_cast<int>(Value));
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeStructureTypeToString(XrInstance, XrStructureType Value,
                                              char Buffer[XR_MAX_STRUCTURE_NAME_SIZE])
{
    std::snprintf(Buffer, XR_MAX_STRUCTURE_NAME_SIZE, "XR_TYPE_%d", static_cast<int>(Value));
    return XR_SUCCESS;
}

// Not zero, because zero is XR_NULL_SYSTEM_ID.
constexpr XrSystemId FakeSystemId = 1;

XrResult XRAPI_CALL FakeGetSystem(XrInstance Handle, const XrSystemGetInfo* Info, XrSystemId* OutSystem)
{
    if (!IsLiveInstance(Handle))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (Info->formFactor != XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY)
    {
        return XR_ERROR_FORM_FACTOR_UNSUPPORTED;
    }
    // Unlocks session creation: FakeCreateSession refuses an instance that has not asked for its
    // system.
    reinterpret_cast<FFakeInstance*>(Handle)->bSystemQueried = true;
    *OutSystem = FakeSystemId;
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeGetSystemProperties(XrInstance Handle, XrSystemId System, XrSystemProperties* Properties)
{
    if (!IsLiveInstance(Handle))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (System != FakeSystemId)
    {
        return XR_ERROR_SYSTEM_INVALID;
    }
    const auto* Instance = reinterpret_cast<FFakeInstance*>(Handle);
    Properties->systemId = System;
    Properties->vendorId = 0;
    CopyName(Properties->systemName, XR_MAX_SYSTEM_NAME_SIZE, "RBL Fake Headset");
    Properties->graphicsProperties = {2048, 2048, 1};
    Properties->trackingProperties = {XR_TRUE, XR_TRUE};
    // Walks the caller's chain of extension structs. Types it does not know are skipped and left
    // as the caller set them.
    for (auto* Next = static_cast<XrBaseOutStructure*>(Properties->next); Next != nullptr; Next = Next->next)
    {
        if (Next->type == XR_TYPE_SYSTEM_HAND_TRACKING_PROPERTIES_EXT)
        {
            // The answer follows what this instance enabled, so an application that did not ask
            // for the extension is told there is no hand tracking.
            reinterpret_cast<XrSystemHandTrackingPropertiesEXT*>(Next)->supportsHandTracking =
                Instance->HasExtension(XR_EXT_HAND_TRACKING_EXTENSION_NAME) ? XR_TRUE : XR_FALSE;
        }
    }
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeEnumerateEnvironmentBlendModes(XrInstance Handle, XrSystemId, XrViewConfigurationType,
                                                       uint32_t Capacity, uint32_t* OutCount,
                                                       XrEnvironmentBlendMode* Modes)
{
    if (!IsLiveInstance(Handle))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    *OutCount = 1;
    // With a single mode any capacity above zero is enough, so there is no size error to report.
    // FakeEndFrame accepts this mode and no other.
    if (Capacity >= 1)
    {
        Modes[0] = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
    }
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeEnumerateViewConfigurations(XrInstance Handle, XrSystemId, uint32_t Capacity,
                                                    uint32_t* OutCount, XrViewConfigurationType* Types)
{
    if (!IsLiveInstance(Handle))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    *OutCount = 1;
    if (Capacity >= 1)
    {
        // Stereo is the only configuration offered; the calls that check a view configuration
        // refuse anything else.
        Types[0] = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
    }
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeGetViewConfigurationProperties(XrInstance Handle, XrSystemId, XrViewConfigurationType Type,
                                                       XrViewConfigurationProperties* Properties)
{
    if (!IsLiveInstance(Handle))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (Type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    {
        return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
    }
    Properties->viewConfigurationType = Type;
    Properties->fovMutable = XR_FALSE;
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeEnumerateViewConfigurationViews(XrInstance Handle, XrSystemId, XrViewConfigurationType Type,
                                                        uint32_t Capacity, uint32_t* OutCount,
                                                        XrViewConfigurationView* Views)
{
    if (!IsLiveInstance(Handle))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (Type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    {
        return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
    }
    *OutCount = 2;
    if (Capacity == 0)
    {
        return XR_SUCCESS;
    }
    if (Capacity < 2)
    {
        return XR_ERROR_SIZE_INSUFFICIENT;
    }
    for (uint32_t i = 0; i < 2; ++i)
    {
        Views[i].recommendedImageRectWidth = State().RecommendedWidth;
        // The maximum rises with the scripted recommendation, so the recommendation never exceeds
        // it: 1024 gives a maximum of 2048, and 3000 gives 3000.
        Views[i].maxImageRectWidth = std::max(2048u, State().RecommendedWidth);
        Views[i].recommendedImageRectHeight = State().RecommendedHeight;
        Views[i].maxImageRectHeight = std::max(2048u, State().RecommendedHeight);
        Views[i].recommendedSwapchainSampleCount = 1;
        Views[i].maxSwapchainSampleCount = 1;
    }
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeStringToPath(XrInstance Handle, const char* String, XrPath* OutPath)
{
    if (!IsLiveInstance(Handle))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (String == nullptr || String[0] != '/')
    {
        return XR_ERROR_PATH_FORMAT_INVALID;
    }
    auto* Instance = reinterpret_cast<FFakeInstance*>(Handle);
    // The same string gives the same number each time, so paths can be compared as integers. Paths
    // are only ever appended, which keeps the numbers valid for the life of the instance.
    auto It = std::find(Instance->Paths.begin(), Instance->Paths.end(), String);
    if (It == Instance->Paths.end())
    {
        Instance->Paths.emplace_back(String);
        // Adding an element may move the vector's storage, so the iterator is taken again.
        It = Instance->Paths.end() - 1;
    }
    *OutPath = static_cast<XrPath>(It - Instance->Paths.begin() + 1);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakePathToString(XrInstance Handle, XrPath Path, uint32_t Capacity, uint32_t* OutCount,
                                     char* Buffer)
{
    if (!IsLiveInstance(Handle))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    const std::string S = PathString(reinterpret_cast<FFakeInstance*>(Handle), Path);
    // Covers both the null path and a number that was never handed out.
    if (S.empty())
    {
        return XR_ERROR_PATH_INVALID;
    }
    *OutCount = static_cast<uint32_t>(S.size() + 1);
    if (Capacity == 0)
    {
        return XR_SUCCESS;
    }
    // The size includes the terminating zero: "/user" has five characters and needs a capacity of
    // 6.
    if (Capacity < S.size() + 1)
    {
        return XR_ERROR_SIZE_INSUFFICIENT;
    }
    std::memcpy(Buffer, S.c_str(), S.size() + 1);
    return XR_SUCCESS;
}

// ---- sessions ----

XrResult XRAPI_CALL FakeCreateSession(XrInstance Handle, const XrSessionCreateInfo* Info, XrSession* OutSession)
{
    FFakeState& S = State();
    if (!IsLiveInstance(Handle))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    auto* Instance = reinterpret_cast<FFakeInstance*>(Handle);
    // The system id alone is not enough; xrGetSystem must have been called on this same instance.
    if (Info == nullptr || Info->systemId != FakeSystemId || !Instance->bSystemQueried)
    {
        return XR_ERROR_SYSTEM_INVALID;
    }
    // An OpenGL Xlib binding in the chain, or none: a headless session.
    const XrGraphicsBindingOpenGLXlibKHR* Binding = nullptr;
    // The binding may sit anywhere in the chain, so all of it is walked and other structs are
    // passed over.
    for (auto* Next = static_cast<const XrBaseInStructure*>(Info->next); Next != nullptr; Next = Next->next)
    {
        if (Next->type == XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR)
        {
            Binding = reinterpret_cast<const XrGraphicsBindingOpenGLXlibKHR*>(Next);
        }
    }
    if (Binding != nullptr)
    {
        if (!Instance->HasExtension(XR_KHR_OPENGL_ENABLE_EXTENSION_NAME))
        {
            return XR_ERROR_VALIDATION_FAILURE;
        }
        // Real runtimes insist on the requirements query first.
        if (!Instance->bGraphicsRequirementsQueried)
        {
            return XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING;
        }
        // bRefuseGraphics lets a test play a runtime that rejects a valid binding, through the
        // same error as a binding with no display or context.
        if (Binding->xDisplay == nullptr || Binding->glxContext == nullptr || S.bRefuseGraphics)
        {
            return XR_ERROR_GRAPHICS_DEVICE_INVALID;
        }
    }
    else if (!Instance->HasExtension(XR_MND_HEADLESS_EXTENSION_NAME))
    {
        return XR_ERROR_GRAPHICS_DEVICE_INVALID;
    }
    // Checked after the application's own mistakes, so those are still reported as what they are
    // when a test scripts a failure.
    if (S.bFailSession)
    {
        return XR_ERROR_RUNTIME_FAILURE;
    }
    auto* Session = new FFakeSession;
    Session->Instance = Instance;
    Session->bGraphics = Binding != nullptr;
    // A new session runs at the first offered rate; 72 stands in when a test has emptied the list.
    Session->CurrentRate = S.Rates.empty() ? 72.0f : S.Rates.front();
    S.Sessions.push_back(Session);
    ++S.LiveSessions;
    // The session is ready at once. Two events are queued, and State is already READY, so
    // xrBeginSession works even before the application has polled.
    PushSessionState(Session, XR_SESSION_STATE_IDLE);
    PushSessionState(Session, XR_SESSION_STATE_READY);
    *OutSession = reinterpret_cast<XrSession>(Session);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeDestroySession(XrSession Handle)
{
    FFakeState& S = State();
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    // Kept so that a test can tell whether the application took the session through its proper end
    // before destroying it.
    S.DestroyedSessionState = Session->State;
    // Its swapchains go with it; the application should have destroyed them (their textures are
    // left alone: the GL context may be gone).
    const std::vector<FFakeSwapchain*> Swapchains = S.Swapchains;
    // Walks a copy because the body erases from the shared list.
    for (FFakeSwapchain* Swapchain : Swapchains)
    {
        if (Swapchain->Session == Session)
        {
            S.Swapchains.erase(std::find(S.Swapchains.begin(), S.Swapchains.end(), Swapchain));
            // Counts swapchains the application left behind. One destroyed in time has already
            // been removed from the list and is not counted.
            ++S.OrphanedSwapchains;
            delete Swapchain;
        }
    }
    // The session owns its spaces. FakeDestroySpace takes a space out of this list first, so none
    // is deleted twice.
    for (FFakeSpace* Space : Session->Spaces)
    {
        delete Space;
    }
    S.Sessions.erase(std::find(S.Sessions.begin(), S.Sessions.end(), Session));
    --S.LiveSessions;
    delete Session;
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeBeginSession(XrSession Handle, const XrSessionBeginInfo* Info)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (Info == nullptr)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    // Tested before the state: a running session is past READY, and would otherwise report
    // XR_ERROR_SESSION_NOT_READY instead of saying that it already runs.
    if (Session->bRunning)
    {
        return XR_ERROR_SESSION_RUNNING;
    }
    if (Session->State != XR_SESSION_STATE_READY)
    {
        return XR_ERROR_SESSION_NOT_READY;
    }
    Session->bRunning = true;
    ++State().BeginSessionCount;
    // All three steps are queued at once. State ends at FOCUSED, so frames should be rendered and
    // input syncs fully from this point, whether or not the events have been read.
    PushSessionState(Session, XR_SESSION_STATE_SYNCHRONIZED);
    PushSessionState(Session, XR_SESSION_STATE_VISIBLE);
    PushSessionState(Session, XR_SESSION_STATE_FOCUSED);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeEndSession(XrSession Handle)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (!Session->bRunning)
    {
        return XR_ERROR_SESSION_NOT_RUNNING;
    }
    // A session ends only after it was told to stop, either by its own exit request or by
    // RBLFakeXRRequestSessionExit.
    if (Session->State != XR_SESSION_STATE_STOPPING)
    {
        return XR_ERROR_SESSION_NOT_STOPPING;
    }
    Session->bRunning = false;
    // The application sees IDLE and then EXITING. The state is then no longer READY, so this
    // session cannot be begun again.
    PushSessionState(Session, XR_SESSION_STATE_IDLE);
    PushSessionState(Session, XR_SESSION_STATE_EXITING);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeRequestExitSession(XrSession Handle)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (!Session->bRunning)
    {
        return XR_ERROR_SESSION_NOT_RUNNING;
    }
    // When holding, the request succeeds but no STOPPING event follows, so a test can check that
    // the application does not wait for it without end.
    if (!State().bHoldOnExit)
    {
        PushSessionState(Session, XR_SESSION_STATE_STOPPING);
    }
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeWaitFrame(XrSession Handle, const XrFrameWaitInfo*, XrFrameState* FrameState)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (!Session->bRunning)
    {
        return XR_ERROR_SESSION_NOT_RUNNING;
    }
    // In nanoseconds, about 90 frames a second. It stays the same whatever refresh rate was
    // requested, and nothing sleeps. The first frame is due at 1011111111.
    const XrDuration Period = 11111111;
    Session->NextDisplayTime += Period;
    FrameState->predictedDisplayTime = Session->NextDisplayTime;
    FrameState->predictedDisplayPeriod = Period;
    // Once the session is stopping this turns false, while the frame calls themselves still work
    // until xrEndSession.
    FrameState->shouldRender =
        (Session->State == XR_SESSION_STATE_VISIBLE || Session->State == XR_SESSION_STATE_FOCUSED) ? XR_TRUE : XR_FALSE;
    Session->bFrameWaited = true;
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeBeginFrame(XrSession Handle, const XrFrameBeginInfo*)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (!Session->bRunning)
    {
        return XR_ERROR_SESSION_NOT_RUNNING;
    }
    // Every begin uses up one wait, so two begins in a row fail at the second.
    if (!Session->bFrameWaited)
    {
        return XR_ERROR_CALL_ORDER_INVALID;
    }
    // Read before the flags change. A frame that was begun and not ended is dropped, and
    // XR_FRAME_DISCARDED is a success code: the new frame has begun.
    const bool bDiscarded = Session->bFrameBegun;
    Session->bFrameWaited = false;
    Session->bFrameBegun = true;
    // Images released from here on belong to the new frame. An image released between two frames
    // would count for the earlier one.
    for (FFakeSwapchain* Swapchain : State().Swapchains)
    {
        if (Swapchain->Session == Session)
        {
            Swapchain->bReleasedThisFrame = false;
        }
    }
    return bDiscarded ? XR_FRAME_DISCARDED : XR_SUCCESS;
}

bool IsUnitQuaternion(const XrQuaternionf& Q)
{
    // Compares the squared length with 1, which needs no square root. The tolerance absorbs float
    // rounding: a length of 1.0004 passes and one of 1.001 does not.
    return std::fabs(Q.x * Q.x + Q.y * Q.y + Q.z * Q.z + Q.w * Q.w - 1.0f) < 1e-3f;
}

// The layers of a frame: only projection layers, each with two views on live swapchains of the
// session, a rect inside the image and an image released (none still held). OutSubmitted gets
// the views of the first projection layer.
XrResult CheckLayers(const FFakeSession* Session, const XrFrameEndInfo& Info,
                     std::vector<FRBLFakeXRSubmittedView>& OutSubmitted)
{
    if (Info.layerCount > 16)
    {
        return XR_ERROR_LAYER_LIMIT_EXCEEDED;
    }
    // No layers at all is a valid frame: the loop does not run and OutSubmitted stays empty.
    if (Info.layerCount > 0 && Info.layers == nullptr)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    for (uint32_t l = 0; l < Info.layerCount; ++l)
    {
        const XrCompositionLayerBaseHeader* Base = Info.layers[l];
        // Every layer starts with the same header, so the type must be checked before the cast to
        // a projection layer.
        if (Base == nullptr || Base->type != XR_TYPE_COMPOSITION_LAYER_PROJECTION)
        {
            return XR_ERROR_LAYER_INVALID;
        }
        const auto* Layer = reinterpret_cast<const XrCompositionLayerProjection*>(Base);
        if (Layer->space == XR_NULL_HANDLE)
        {
            return XR_ERROR_HANDLE_INVALID;
        }
        if (Layer->viewCount != 2 || Layer->views == nullptr)
        {
            return XR_ERROR_VALIDATION_FAILURE;
        }
        std::vector<FRBLFakeXRSubmittedView> Views;
        for (uint32_t v = 0; v < Layer->viewCount; ++v)
        {
            const XrCompositionLayerProjectionView& View = Layer->views[v];
            if (View.type != XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW)
            {
                return XR_ERROR_VALIDATION_FAILURE;
            }
            const FFakeSwapchain* Swapchain = ToSwapchain(View.subImage.swapchain);
            // A swapchain of another session is refused like an unknown one.
            if (Swapchain == nullptr || Swapchain->Session != Session)
            {
                return XR_ERROR_HANDLE_INVALID;
            }
            const XrRect2Di& Rect = View.subImage.imageRect;
            // The sums are made in 64 bits so that large values cannot overflow. The edge may
            // touch the image border: offset 1024 with width 1024 fits a swapchain 2048 wide, and
            // offset 1025 does not.
            if (Rect.offset.x < 0 || Rect.offset.y < 0 || Rect.extent.width <= 0 || Rect.extent.height <= 0 ||
                static_cast<int64_t>(Rect.offset.x) + Rect.extent.width > Swapchain->Width ||
                static_cast<int64_t>(Rect.offset.y) + Rect.extent.height > Swapchain->Height)
            {
                return XR_ERROR_SWAPCHAIN_RECT_INVALID;
            }
            if (View.subImage.imageArrayIndex != 0)
            {
                return XR_ERROR_VALIDATION_FAILURE;
            }
            // Any image still held blocks submission, even when another was released: after two
            // acquires and one release the frame is refused.
            if (Swapchain->LastReleased < 0 || !Swapchain->Acquired.empty())
            {
                return XR_ERROR_LAYER_INVALID;
            }
            if (!IsUnitQuaternion(View.pose.orientation))
            {
                return XR_ERROR_POSE_INVALID;
            }
            // Written as negated comparisons so that NaN angles are refused too, since any
            // comparison with NaN is false. Equal angles, an empty view, fail as well.
            if (!(View.fov.angleLeft < View.fov.angleRight) || !(View.fov.angleDown < View.fov.angleUp))
            {
                return XR_ERROR_VALIDATION_FAILURE;
            }
            FRBLFakeXRSubmittedView Out{};
            Out.SwapchainWidth = Swapchain->Width;
            Out.SwapchainHeight = Swapchain->Height;
            Out.SwapchainFormat = Swapchain->Format;
            Out.RectX = Rect.offset.x;
            Out.RectY = Rect.offset.y;
            Out.RectWidth = Rect.extent.width;
            Out.RectHeight = Rect.extent.height;
            const XrQuaternionf& Q = View.pose.orientation;
            const XrVector3f& P = View.pose.position;
            const float Orientation[4] = {Q.x, Q.y, Q.z, Q.w};
            const float Position[3] = {P.x, P.y, P.z};
            const float Fov[4] = {View.fov.angleLeft, View.fov.angleRight, View.fov.angleUp, View.fov.angleDown};
            std::copy(Orientation, Orientation + 4, Out.Orientation);
            std::copy(Position, Position + 3, Out.Position);
            std::copy(Fov, Fov + 4, Out.Fov);
            // LastReleased was checked above, so it is a valid index here. The record keeps the
            // texture's name and not its pixels, so reading the image later gives whatever the
            // texture holds by then.
            Out.Texture = Swapchain->Textures[static_cast<size_t>(Swapchain->LastReleased)];
            Out.bReleasedThisFrame = Swapchain->bReleasedThisFrame ? 1 : 0;
            Views.push_back(Out);
        }
        // Later layers are still checked in full but not recorded. A layer has exactly two views,
        // so the list is no longer empty after the first.
        if (OutSubmitted.empty())
        {
            OutSubmitted = std::move(Views);
        }
    }
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeEndFrame(XrSession Handle, const XrFrameEndInfo* Info)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (!Session->bRunning)
    {
        return XR_ERROR_SESSION_NOT_RUNNING;
    }
    if (!Session->bFrameBegun)
    {
        return XR_ERROR_CALL_ORDER_INVALID;
    }
    // A missing frame description gets this same error.
    if (Info == nullptr || Info->environmentBlendMode != XR_ENVIRONMENT_BLEND_MODE_OPAQUE)
    {
        return XR_ERROR_ENVIRONMENT_BLEND_MODE_UNSUPPORTED;
    }
    FFakeState& S = State();
    std::vector<FRBLFakeXRSubmittedView> Submitted;
    const XrResult LayerResult = CheckLayers(Session, *Info, Submitted);
    // The frame is over even when its layers are refused, so the application cannot simply end it
    // again but has to wait for and begin the next one.
    Session->bFrameBegun = false;
    if (XR_FAILED(LayerResult))
    {
        // A refused frame is not counted in EndFrameCount, and the views of the last accepted
        // frame stay readable.
        ++S.RejectedFrames;
        S.LastFrameError = LayerResult;
        return LayerResult;
    }
    ++S.EndFrameCount;
    S.LastFrameLayers = Info->layerCount;
    // Replaces the record each time, so a frame without layers leaves no submitted views behind.
    S.Submitted = std::move(Submitted);
    if (!S.Submitted.empty())
    {
        ++S.ProjectionFrames;
    }
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeEnumerateReferenceSpaces(XrSession Handle, uint32_t Capacity, uint32_t* OutCount,
                                                 XrReferenceSpaceType* Spaces)
{
    if (ToSession(Handle) == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    std::vector<XrReferenceSpaceType> Types{XR_REFERENCE_SPACE_TYPE_VIEW, XR_REFERENCE_SPACE_TYPE_LOCAL};
    // Stage is optional so that tests can exercise an application's fallback to local space.
    if (State().bStageSpace)
    {
        Types.push_back(XR_REFERENCE_SPACE_TYPE_STAGE);
    }
    *OutCount = static_cast<uint32_t>(Types.size());
    if (Capacity == 0)
    {
        return XR_SUCCESS;
    }
    if (Capacity < Types.size())
    {
        return XR_ERROR_SIZE_INSUFFICIENT;
    }
    std::copy(Types.begin(), Types.end(), Spaces);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeCreateReferenceSpace(XrSession Handle, const XrReferenceSpaceCreateInfo* Info,
                                             XrSpace* OutSpace)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    const XrReferenceSpaceType Type = Info->referenceSpaceType;
    const bool bKnown = Type == XR_REFERENCE_SPACE_TYPE_VIEW || Type == XR_REFERENCE_SPACE_TYPE_LOCAL ||
                        (Type == XR_REFERENCE_SPACE_TYPE_STAGE && State().bStageSpace);
    if (!bKnown)
    {
        return XR_ERROR_REFERENCE_SPACE_UNSUPPORTED;
    }
    // View spaces are left out of the record, so that it shows the space the application chose as
    // its world origin even when a view space was created later.
    if (Type != XR_REFERENCE_SPACE_TYPE_VIEW)
    {
        State().LastReferenceSpaceType = static_cast<int32_t>(Type);
    }
    auto* Space = new FFakeSpace;
    Space->Session = Session;
    Space->Kind = EFakeSpaceKind::Reference;
    Space->ReferenceType = Type;
    Space->Offset = Info->poseInReferenceSpace;
    // From here the session frees the space, unless the application destroys it first.
    Session->Spaces.push_back(Space);
    *OutSpace = reinterpret_cast<XrSpace>(Space);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeCreateActionSpace(XrSession Handle, const XrActionSpaceCreateInfo* Info, XrSpace* OutSpace)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr || Info->action == XR_NULL_HANDLE)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    auto* Action = reinterpret_cast<FFakeAction*>(Info->action);
    if (Action->Type != XR_ACTION_TYPE_POSE_INPUT)
    {
        return XR_ERROR_ACTION_TYPE_MISMATCH;
    }
    auto* Space = new FFakeSpace;
    Space->Session = Session;
    Space->Kind = EFakeSpaceKind::Action;
    // Only the action is stored. Its bindings are looked up at each locate, so the space may be
    // created before the action set is attached.
    Space->Action = Action;
    Space->SubactionPath = Info->subactionPath;
    Space->Offset = Info->poseInActionSpace;
    Session->Spaces.push_back(Space);
    *OutSpace = reinterpret_cast<XrSpace>(Space);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeDestroySpace(XrSpace Space)
{
    if (Space == XR_NULL_HANDLE)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    auto* Fake = reinterpret_cast<FFakeSpace*>(Space);
    std::vector<FFakeSpace*>& Spaces = Fake->Session->Spaces;
    // Removed from the session's list before it is deleted; otherwise destroying the session would
    // delete it a second time.
    Spaces.erase(std::remove(Spaces.begin(), Spaces.end(), Fake), Spaces.end());
    delete Fake;
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeLocateSpace(XrSpace SpaceHandle, XrSpace BaseHandle, XrTime, XrSpaceLocation* Location)
{
    if (SpaceHandle == XR_NULL_HANDLE || BaseHandle == XR_NULL_HANDLE)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    XrPosef SpacePose, BasePose;
    const bool bSpace = SpaceInFloor(reinterpret_cast<FFakeSpace*>(SpaceHandle), SpacePose);
    const bool bBase = SpaceInFloor(reinterpret_cast<FFakeSpace*>(BaseHandle), BasePose);
    // Losing tracking is not an error: the call succeeds with no flags set, and the application
    // must read the flags before it uses the pose.
    if (!bSpace || !bBase)
    {
        Location->locationFlags = 0;
        Location->pose = IdentityPose;
        return XR_SUCCESS;
    }
    Location->locationFlags = XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
                              XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
    // Both poses are in floor space, so undoing the base and then applying the space gives one
    // relative to the other. With the head at 1.6 m, the view space in local space lies at (0,
    // 1.6, 0), and local in view space at (0, -1.6, 0).
    Location->pose = Compose(Inverse(BasePose), SpacePose);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeLocateViews(XrSession Handle, const XrViewLocateInfo* Info, XrViewState* ViewState,
                                    uint32_t Capacity, uint32_t* OutCount, XrView* Views)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr || Info->space == XR_NULL_HANDLE)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (Info->viewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    {
        return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
    }
    *OutCount = 2;
    if (Capacity == 0)
    {
        return XR_SUCCESS;
    }
    if (Capacity < 2)
    {
        return XR_ERROR_SIZE_INSUFFICIENT;
    }
    XrPosef BasePose;
    SpaceInFloor(reinterpret_cast<FFakeSpace*>(Info->space), BasePose);
    const FFakeState& S = State();
    for (uint32_t i = 0; i < 2; ++i)
    {
        // View 0 is the left eye. With the default separation of 0.064 m the eyes sit at -0.032
        // and +0.032 on the head's own X axis.
        const float Side = i == 0 ? -0.5f : 0.5f;
        const XrPosef Eye{{0.0f, 0.0f, 0.0f, 1.0f}, {Side * S.EyeSeparation, 0.0f, 0.0f}};
        // Read from the inside out: the eye is placed on the head, which gives its floor pose, and
        // that is then expressed in the requested space. The offset therefore turns with the head.
        Views[i].pose = Compose(Inverse(BasePose), Compose(S.Head, Eye));
        Views[i].fov = S.Fov[i];
    }
    ViewState->viewStateFlags = XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT |
                                XR_VIEW_STATE_ORIENTATION_TRACKED_BIT | XR_VIEW_STATE_POSITION_TRACKED_BIT;
    return XR_SUCCESS;
}

// ---- XR_KHR_opengl_enable: requirements and swapchains ----

constexpr int64_t SwapchainFormats[] = {GL_SRGB8_ALPHA8, GL_RGBA8};
// Also the number of images an application may hold at once.
constexpr uint32_t SwapchainImageCount = 3;

XrResult XRAPI_CALL FakeGetOpenGLGraphicsRequirementsKHR(XrInstance Handle, XrSystemId System,
                                                         XrGraphicsRequirementsOpenGLKHR* Requirements)
{
    if (!IsLiveInstance(Handle))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (System != FakeSystemId)
    {
        return XR_ERROR_SYSTEM_INVALID;
    }
    if (Requirements == nullptr || Requirements->type != XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    Requirements->minApiVersionSupported = XR_MAKE_VERSION(3, 3, 0);
    Requirements->maxApiVersionSupported = XR_MAKE_VERSION(4, 6, 0);
    // Creating a session with an OpenGL binding fails until this has been set.
    reinterpret_cast<FFakeInstance*>(Handle)->bGraphicsRequirementsQueried = true;
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeEnumerateSwapchainFormats(XrSession Handle, uint32_t Capacity, uint32_t* OutCount,
                                                  int64_t* Formats)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (OutCount == nullptr)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    // A headless session is offered no formats, since FakeCreateSwapchain refuses it anyway.
    const uint32_t Count = Session->bGraphics ? static_cast<uint32_t>(std::size(SwapchainFormats)) : 0u;
    *OutCount = Count;
    if (Capacity == 0)
    {
        return XR_SUCCESS;
    }
    if (Capacity < Count)
    {
        return XR_ERROR_SIZE_INSUFFICIENT;
    }
    std::copy(SwapchainFormats, SwapchainFormats + Count, Formats);
    return XR_SUCCESS;
}

// The textures are made in the GL context current on the calling thread: the application's.
XrResult XRAPI_CALL FakeCreateSwapchain(XrSession Handle, const XrSwapchainCreateInfo* Info, XrSwapchain* OutSwapchain)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    // The headless case is rejected here, before any GL call is made.
    if (Info == nullptr || OutSwapchain == nullptr || Info->type != XR_TYPE_SWAPCHAIN_CREATE_INFO ||
        !Session->bGraphics)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    if (std::find(std::begin(SwapchainFormats), std::end(SwapchainFormats), Info->format) == std::end(SwapchainFormats))
    {
        return XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED;
    }
    // Only plain 2D images are made: one sample, one face, one array layer and one mip level, each
    // side from 1 to 4096.
    if (Info->width == 0 || Info->height == 0 || Info->width > 4096 || Info->height > 4096 || Info->sampleCount != 1 ||
        Info->faceCount != 1 || Info->arraySize != 1 || Info->mipCount != 1)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    // glGetString returns null when no context is current on this thread, and the GL calls below
    // need one.
    if (glGetString(GL_VERSION) == nullptr)
    {
        return XR_ERROR_GRAPHICS_DEVICE_INVALID; // no current context
    }
    auto* Swapchain = new FFakeSwapchain;
    Swapchain->Session = Session;
    Swapchain->Width = Info->width;
    Swapchain->Height = Info->height;
    Swapchain->Format = Info->format;
    Swapchain->Textures.resize(SwapchainImageCount);
    // The application shares this context, so its texture binding is remembered here and put back
    // after the loop.
    GLint Bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
    glGenTextures(static_cast<GLsizei>(SwapchainImageCount), Swapchain->Textures.data());
    for (GLuint Texture : Swapchain->Textures)
    {
        glBindTexture(GL_TEXTURE_2D, Texture);
        // A null data pointer reserves storage only; the content is undefined until the
        // application draws into it.
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(Info->format), static_cast<GLsizei>(Info->width),
                     static_cast<GLsizei>(Info->height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // GL's default minification filter reads mipmaps. These textures have a single level and
        // would be incomplete for sampling without this.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(Bound));
    State().Swapchains.push_back(Swapchain);
    *OutSwapchain = reinterpret_cast<XrSwapchain>(Swapchain);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeDestroySwapchain(XrSwapchain Handle)
{
    FFakeSwapchain* Swapchain = ToSwapchain(Handle);
    if (Swapchain == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    // Textures can only be deleted with a context current. Without one the bookkeeping is still
    // removed and the call succeeds.
    if (glGetString(GL_VERSION) != nullptr)
    {
        glDeleteTextures(static_cast<GLsizei>(Swapchain->Textures.size()), Swapchain->Textures.data());
    }
    auto& L = State().Swapchains;
    L.erase(std::find(L.begin(), L.end(), Swapchain));
    delete Swapchain;
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeEnumerateSwapchainImages(XrSwapchain Handle, uint32_t Capacity, uint32_t* OutCount,
                                                 XrSwapchainImageBaseHeader* Images)
{
    FFakeSwapchain* Swapchain = ToSwapchain(Handle);
    if (Swapchain == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (OutCount == nullptr)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    const auto Count = static_cast<uint32_t>(Swapchain->Textures.size());
    *OutCount = Count;
    if (Capacity == 0)
    {
        return XR_SUCCESS;
    }
    if (Capacity < Count)
    {
        return XR_ERROR_SIZE_INSUFFICIENT;
    }
    auto* GLImages = reinterpret_cast<XrSwapchainImageOpenGLKHR*>(Images);
    for (uint32_t i = 0; i < Count; ++i)
    {
        // The caller must set the type of every element beforehand; that is how it states which
        // graphics API's struct it passed.
        if (GLImages[i].type != XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR)
        {
            return XR_ERROR_VALIDATION_FAILURE;
        }
        GLImages[i].image = Swapchain->Textures[i];
    }
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeAcquireSwapchainImage(XrSwapchain Handle, const XrSwapchainImageAcquireInfo*,
                                              uint32_t* OutIndex)
{
    FFakeSwapchain* Swapchain = ToSwapchain(Handle);
    if (Swapchain == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (OutIndex == nullptr)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    // Every image is already held, so there is none left to hand out: with three images the fourth
    // acquire in a row fails.
    if (Swapchain->Acquired.size() >= Swapchain->Textures.size())
    {
        return XR_ERROR_CALL_ORDER_INVALID;
    }
    *OutIndex = Swapchain->NextIndex;
    Swapchain->Acquired.push_back(Swapchain->NextIndex);
    // Cycles through 0, 1, 2 and back to 0, whatever has been released meanwhile.
    Swapchain->NextIndex = (Swapchain->NextIndex + 1) % static_cast<uint32_t>(Swapchain->Textures.size());
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeWaitSwapchainImage(XrSwapchain Handle, const XrSwapchainImageWaitInfo* Info)
{
    FFakeSwapchain* Swapchain = ToSwapchain(Handle);
    if (Swapchain == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (Info == nullptr)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    // There has to be an acquired image that was not yet waited on. The images are waited on in
    // order, so a count is enough to know which ones.
    if (Swapchain->Waited >= Swapchain->Acquired.size())
    {
        return XR_ERROR_CALL_ORDER_INVALID;
    }
    // The wait finishes at once and the timeout is not used, since nothing here keeps an image
    // busy.
    ++Swapchain->Waited;
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeReleaseSwapchainImage(XrSwapchain Handle, const XrSwapchainImageReleaseInfo*)
{
    FFakeSwapchain* Swapchain = ToSwapchain(Handle);
    if (Swapchain == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    // An image has to be waited on before it is released; acquiring it alone is not enough.
    if (Swapchain->Waited == 0)
    {
        return XR_ERROR_CALL_ORDER_INVALID;
    }
    // After acquiring 0 and 1 and waiting once, a release stores 0 here and leaves image 1 held
    // with Waited back at 0. Releasing again then needs another wait.
    Swapchain->LastReleased = static_cast<int32_t>(Swapchain->Acquired.front());
    Swapchain->Acquired.erase(Swapchain->Acquired.begin());
    --Swapchain->Waited;
    Swapchain->bReleasedThisFrame = true;
    return XR_SUCCESS;
}

// ---- actions ----

XrResult XRAPI_CALL FakeCreateActionSet(XrInstance Handle, const XrActionSetCreateInfo* Info, XrActionSet* OutSet)
{
    if (!IsLiveInstance(Handle))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    // Both the name and its localised form must be filled in.
    if (Info->actionSetName[0] == '\0' || Info->localizedActionSetName[0] == '\0')
    {
        return XR_ERROR_NAME_INVALID;
    }
    auto* Set = new FFakeActionSet;
    Set->Instance = reinterpret_cast<FFakeInstance*>(Handle);
    Set->Name = Info->actionSetName;
    *OutSet = reinterpret_cast<XrActionSet>(Set);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeDestroyActionSet(XrActionSet Set)
{
    if (Set == XR_NULL_HANDLE)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    // Frees the set's actions too, so their handles end with it.
    delete reinterpret_cast<FFakeActionSet*>(Set);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeCreateAction(XrActionSet SetHandle, const XrActionCreateInfo* Info, XrAction* OutAction)
{
    if (SetHandle == XR_NULL_HANDLE)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    auto* Set = reinterpret_cast<FFakeActionSet*>(SetHandle);
    // Attaching copies the bindings once, so an action added afterwards would never get any.
    if (Set->bAttached)
    {
        return XR_ERROR_ACTIONSETS_ALREADY_ATTACHED;
    }
    if (Info->actionName[0] == '\0' || Info->localizedActionName[0] == '\0')
    {
        return XR_ERROR_NAME_INVALID;
    }
    for (const char* C = Info->actionName; *C; ++C)
    {
        // Only lower-case letters, digits, underscore, dash and dot are allowed, so "jump_1"
        // passes and "Jump" does not.
        if (!((*C >= 'a' && *C <= 'z') || (*C >= '0' && *C <= '9') || *C == '_' || *C == '-' || *C == '.'))
        {
            return XR_ERROR_PATH_FORMAT_INVALID;
        }
    }
    // Names must be unique within their set; two sets may each have an action of the same name.
    for (const auto& A : Set->Actions)
    {
        if (A->Name == Info->actionName)
        {
            return XR_ERROR_NAME_DUPLICATED;
        }
    }
    auto Action = std::make_unique<FFakeAction>();
    Action->Name = Info->actionName;
    Action->Type = Info->actionType;
    Action->SubactionPaths.assign(Info->subactionPaths, Info->subactionPaths + Info->countSubactionPaths);
    *OutAction = reinterpret_cast<XrAction>(Action.get());
    // Moving the smart pointer does not move the action itself, so the handle taken from its
    // address stays valid.
    Set->Actions.push_back(std::move(Action));
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeDestroyAction(XrAction Action)
{
    return Action == XR_NULL_HANDLE ? XR_ERROR_HANDLE_INVALID : XR_SUCCESS; // owned by its set
}

constexpr const char* TouchProfilePath = "/interaction_profiles/oculus/touch_controller";

// The inputs and outputs of the touch controller's profile: an identifier, bound whole or by one of
// its components.
bool IsTouchControllerPath(const std::string& Path)
{
    // One row of the table below: an identifier, the hand that has it, and the components it can
    // be bound by.
    struct FIdentifier
    {
        const char* Hand; // "left", "right" or null for both
        const char* Name;
        std::vector<const char*> Components;
    };
    static const FIdentifier Identifiers[] = {
        {"left", "x", {"click", "touch"}},
        {"left", "y", {"click", "touch"}},
        {"left", "menu", {"click"}},
        {"right", "a", {"click", "touch"}},
        {"right", "b", {"click", "touch"}},
        {"right", "system", {"click"}},
        {nullptr, "squeeze", {"value"}},
        {nullptr, "trigger", {"value", "touch"}},
        {nullptr, "thumbstick", {"x", "y", "click", "touch"}},
        {nullptr, "thumbrest", {"touch"}},
        {nullptr, "grip", {"pose"}},
        {nullptr, "aim", {"pose"}},
    };
    const auto& Removed = State().RemovedInputs;
    // Tests can take away an input that the table lists. The match is on the whole path, so
    // removing ".../trigger/value" still leaves ".../trigger" accepted.
    if (std::find(Removed.begin(), Removed.end(), Path) != Removed.end())
    {
        return false;
    }
    for (const char* Hand : {"left", "right"})
    {
        const std::string Prefix = std::string("/user/hand/") + Hand;
        // The haptic output has no components and both hands have it, so it is handled outside the
        // table.
        if (Path == Prefix + "/output/haptic")
        {
            return true;
        }
        for (const FIdentifier& Id : Identifiers)
        {
            // Rows for one hand are skipped for the other: "/user/hand/left/input/x/click" is
            // accepted, while the same input under the right hand is not.
            if (Id.Hand != nullptr && std::strcmp(Id.Hand, Hand) != 0)
            {
                continue;
            }
            const std::string Input = Prefix + "/input/" + Id.Name;
            // The identifier may be bound without a component.
            if (Path == Input)
            {
                return true;
            }
            for (const char* Component : Id.Components)
            {
                if (Path == Input + "/" + Component)
                {
                    return true;
                }
            }
        }
    }
    return false;
}

XrResult XRAPI_CALL FakeSuggestInteractionProfileBindings(XrInstance Handle,
                                                          const XrInteractionProfileSuggestedBinding* Suggested)
{
    if (!IsLiveInstance(Handle))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    auto* Instance = reinterpret_cast<FFakeInstance*>(Handle);
    const std::string Profile = PathString(Instance, Suggested->interactionProfile);
    // An unknown path number yields an empty string and is refused here too.
    if (Profile.rfind("/interaction_profiles/", 0) != 0)
    {
        return XR_ERROR_PATH_UNSUPPORTED;
    }
    // As a real runtime does, one path the touch controller does not have refuses the whole set.
    if (Profile == TouchProfilePath)
    {
        // Paths are checked only for this profile. Suggestions for other profiles are stored as
        // given, and do not bind since the fake has touch controllers.
        for (uint32_t i = 0; i < Suggested->countSuggestedBindings; ++i)
        {
            if (!IsTouchControllerPath(PathString(Instance, Suggested->suggestedBindings[i].binding)))
            {
                return XR_ERROR_PATH_UNSUPPORTED;
            }
        }
    }
    // Written only after all paths passed, so a refused call leaves earlier suggestions as they
    // were. Nothing binds yet: the list is read when the sets are attached.
    Instance->SuggestedBindings[Suggested->interactionProfile].assign(
        Suggested->suggestedBindings, Suggested->suggestedBindings + Suggested->countSuggestedBindings);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeAttachSessionActionSets(XrSession Handle, const XrSessionActionSetsAttachInfo* Info)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    // Sets can be attached once per session, so they all have to be in the same call.
    if (!Session->AttachedSets.empty())
    {
        return XR_ERROR_ACTIONSETS_ALREADY_ATTACHED;
    }
    // The fake's controllers are touch controllers: only that profile's suggestions bind.
    XrPath Touch = XR_NULL_PATH;
    // Creates the path when the application never named this profile. The lookup below then finds
    // no suggestions, and every action stays unbound.
    FakeStringToPath(reinterpret_cast<XrInstance>(Session->Instance), "/interaction_profiles/oculus/touch_controller",
                     &Touch);
    const auto& Bindings = Session->Instance->SuggestedBindings[Touch];
    for (uint32_t i = 0; i < Info->countActionSets; ++i)
    {
        auto* Set = reinterpret_cast<FFakeActionSet*>(Info->actionSets[i]);
        Set->bAttached = true;
        Session->AttachedSets.push_back(Set);
        for (auto& Action : Set->Actions)
        {
            // Starts afresh, so bindings from an earlier attachment do not linger.
            Action->Bindings.clear();
            for (const XrActionSuggestedBinding& B : Bindings)
            {
                // The list covers all actions of the profile, so each action picks out its own
                // entries by handle.
                if (reinterpret_cast<FFakeAction*>(B.action) == Action.get())
                {
                    Action->Bindings.push_back(B.binding);
                }
            }
        }
    }
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeGetCurrentInteractionProfile(XrSession Handle, XrPath, XrInteractionProfileState* Out)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (Session->AttachedSets.empty())
    {
        return XR_ERROR_ACTIONSET_NOT_ATTACHED;
    }
    // The answer is the same for either hand and does not depend on whether a controller is
    // tracked.
    return FakeStringToPath(reinterpret_cast<XrInstance>(Session->Instance),
                            "/interaction_profiles/oculus/touch_controller", &Out->interactionProfile);
}

XrResult XRAPI_CALL FakeSyncActions(XrSession Handle, const XrActionsSyncInfo*)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    if (Session->AttachedSets.empty())
    {
        return XR_ERROR_ACTIONSET_NOT_ATTACHED;
    }
    // The order matters: the old values are saved before the new ones replace them. When an input
    // goes from 0 to 1, the first sync holds 0 and 1 and reads as changed; the second holds 1 and
    // 1 and does not.
    Session->PreviousSynced = Session->Synced;
    Session->Synced = State().Inputs;
    // XR_SESSION_NOT_FOCUSED is a success code, and the values have been taken over in either
    // case.
    return Session->State == XR_SESSION_STATE_FOCUSED ? XR_SUCCESS : XR_SESSION_NOT_FOCUSED;
}

XrResult XRAPI_CALL FakeGetActionStateBoolean(XrSession Handle, const XrActionStateGetInfo* Info,
                                              XrActionStateBoolean* Out)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr || Info->action == XR_NULL_HANDLE)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    const auto* Action = reinterpret_cast<FFakeAction*>(Info->action);
    if (Action->Type != XR_ACTION_TYPE_BOOLEAN_INPUT)
    {
        return XR_ERROR_ACTION_TYPE_MISMATCH;
    }
    float Value, Previous;
    // ReadAction sets both values even when nothing is bound, so an inactive action reads as false
    // and unchanged.
    Out->isActive = ReadAction(Session, Action, Info->subactionPath, Value, Previous) ? XR_TRUE : XR_FALSE;
    Out->currentState = Value != 0.0f ? XR_TRUE : XR_FALSE;
    Out->changedSinceLastSync = Value != Previous ? XR_TRUE : XR_FALSE;
    // The time of a change is not tracked; zero is returned in the float version too.
    Out->lastChangeTime = 0;
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeGetActionStateFloat(XrSession Handle, const XrActionStateGetInfo* Info, XrActionStateFloat* Out)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr || Info->action == XR_NULL_HANDLE)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    const auto* Action = reinterpret_cast<FFakeAction*>(Info->action);
    if (Action->Type != XR_ACTION_TYPE_FLOAT_INPUT)
    {
        return XR_ERROR_ACTION_TYPE_MISMATCH;
    }
    float Value, Previous;
    // Active means that a binding exists for this subaction path; it does not say that the
    // controller is tracked.
    Out->isActive = ReadAction(Session, Action, Info->subactionPath, Value, Previous) ? XR_TRUE : XR_FALSE;
    Out->currentState = Value;
    Out->changedSinceLastSync = Value != Previous ? XR_TRUE : XR_FALSE;
    Out->lastChangeTime = 0;
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeGetActionStatePose(XrSession Handle, const XrActionStateGetInfo* Info, XrActionStatePose* Out)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr || Info->action == XR_NULL_HANDLE)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    const auto* Action = reinterpret_cast<FFakeAction*>(Info->action);
    if (Action->Type != XR_ACTION_TYPE_POSE_INPUT)
    {
        return XR_ERROR_ACTION_TYPE_MISMATCH;
    }
    // Tells only whether anything is bound. A controller that has lost tracking still counts as
    // active here, and the loss shows in the flags from xrLocateSpace.
    Out->isActive = Action->Bindings.empty() ? XR_FALSE : XR_TRUE;
    return XR_SUCCESS;
}

// The hand a vibration goes to: its subaction path, else the action's binding.
uint32_t HapticHand(const FFakeSession* Session, const FFakeAction* Action, XrPath Subaction)
{
    std::string Path = PathString(Session->Instance, Subaction);
    // Without a subaction path the first binding decides, so an action bound to both hands is
    // logged for one of them only.
    if (Path.empty() && !Action->Bindings.empty())
    {
        Path = PathString(Session->Instance, Action->Bindings.front());
    }
    // Anything that is not the left hand is logged as the right, including an action with no
    // binding at all.
    return Path.rfind("/user/hand/left", 0) == 0 ? 0u : 1u;
}

XrResult XRAPI_CALL FakeApplyHapticFeedback(XrSession Handle, const XrHapticActionInfo* Info,
                                            const XrHapticBaseHeader* Feedback)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr || Info->action == XR_NULL_HANDLE)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    const auto* Action = reinterpret_cast<FFakeAction*>(Info->action);
    if (Action->Type != XR_ACTION_TYPE_VIBRATION_OUTPUT)
    {
        return XR_ERROR_ACTION_TYPE_MISMATCH;
    }
    // The base header is common to all haptic types, so the type is checked before the cast.
    if (Feedback == nullptr || Feedback->type != XR_TYPE_HAPTIC_VIBRATION)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    const auto* Vibration = reinterpret_cast<const XrHapticVibration*>(Feedback);
    FFakeHaptic Event;
    Event.Hand = HapticHand(Session, Action, Info->subactionPath);
    Event.Amplitude = Vibration->amplitude;
    Event.Frequency = Vibration->frequency;
    Event.Duration = Vibration->duration;
    // Nothing vibrates or runs out: the log only grows until RBLFakeXRReset, and the tests read it
    // by index.
    State().Haptics.push_back(Event);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeStopHapticFeedback(XrSession Handle, const XrHapticActionInfo* Info)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr || Info->action == XR_NULL_HANDLE)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    const auto* Action = reinterpret_cast<FFakeAction*>(Info->action);
    if (Action->Type != XR_ACTION_TYPE_VIBRATION_OUTPUT)
    {
        return XR_ERROR_ACTION_TYPE_MISMATCH;
    }
    FFakeHaptic Event;
    Event.Hand = HapticHand(Session, Action, Info->subactionPath);
    // Stops go into the same log as vibrations, so a test can check the order of the two.
    Event.bStop = 1;
    State().Haptics.push_back(Event);
    return XR_SUCCESS;
}

// ---- XR_FB_display_refresh_rate ----

XrResult XRAPI_CALL FakeEnumerateDisplayRefreshRatesFB(XrSession Handle, uint32_t Capacity, uint32_t* OutCount,
                                                       float* Rates)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    FFakeState& S = State();
    // Every call counts, including the one that only asks for the size, so an application using
    // the two-call pattern adds 2.
    ++S.RateEnumerateCount;
    *OutCount = static_cast<uint32_t>(S.Rates.size());
    if (Capacity == 0)
    {
        return XR_SUCCESS;
    }
    if (Capacity < S.Rates.size())
    {
        return XR_ERROR_SIZE_INSUFFICIENT;
    }
    std::copy(S.Rates.begin(), S.Rates.end(), Rates);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeGetDisplayRefreshRateFB(XrSession Handle, float* OutRate)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    *OutRate = Session->CurrentRate;
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeRequestDisplayRefreshRateFB(XrSession Handle, float Rate)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    FFakeState& S = State();
    // Logged before the check, so tests also see requests that are refused.
    S.RateRequests.push_back(Rate);
    // Zero is OpenXR's way of stating no preference, so it is accepted without being in the list.
    // The comparison is exact: an application has to pass back a value it was given.
    if (Rate != 0.0f && std::find(S.Rates.begin(), S.Rates.end(), Rate) == S.Rates.end())
    {
        return XR_ERROR_DISPLAY_REFRESH_RATE_UNSUPPORTED_FB;
    }
    // Takes effect at once, with no event. After a request for zero, reading the rate back returns
    // zero.
    Session->CurrentRate = Rate;
    return XR_SUCCESS;
}

// ---- XR_EXT_hand_tracking ----

XrResult XRAPI_CALL FakeCreateHandTrackerEXT(XrSession Handle, const XrHandTrackerCreateInfoEXT* Info,
                                             XrHandTrackerEXT* OutTracker)
{
    FFakeSession* Session = ToSession(Handle);
    if (Session == nullptr)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    // Only the default joint set is known; its size is the one FakeLocateHandJointsEXT insists on.
    if (Info->handJointSet != XR_HAND_JOINT_SET_DEFAULT_EXT)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    auto* Tracker = new FFakeHandTracker;
    Tracker->Session = Session;
    Tracker->Hand = Info->hand == XR_HAND_LEFT_EXT ? 0u : 1u;
    *OutTracker = reinterpret_cast<XrHandTrackerEXT>(Tracker);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeDestroyHandTrackerEXT(XrHandTrackerEXT Tracker)
{
    if (Tracker == XR_NULL_HANDLE)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    delete reinterpret_cast<FFakeHandTracker*>(Tracker);
    return XR_SUCCESS;
}

XrResult XRAPI_CALL FakeLocateHandJointsEXT(XrHandTrackerEXT TrackerHandle, const XrHandJointsLocateInfoEXT* Info,
                                            XrHandJointLocationsEXT* Locations)
{
    if (TrackerHandle == XR_NULL_HANDLE || Info->baseSpace == XR_NULL_HANDLE)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    // The caller provides the joint array and states its size, which must be exactly the default
    // set's.
    if (Locations->jointCount != XR_HAND_JOINT_COUNT_EXT)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    const auto* Tracker = reinterpret_cast<FFakeHandTracker*>(TrackerHandle);
    const FFakeState& S = State();
    XrPosef BasePose;
    SpaceInFloor(reinterpret_cast<FFakeSpace*>(Info->baseSpace), BasePose);
    // Every joint needs the same conversion from floor space, so it is worked out once.
    const XrPosef ToBase = Inverse(BasePose);
    const bool bTracked = S.HandTracked[Tracker->Hand];
    Locations->isActive = bTracked ? XR_TRUE : XR_FALSE;
    for (uint32_t i = 0; i < XR_HAND_JOINT_COUNT_EXT; ++i)
    {
        XrHandJointLocationEXT& J = Locations->jointLocations[i];
        // Only positions are scripted, so each joint is upright in floor space.
        const XrPosef Joint{{0.0f, 0.0f, 0.0f, 1.0f}, S.Joints[Tracker->Hand][i]};
        // All joints of a hand are tracked or lost together. A lost hand gives identity poses with
        // no flags set, and the call still succeeds.
        J.pose = bTracked ? Compose(ToBase, Joint) : IdentityPose;
        J.radius = 0.01f;
        J.locationFlags = bTracked
                              ? (XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
                                 XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT)
                              : 0;
    }
    return XR_SUCCESS;
}

// ---- lookup ----

XrResult XRAPI_CALL FakeGetInstanceProcAddr(XrInstance Instance, const char* Name, PFN_xrVoidFunction* OutFunction);

// Ties an OpenXR function name to its fake and to the extension that has to be enabled before the
// name can be looked up.
struct FFakeEntry
{
    const char* Name;
    PFN_xrVoidFunction Function;
    const char* Extension; // null for core functions
};

const std::vector<FFakeEntry>& Entries()
{
    // Built once, on the first lookup. A fake that is not listed here cannot be reached by the
    // application.
    static const std::vector<FFakeEntry> Table = []
    {
        std::vector<FFakeEntry> T;
        auto Add = [&T](const char* Name, PFN_xrVoidFunction Function, const char* Extension) {
            T.push_back({Name, Function, Extension});
        };
// RBL_ADD(PollEvent, nullptr) stores "xrPollEvent" with FakePollEvent. The inner cast to the
// header's PFN type makes a wrong signature a compile error, which the outer cast alone would
// hide.
#define RBL_ADD(Fn, Ext) Add("xr" #Fn, reinterpret_cast<PFN_xrVoidFunction>(static_cast<PFN_xr##Fn>(&Fake##Fn)), Ext)
        RBL_ADD(GetInstanceProcAddr, nullptr);
        RBL_ADD(EnumerateInstanceExtensionProperties, nullptr);
        RBL_ADD(CreateInstance, nullptr);
        RBL_ADD(DestroyInstance, nullptr);
        RBL_ADD(GetInstanceProperties, nullptr);
        RBL_ADD(PollEvent, nullptr);
        RBL_ADD(ResultToString, nullptr);
        RBL_ADD(StructureTypeToString, nullptr);
        RBL_ADD(GetSystem, nullptr);
        RBL_ADD(GetSystemProperties, nullptr);
        RBL_ADD(EnumerateEnvironmentBlendModes, nullptr);
        RBL_ADD(EnumerateViewConfigurations, nullptr);
        RBL_ADD(GetViewConfigurationProperties, nullptr);
        RBL_ADD(EnumerateViewConfigurationViews, nullptr);
        RBL_ADD(StringToPath, nullptr);
        RBL_ADD(PathToString, nullptr);
        RBL_ADD(CreateSession, nullptr);
        RBL_ADD(DestroySession, nullptr);
        RBL_ADD(BeginSession, nullptr);
        RBL_ADD(EndSession, nullptr);
        RBL_ADD(RequestExitSession, nullptr);
        RBL_ADD(WaitFrame, nullptr);
        RBL_ADD(BeginFrame, nullptr);
        RBL_ADD(EndFrame, nullptr);
        RBL_ADD(EnumerateReferenceSpaces, nullptr);
        RBL_ADD(CreateReferenceSpace, nullptr);
        RBL_ADD(CreateActionSpace, nullptr);
        RBL_ADD(DestroySpace, nullptr);
        RBL_ADD(LocateSpace, nullptr);
        RBL_ADD(LocateViews, nullptr);
        RBL_ADD(CreateActionSet, nullptr);
        RBL_ADD(DestroyActionSet, nullptr);
        RBL_ADD(CreateAction, nullptr);
        RBL_ADD(DestroyAction, nullptr);
        RBL_ADD(SuggestInteractionProfileBindings, nullptr);
        RBL_ADD(AttachSessionActionSets, nullptr);
        RBL_ADD(GetCurrentInteractionProfile, nullptr);
        RBL_ADD(SyncActions, nullptr);
        RBL_ADD(GetActionStateBoolean, nullptr);
        RBL_ADD(GetActionStateFloat, nullptr);
        RBL_ADD(GetActionStatePose, nullptr);
        RBL_ADD(ApplyHapticFeedback, nullptr);
        RBL_ADD(StopHapticFeedback, nullptr);
        // The swapchain calls are core OpenXR and found on every instance. What limits them to
        // graphics sessions is the check in FakeCreateSwapchain.
        RBL_ADD(EnumerateSwapchainFormats, nullptr);
        RBL_ADD(CreateSwapchain, nullptr);
        RBL_ADD(DestroySwapchain, nullptr);
        RBL_ADD(EnumerateSwapchainImages, nullptr);
        RBL_ADD(AcquireSwapchainImage, nullptr);
        RBL_ADD(WaitSwapchainImage, nullptr);
        RBL_ADD(ReleaseSwapchainImage, nullptr);
        RBL_ADD(GetOpenGLGraphicsRequirementsKHR, XR_KHR_OPENGL_ENABLE_EXTENSION_NAME);
        RBL_ADD(EnumerateDisplayRefreshRatesFB, XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME);
        RBL_ADD(GetDisplayRefreshRateFB, XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME);
        RBL_ADD(RequestDisplayRefreshRateFB, XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME);
        RBL_ADD(CreateHandTrackerEXT, XR_EXT_HAND_TRACKING_EXTENSION_NAME);
        RBL_ADD(DestroyHandTrackerEXT, XR_EXT_HAND_TRACKING_EXTENSION_NAME);
        RBL_ADD(LocateHandJointsEXT, XR_EXT_HAND_TRACKING_EXTENSION_NAME);
#undef RBL_ADD
        return T;
    }();
    return Table;
}

XrResult XRAPI_CALL FakeGetInstanceProcAddr(XrInstance Instance, const char* Name, PFN_xrVoidFunction* OutFunction)
{
    if (Name == nullptr || OutFunction == nullptr)
    {
        return XR_ERROR_VALIDATION_FAILURE;
    }
    *OutFunction = nullptr;
    // The only names that can be looked up before an instance exists.
    const bool bGlobal = std::strcmp(Name, "xrEnumerateInstanceExtensionProperties") == 0 ||
                         std::strcmp(Name, "xrCreateInstance") == 0 || std::strcmp(Name, "xrGetInstanceProcAddr") == 0;
    if (Instance == XR_NULL_HANDLE && !bGlobal)
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    // Checked before the table is searched, because the extension test below reads the instance.
    if (Instance != XR_NULL_HANDLE && !IsLiveInstance(Instance))
    {
        return XR_ERROR_HANDLE_INVALID;
    }
    for (const FFakeEntry& E : Entries())
    {
        if (std::strcmp(E.Name, Name) != 0)
        {
            continue;
        }
        // Extension functions exist only for an instance that enabled the extension.
        if (E.Extension != nullptr &&
            (Instance == XR_NULL_HANDLE || !reinterpret_cast<FFakeInstance*>(Instance)->HasExtension(E.Extension)))
        {
            // The loader fills its dispatch table with every function before the instance is
            // first used; only the application's own lookups count.
            if (Instance != XR_NULL_HANDLE && reinterpret_cast<FFakeInstance*>(Instance)->bSystemQueried)
            {
                // Counts applications that look up a function of an extension they did not enable.
                // Asking for the system marks the point from which lookups are taken as theirs.
                ++State().DisabledExtensionLookups;
            }
            return XR_ERROR_FUNCTION_UNSUPPORTED;
        }
        *OutFunction = E.Function;
        return XR_SUCCESS;
    }
    return XR_ERROR_FUNCTION_UNSUPPORTED;
}

} // namespace

// ---- the loader's entry point ----

RBL_FAKE_EXPORT XrResult XRAPI_CALL xrNegotiateLoaderRuntimeInterface(const FFakeNegotiateLoaderInfo* LoaderInfo,
                                                                      FFakeNegotiateRuntimeRequest* Request)
{
    // Type, version and size together confirm that both sides agree on the layout of the structs.
    // The version tests then require the loader's ranges to contain interface version 1 and API
    // major version 1. On failure the request is left untouched.
    if (LoaderInfo == nullptr || Request == nullptr || LoaderInfo->StructType != LoaderStructLoaderInfo ||
        LoaderInfo->StructVersion != LoaderInfoStructVersion ||
        LoaderInfo->StructSize != sizeof(FFakeNegotiateLoaderInfo) ||
        Request->StructType != LoaderStructRuntimeRequest || Request->StructVersion != RuntimeInfoStructVersion ||
        Request->StructSize != sizeof(FFakeNegotiateRuntimeRequest) ||
        LoaderInfo->MinInterfaceVersion > LoaderRuntimeInterfaceVersion ||
        LoaderInfo->MaxInterfaceVersion < LoaderRuntimeInterfaceVersion ||
        XR_VERSION_MAJOR(LoaderInfo->MinApiVersion) > 1 || XR_VERSION_MAJOR(LoaderInfo->MaxApiVersion) < 1)
    {
        return XR_ERROR_INITIALIZATION_FAILED;
    }
    Request->RuntimeInterfaceVersion = LoaderRuntimeInterfaceVersion;
    Request->RuntimeApiVersion = XR_CURRENT_API_VERSION;
    // The one pointer the loader needs: every other function is obtained through it.
    Request->GetInstanceProcAddr = &FakeGetInstanceProcAddr;
    return XR_SUCCESS;
}

// ---- test control ----

RBL_FAKE_EXPORT void RBLFakeXRReset()
{
    ResetState();
}

RBL_FAKE_EXPORT void RBLFakeXRSetExtensions(const char* const* Names, uint32_t Count)
{
    // Replaces the whole list. It affects later queries and new instances; an existing instance
    // keeps the extensions it enabled.
    State().Extensions.assign(Names, Names + Count);
}

RBL_FAKE_EXPORT void RBLFakeXRSetRefreshRates(const float* Rates, uint32_t Count)
{
    // The first rate is what a new session starts with; running sessions keep theirs.
    State().Rates.assign(Rates, Rates + Count);
}

RBL_FAKE_EXPORT uint32_t RBLFakeXRGetRefreshRateRequestCount()
{
    return static_cast<uint32_t>(State().RateRequests.size());
}

RBL_FAKE_EXPORT float RBLFakeXRGetRefreshRateRequest(uint32_t Index)
{
    const auto& R = State().RateRequests;
    // An index past the end gives 0, which can also be a real request, so the count has to be read
    // first.
    return Index < R.size() ? R[Index] : 0.0f;
}

RBL_FAKE_EXPORT uint32_t RBLFakeXRGetDisabledExtensionLookupCount()
{
    return State().DisabledExtensionLookups;
}

RBL_FAKE_EXPORT uint32_t RBLFakeXRGetRefreshRateEnumerateCount()
{
    return State().RateEnumerateCount;
}

RBL_FAKE_EXPORT uint32_t RBLFakeXRGetEnabledExtensionCount()
{
    return static_cast<uint32_t>(State().LastEnabledExtensions.size());
}

RBL_FAKE_EXPORT const char* RBLFakeXRGetEnabledExtension(uint32_t Index)
{
    const auto& E = State().LastEnabledExtensions;
    // The pointer refers to stored text and lasts until the next instance is created or the state
    // is reset.
    return Index < E.size() ? E[Index].c_str() : "";
}

RBL_FAKE_EXPORT void RBLFakeXRSetFailInstance(int bFail)
{
    // Makes later xrCreateInstance calls fail with a runtime failure until it is cleared or the
    // state is reset.
    State().bFailInstance = bFail != 0;
}

RBL_FAKE_EXPORT void RBLFakeXRSetFailSession(int bFail)
{
    State().bFailSession = bFail != 0;
}

RBL_FAKE_EXPORT void RBLFakeXRSetStageSpace(int bOffered)
{
    State().bStageSpace = bOffered != 0;
}

RBL_FAKE_EXPORT int32_t RBLFakeXRGetLastReferenceSpaceType()
{
    // An XrReferenceSpaceType as a number, or -1 when no space other than a view space was created
    // since the reset.
    return State().LastReferenceSpaceType;
}

RBL_FAKE_EXPORT int32_t RBLFakeXRGetLiveInstanceCount()
{
    // Not affected by RBLFakeXRReset, so a test can still find an instance that was left over.
    return State().LiveInstances;
}

RBL_FAKE_EXPORT int32_t RBLFakeXRGetLiveSessionCount()
{
    return State().LiveSessions;
}

RBL_FAKE_EXPORT int32_t RBLFakeXRGetBeginSessionCount()
{
    return State().BeginSessionCount;
}

RBL_FAKE_EXPORT int32_t RBLFakeXRGetEndFrameCount()
{
    // Accepted frames only, with or without layers; refused ones are counted separately.
    return State().EndFrameCount;
}

RBL_FAKE_EXPORT void RBLFakeXRSetHoldSessionOnExit(int bHold)
{
    State().bHoldOnExit = bHold != 0;
}

RBL_FAKE_EXPORT int32_t RBLFakeXRGetDestroyedSessionState()
{
    // An XrSessionState as a number, or -1 when no session was destroyed since the reset.
    return State().DestroyedSessionState;
}

RBL_FAKE_EXPORT void RBLFakeXRRequestSessionExit()
{
    // Plays the runtime asking to quit. Unlike the application's own request it ignores
    // bHoldOnExit, and sessions that are not running are passed over.
    for (FFakeSession* Session : State().Sessions)
    {
        if (Session->bRunning)
        {
            PushSessionState(Session, XR_SESSION_STATE_STOPPING);
        }
    }
}

RBL_FAKE_EXPORT void RBLFakeXRSetHeadPose(const float* Orientation, const float* Position)
{
    // The orientation is given as x, y, z, w, and the position in metres above the floor origin.
    // Both are used as given, so the quaternion has to be a unit one already.
    State().Head = {{Orientation[0], Orientation[1], Orientation[2], Orientation[3]},
                    {Position[0], Position[1], Position[2]}};
}

RBL_FAKE_EXPORT void RBLFakeXRSetEyeSeparation(float Metres)
{
    State().EyeSeparation = Metres;
}

RBL_FAKE_EXPORT void RBLFakeXRSetControllerPose(uint32_t Hand, uint32_t Kind, const float* Orientation,
                                                const float* Position, int bTracked)
{
    // Values outside the two hands and the two kinds are ignored, so they cannot index past the
    // arrays.
    if (Hand > 1 || Kind > 1)
    {
        return;
    }
    State().Controllers[Hand][Kind] = {{Orientation[0], Orientation[1], Orientation[2], Orientation[3]},
                                       {Position[0], Position[1], Position[2]}};
    // The pose is stored even when untracked, but SpaceInFloor does not use it until the flag is
    // set.
    State().ControllerTracked[Hand][Kind] = bTracked != 0;
}

RBL_FAKE_EXPORT void RBLFakeXRSetInput(const char* Path, float Value)
{
    // The path must be the exact one the action was bound with, as ReadAction looks it up by that
    // string. The value stays until it is set again or the state is reset.
    State().Inputs[Path] = Value;
}

RBL_FAKE_EXPORT void RBLFakeXRSetHandJoints(uint32_t Hand, const float* Positions, int bTracked)
{
    if (Hand > 1)
    {
        return;
    }
    for (uint32_t i = 0; i < XR_HAND_JOINT_COUNT_EXT; ++i)
    {
        // The positions lie flat as x, y, z triples: joint 2 reads elements 6, 7 and 8. The array
        // must hold three floats for every joint of the default set.
        State().Joints[Hand][i] = {Positions[3 * i], Positions[3 * i + 1], Positions[3 * i + 2]};
    }
    State().HandTracked[Hand] = bTracked != 0;
}

RBL_FAKE_EXPORT uint32_t RBLFakeXRGetHapticEventCount()
{
    return static_cast<uint32_t>(State().Haptics.size());
}

RBL_FAKE_EXPORT void RBLFakeXRGetHapticEvent(uint32_t Index, uint32_t* OutHand, float* OutAmplitude,
                                             float* OutFrequency, int64_t* OutDuration, int* OutStop)
{
    const auto& H = State().Haptics;
    // The outputs are left untouched when the index is past the end.
    if (Index >= H.size())
    {
        return;
    }
    *OutHand = H[Index].Hand;
    *OutAmplitude = H[Index].Amplitude;
    *OutFrequency = H[Index].Frequency;
    *OutDuration = H[Index].Duration;
    *OutStop = H[Index].bStop;
}

RBL_FAKE_EXPORT void RBLFakeXRRemoveProfileInput(const char* Path)
{
    // Lasts until the state is reset and adds to earlier removals. It matters when bindings are
    // suggested; those already accepted are kept.
    State().RemovedInputs.emplace_back(Path);
}

RBL_FAKE_EXPORT void RBLFakeXRSetRefuseGraphicsBinding(int bRefuse)
{
    State().bRefuseGraphics = bRefuse != 0;
}

RBL_FAKE_EXPORT void RBLFakeXRSetViewFov(uint32_t View, float AngleLeft, float AngleRight, float AngleUp,
                                         float AngleDown)
{
    // Angles are in radians and stored unchecked. CheckLayers requires left below right and down
    // below up when the application submits them.
    if (View < 2)
    {
        State().Fov[View] = {AngleLeft, AngleRight, AngleUp, AngleDown};
    }
}

RBL_FAKE_EXPORT void RBLFakeXRSetRecommendedImageSize(uint32_t Width, uint32_t Height)
{
    State().RecommendedWidth = Width;
    State().RecommendedHeight = Height;
}

RBL_FAKE_EXPORT int32_t RBLFakeXRGetLiveSwapchainCount()
{
    // Taken from the list itself, so destroyed and orphaned swapchains both drop out of it.
    return static_cast<int32_t>(State().Swapchains.size());
}

RBL_FAKE_EXPORT int32_t RBLFakeXRGetOrphanedSwapchainCount()
{
    return State().OrphanedSwapchains;
}

RBL_FAKE_EXPORT int32_t RBLFakeXRGetRejectedFrameCount()
{
    return State().RejectedFrames;
}

RBL_FAKE_EXPORT int32_t RBLFakeXRGetLastFrameError()
{
    // The XrResult of the last refused frame. A later accepted frame does not clear it, so it
    // should be read together with the rejected count.
    return State().LastFrameError;
}

RBL_FAKE_EXPORT int32_t RBLFakeXRGetProjectionFrameCount()
{
    // Accepted frames that carried at least one projection layer.
    return State().ProjectionFrames;
}

RBL_FAKE_EXPORT uint32_t RBLFakeXRGetLastFrameLayerCount()
{
    return State().LastFrameLayers;
}

RBL_FAKE_EXPORT int RBLFakeXRGetLastSubmittedView(uint32_t View, FRBLFakeXRSubmittedView* Out)
{
    const auto& Submitted = State().Submitted;
    // Returns 0 and leaves Out alone when the last accepted frame had no such view. View 0 is the
    // left eye and view 1 the right.
    if (Out == nullptr || View >= Submitted.size())
    {
        return 0;
    }
    *Out = Submitted[View];
    return 1;
}

RBL_FAKE_EXPORT int RBLFakeXRReadSubmittedImage(uint32_t View, uint8_t* OutPixels, uint32_t Capacity)
{
    FRBLFakeXRSubmittedView Submitted{};
    // The texture may have been deleted since the frame was submitted, so its name is checked with
    // GL as well. All of this needs the application's context current on the calling thread.
    if (!RBLFakeXRGetLastSubmittedView(View, &Submitted) || OutPixels == nullptr ||
        glGetString(GL_VERSION) == nullptr || glIsTexture(Submitted.Texture) == GL_FALSE)
    {
        return 0;
    }
    const size_t Row = static_cast<size_t>(Submitted.SwapchainWidth) * 4;
    // Four bytes per pixel for the whole swapchain image, not just the submitted rect: 1024 by
    // 1024 needs 4194304 bytes.
    const size_t Size = Row * Submitted.SwapchainHeight;
    if (Capacity < Size)
    {
        return 0;
    }
    std::vector<uint8_t> BottomUp(Size);
    // The GL state touched below is saved first and restored after the read, so that looking at an
    // image does not disturb the application's rendering.
    GLint Bound = 0;
    GLint PackBuffer = 0;
    GLint Alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &PackBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &Alignment);
    // With a pack buffer bound, GL would take the last argument of glGetTexImage as an offset into
    // that buffer and not as a memory address.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Makes the rows follow each other without padding. With an alignment of 8, a row of three
    // pixels would take 16 bytes instead of 12 and no longer match Row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, Submitted.Texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, BottomUp.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(Bound));
    glPixelStorei(GL_PACK_ALIGNMENT, Alignment);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(PackBuffer));
    // GL images hold their bottom row first.
    for (uint32_t y = 0; y < Submitted.SwapchainHeight; ++y)
    {
        // Copies the rows in reverse, so the caller gets the top row first. With a height of 4,
        // output row 0 comes from row 3 and output row 3 from row 0.
        std::memcpy(OutPixels + y * Row, BottomUp.data() + (Submitted.SwapchainHeight - 1 - y) * Row, Row);
    }
    return 1;
}
