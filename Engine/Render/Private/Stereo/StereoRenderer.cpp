/*
 * Draws the game view once per headset eye and hands the pictures to OpenXR as a projection layer.
 * Install hooks one static renderer into FXRModule and restarts the system; the binding step then
 * records the instance and system, session creation makes a swapchain per view, and each frame
 * renders, copies and releases one image per eye. The world and frame time come in through
 * SetFrameWorld, and without a live world no layer is added. Structures whose addresses leave a
 * method are kept as members so they outlive the call.
 */
#include "Stereo/StereoRenderer.h"

#include "GL/GLApi.h"
#include "GpuResources.h"
#include "RenderDevice.h"
#include "RenderFrame.h"
#include "Scene/SceneRenderer.h"

#include "World/WeakObjectPtr.h"
#include "World/World.h"
#include "XR/XRModule.h"
#include "XR/XRStereoRenderer.h"

#include "Core/Quat.h"
#include "Core/Rotator.h"

#include <GL/glx.h>
#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_PLATFORM_XLIB
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Value-initialisation zeroes the whole structure, including its next pointer, and the type tag
// tells the runtime which structure it was given. OpenXR expects both on input and on structures
// it fills in.
template <typename T> T MakeXr(XrStructureType Type)
{
    T Value{};
    Value.type = Type;
    return Value;
}

// It has no destructor, so whoever drops one must destroy Handle first. Copies share the same
// handle.
struct FEyeSwapchain
{
    XrSwapchain Handle = XR_NULL_HANDLE;
    int32_t Width = 0;
    int32_t Height = 0;
    // GL texture names owned by the runtime, indexed by the number an acquire returns. They live
    // as long as the swapchain and are not deleted here.
    std::vector<XrSwapchainImageOpenGLKHR> Images;
};

// The instance and system are stored by GetGraphicsBinding and used by OnSessionCreated, so the
// binding has to be asked for before the session is reported. The eye swapchains then last until
// OnSessionDestroyed.
class FGLStereoRenderer final : public IXRStereoRenderer
{
public:
    void GetRequiredExtensions(std::vector<std::string>& OutExtensions) override
    {
        // The GL requirements query and the Xlib binding structure belong to this extension, so it
        // must be enabled when the instance is created.
        OutExtensions.push_back(XR_KHR_OPENGL_ENABLE_EXTENSION_NAME);
    }

    // Returns the address of the Binding member, or null when there is no windowed device, the
    // runtime's GL query fails or the GLX objects cannot be found. The caller does not own the
    // result, and a later call overwrites it.
    const void* GetGraphicsBinding(XrInstance InInstance, uint64_t InSystemId) override
    {
        Instance = InInstance;
        SystemId = InSystemId;
        FRenderDevice* Device = FRenderDevice::Get();
        if (!Device || !Device->IsWindowed())
        {
            return nullptr;
        }
        // The glXGetCurrent calls below report what is current on the calling thread, so the
        // device's context has to be current before them.
        Device->GetContext().MakeCurrent();
        // The runtime asks for its GL requirements before the session.
        PFN_xrGetOpenGLGraphicsRequirementsKHR GetRequirements = nullptr;
        // Extension functions are not exported by the loader, so this one is looked up by name for
        // the instance.
        if (XR_FAILED(xrGetInstanceProcAddr(Instance, "xrGetOpenGLGraphicsRequirementsKHR",
                                            reinterpret_cast<PFN_xrVoidFunction*>(&GetRequirements))) ||
            !GetRequirements)
        {
            return nullptr;
        }
        XrGraphicsRequirementsOpenGLKHR Requirements =
            MakeXr<XrGraphicsRequirementsOpenGLKHR>(XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR);
        // OpenXR demands this query before a session is created with a GL binding; skipping it
        // makes session creation fail.
        if (XR_FAILED(GetRequirements(Instance, static_cast<XrSystemId>(SystemId), &Requirements)))
        {
            return nullptr;
        }
        Display* XDisplay = glXGetCurrentDisplay();
        GLXContext Context = glXGetCurrentContext();
        GLXDrawable Drawable = glXGetCurrentDrawable();
        if (!XDisplay || !Context)
        {
            return nullptr;
        }
        int ConfigId = 0;
        // A context reveals only the number of its framebuffer configuration, while the binding
        // wants the GLXFBConfig handle. Choosing with that number as the sole criterion finds the
        // matching handle.
        glXQueryContext(XDisplay, Context, GLX_FBCONFIG_ID, &ConfigId);
        const int Attributes[] = {GLX_FBCONFIG_ID, ConfigId, None};
        int Count = 0;
        GLXFBConfig* Configs = glXChooseFBConfig(XDisplay, DefaultScreen(XDisplay), Attributes, &Count);
        if (!Configs || Count < 1)
        {
            // The list is allocated by GLX and must be freed even when it holds no entries.
            if (Configs)
            {
                XFree(Configs);
            }
            return nullptr;
        }
        Binding = MakeXr<XrGraphicsBindingOpenGLXlibKHR>(XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR);
        Binding.xDisplay = XDisplay;
        // The handle is copied out, so it stays usable after XFree releases the list around it.
        Binding.glxFBConfig = Configs[0];
        XVisualInfo* Visual = glXGetVisualFromFBConfig(XDisplay, Configs[0]);
        // A configuration without an X visual, such as one for offscreen use, yields null here and
        // leaves the id at 0.
        Binding.visualid = Visual ? static_cast<uint32_t>(Visual->visualid) : 0;
        if (Visual)
        {
            XFree(Visual);
        }
        XFree(Configs);
        Binding.glxDrawable = Drawable;
        Binding.glxContext = Context;
        return &Binding;
    }

    // Makes one swapchain per view, in view order, so that Eyes[i] belongs to view i. Either all
    // of them are made or Eyes ends up empty, in which case RenderFrame adds no layer.
    void OnSessionCreated(XrSession InSession) override
    {
        Session = InSession;
        uint32_t ViewCount = 0;
        const XrViewConfigurationType Type = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
        // The usual OpenXR pair of calls: capacity 0 asks only for the count, and the second call
        // fills an array of that size.
        if (XR_FAILED(xrEnumerateViewConfigurationViews(Instance, static_cast<XrSystemId>(SystemId), Type, 0,
                                                        &ViewCount, nullptr)) ||
            ViewCount == 0)
        {
            return;
        }
        // Each element needs its type tag before the runtime will write to it, hence the filled
        // vector.
        std::vector<XrViewConfigurationView> Configs(ViewCount,
                                                     MakeXr<XrViewConfigurationView>(XR_TYPE_VIEW_CONFIGURATION_VIEW));
        if (XR_FAILED(xrEnumerateViewConfigurationViews(Instance, static_cast<XrSystemId>(SystemId), Type, ViewCount,
                                                        &ViewCount, Configs.data())))
        {
            return;
        }
        const int64_t Format = ChooseFormat();
        for (const XrViewConfigurationView& Config : Configs)
        {
            FEyeSwapchain Eye;
            // Keeps the size within 16 to 8192: a recommended width of 0 becomes 16 and one of
            // 10000 becomes 8192.
            Eye.Width = static_cast<int32_t>(std::clamp<uint32_t>(Config.recommendedImageRectWidth, 16, 8192));
            Eye.Height = static_cast<int32_t>(std::clamp<uint32_t>(Config.recommendedImageRectHeight, 16, 8192));
            XrSwapchainCreateInfo Info = MakeXr<XrSwapchainCreateInfo>(XR_TYPE_SWAPCHAIN_CREATE_INFO);
            // The eye picture is drawn elsewhere and blitted in, so the image serves as a
            // framebuffer's colour attachment and as the destination of a copy.
            Info.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT;
            Info.format = Format;
            Info.sampleCount = 1;
            Info.width = static_cast<uint32_t>(Eye.Width);
            Info.height = static_cast<uint32_t>(Eye.Height);
            Info.faceCount = 1;
            Info.arraySize = 1;
            Info.mipCount = 1;
            if (XR_FAILED(xrCreateSwapchain(Session, &Info, &Eye.Handle)))
            {
                // Frees the swapchains of the eyes made before this one, so a half-built set is
                // not kept.
                OnSessionDestroyed();
                return;
            }
            uint32_t ImageCount = 0;
            xrEnumerateSwapchainImages(Eye.Handle, 0, &ImageCount, nullptr);
            Eye.Images.assign(ImageCount, MakeXr<XrSwapchainImageOpenGLKHR>(XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR));
            if (ImageCount == 0 ||
                XR_FAILED(xrEnumerateSwapchainImages(Eye.Handle, ImageCount, &ImageCount,
                                                     reinterpret_cast<XrSwapchainImageBaseHeader*>(Eye.Images.data()))))
            {
                // This eye is not in Eyes yet, so the cleanup below would not reach its swapchain;
                // it is destroyed by hand first.
                xrDestroySwapchain(Eye.Handle);
                OnSessionDestroyed();
                return;
            }
            Eyes.push_back(std::move(Eye));
        }
    }

    // For each eye: acquire and wait for an image, render into EyeTarget, blit into the image,
    // release it, then describe it for the compositor. Any failure ends the loop and the frame
    // goes out without this layer. OutLayers receives a pointer to a member, so its target changes
    // with the next call.
    void RenderFrame(int64_t, const void* Space, const void* InViews, uint32_t ViewCount,
                     std::vector<const void*>& OutLayers) override
    {
        FRenderDevice* Device = FRenderDevice::Get();
        UWorld* World = static_cast<UWorld*>(FrameWorld.Get());
        IXRTrackingSystem* System = FXRModule::Get();
        if (!Device || !World || !System || Eyes.empty() || ViewCount == 0)
        {
            return;
        }
        Device->GetContext().MakeCurrent();
        const auto* Views = static_cast<const XrView*>(InViews);
        // Bounds both arrays indexed in the loop: three views with two swapchains draw two eyes.
        const uint32_t Count = std::min<uint32_t>(ViewCount, static_cast<uint32_t>(Eyes.size()));

        // The player's view; each eye sits at its offset from the head in that view.
        FSceneRenderRequest Base;
        Base.World = World;
        // Computed once ahead of the loop, so both eyes share one camera position and the same
        // post settings and differ only by their own offset and lens.
        FRenderFrame::ComputeMainView(*World, FrameDeltaSeconds, Base.View, Base.Post);
        const FQuat BaseRotation = Base.View.Rotation.Quaternion();

        // Sized in full before the loop because Layer.views later points into this storage;
        // growing it after that could move it.
        ProjectionViews.assign(Count,
                               MakeXr<XrCompositionLayerProjectionView>(XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW));
        uint32_t Drawn = 0;
        for (uint32_t i = 0; i < Count; ++i)
        {
            FEyeSwapchain& Eye = Eyes[i];
            uint32_t Index = 0;
            XrSwapchainImageAcquireInfo Acquire =
                MakeXr<XrSwapchainImageAcquireInfo>(XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO);
            if (XR_FAILED(xrAcquireSwapchainImage(Eye.Handle, &Acquire, &Index)) || Index >= Eye.Images.size())
            {
                break;
            }
            // Acquiring only names the image. The compositor may still be reading it, so nothing
            // may be drawn into it until this wait succeeds.
            XrSwapchainImageWaitInfo Wait = MakeXr<XrSwapchainImageWaitInfo>(XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO);
            Wait.timeout = XR_INFINITE_DURATION;
            if (XR_FAILED(xrWaitSwapchainImage(Eye.Handle, &Wait)))
            {
                XrSwapchainImageReleaseInfo Release =
                    MakeXr<XrSwapchainImageReleaseInfo>(XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO);
                xrReleaseSwapchainImage(Eye.Handle, &Release);
                break;
            }

            // A fresh copy for each eye, so the pose and lens of one do not carry over into the
            // next.
            FSceneRenderRequest Request = Base;
            FQuat EyeRotation;
            FVector EyePosition;
            // The eye's offset is given in the axes of the view, so it is turned by the view's
            // rotation before being added to the world location. Without a pose the eye keeps the
            // plain main view.
            if (System->GetRelativeEyePose(static_cast<int32_t>(i), EyeRotation, EyePosition))
            {
                Request.View.Location = Base.View.Location + BaseRotation.RotateVector(EyePosition);
                Request.View.Rotation = FRotator(BaseRotation * EyeRotation);
            }
            // The eye's own lens, off-centre as the runtime gives it.
            const XrFovf& Fov = Views[i].fov;
            FOffCenterProjection Lens;
            // The angles are signed radians, with left and down normally negative: left -45 and
            // right 40 degrees give tangents -1 and about 0.839, a frustum that leans to the left.
            Lens.TanLeft = std::tan(Fov.angleLeft);
            Lens.TanRight = std::tan(Fov.angleRight);
            Lens.TanUp = std::tan(Fov.angleUp);
            Lens.TanDown = std::tan(Fov.angleDown);
            // An empty or inverted lens is passed over, for instance one whose angles are all
            // zero, because its projection would divide by zero. The request then keeps the main
            // view's field of view.
            if (Lens.TanRight > Lens.TanLeft && Lens.TanUp > Lens.TanDown)
            {
                Request.OffCenter = Lens;
                // The full horizontal angle in degrees: left -0.9 and right 0.8 radians make 1.7
                // radians, about 97.4 degrees.
                Request.View.FOV =
                    static_cast<float>((Fov.angleRight - Fov.angleLeft) * 180.0 / 3.14159265358979323846);
            }
            Request.View.AspectRatio = static_cast<float>(Eye.Width) / static_cast<float>(Eye.Height);

            // Rendering is tried only if the target could be made. Both eyes use this one target,
            // which works because each picture is copied out before the next eye starts.
            bool bDrawn = EyeTarget.Create(Eye.Width, Eye.Height, EGpuTextureFormat::SRGBA8, false) &&
                          FSceneRenderer::Get().Render(Request, EyeTarget);
            if (bDrawn)
            {
                if (!CopyFramebuffer.IsValid())
                {
                    // Made on first use, when the context is known to be current, and kept for
                    // later frames.
                    CopyFramebuffer = FGLFramebuffer(GLGenFramebuffer());
                }
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, CopyFramebuffer.Get());
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                       Eye.Images[Index].image, 0);
                glBindFramebuffer(GL_READ_FRAMEBUFFER, EyeTarget.GetFramebuffer());
                // The view target holds its top row first; the swapchain image is bottom-up.
                glBlitFramebuffer(0, 0, Eye.Width, Eye.Height, 0, Eye.Height, Eye.Width, 0, GL_COLOR_BUFFER_BIT,
                                  GL_NEAREST);
                // Detaches the image before its release, so the framebuffer no longer refers to a
                // texture the runtime takes back.
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
            }
            XrSwapchainImageReleaseInfo Release =
                MakeXr<XrSwapchainImageReleaseInfo>(XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO);
            // Done after a failed draw too, otherwise the image would remain held and later
            // acquires would run out of images. It also has to follow the blit, since a released
            // image may no longer be written.
            xrReleaseSwapchainImage(Eye.Handle, &Release);
            if (!bDrawn)
            {
                break;
            }

            XrCompositionLayerProjectionView& View = ProjectionViews[i];
            // The pose and angles go back just as the runtime gave them, not as the game camera.
            // The compositor uses them to correct for head movement since, so they must match the
            // lens the picture was drawn with.
            View.pose = Views[i].pose;
            View.fov = Views[i].fov;
            View.subImage.swapchain = Eye.Handle;
            View.subImage.imageRect.offset = {0, 0};
            View.subImage.imageRect.extent = {Eye.Width, Eye.Height};
            View.subImage.imageArrayIndex = 0;
            ++Drawn;
        }
        // The layer goes out only with every eye drawn.
        if (Drawn != Count)
        {
            return;
        }
        Layer = MakeXr<XrCompositionLayerProjection>(XR_TYPE_COMPOSITION_LAYER_PROJECTION);
        // The interface passes the space as an untyped pointer to stay free of OpenXR types, so
        // the handle is cast back here.
        Layer.space = static_cast<XrSpace>(const_cast<void*>(Space));
        Layer.viewCount = Count;
        Layer.views = ProjectionViews.data();
        OutLayers.push_back(&Layer);
    }

    // Also serves as the cleanup for a failed OnSessionCreated. Running it twice does no harm,
    // since Eyes is empty the second time.
    void OnSessionDestroyed() override
    {
        for (FEyeSwapchain& Eye : Eyes)
        {
            if (Eye.Handle != XR_NULL_HANDLE)
            {
                xrDestroySwapchain(Eye.Handle);
            }
        }
        Eyes.clear();
        Session = XR_NULL_HANDLE;
        // GL objects can be given up only with their context current, so without a device the
        // target and framebuffer are left as they are.
        if (FRenderDevice::Get())
        {
            FRenderDevice::Get()->GetContext().MakeCurrent();
            EyeTarget = FGpuRenderTarget();
            CopyFramebuffer = FGLFramebuffer();
        }
    }

    // Held weakly so that a world destroyed between frames reads as null, and RenderFrame then
    // returns early.
    FWeakObjectPtr FrameWorld;
    float FrameDeltaSeconds = 0.f;

private:
    // An sRGB colour format the runtime offers (the eye picture is sRGB), else its first.
    int64_t ChooseFormat() const
    {
        // Needs a valid Session, so it can run only once OnSessionCreated has stored it.
        uint32_t Count = 0;
        xrEnumerateSwapchainFormats(Session, 0, &Count, nullptr);
        std::vector<int64_t> Formats(Count);
        if (Count == 0 || XR_FAILED(xrEnumerateSwapchainFormats(Session, Count, &Count, Formats.data())))
        {
            // With no list to choose from, the common sRGB format is tried anyway and swapchain
            // creation decides whether it is accepted.
            return GL_SRGB8_ALPHA8;
        }
        for (int64_t Format : Formats)
        {
            if (Format == GL_SRGB8_ALPHA8)
            {
                return Format;
            }
        }
        // OpenXR lists formats in the runtime's order of preference, so the first is its
        // favourite.
        return Formats[0];
    }

    XrInstance Instance = XR_NULL_HANDLE;
    uint64_t SystemId = 0;
    XrSession Session = XR_NULL_HANDLE;
    // A member because GetGraphicsBinding returns its address, which must still be valid when the
    // session is created.
    XrGraphicsBindingOpenGLXlibKHR Binding =
        MakeXr<XrGraphicsBindingOpenGLXlibKHR>(XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR);
    std::vector<FEyeSwapchain> Eyes;
    FGpuRenderTarget EyeTarget;
    FGLFramebuffer CopyFramebuffer;
    std::vector<XrCompositionLayerProjectionView> ProjectionViews;
    XrCompositionLayerProjection Layer = MakeXr<XrCompositionLayerProjection>(XR_TYPE_COMPOSITION_LAYER_PROJECTION);
};

// Built on first use and kept for the life of the program. Its address also identifies it: Install
// and Uninstall compare it with the hooked renderer to tell whether it is in place.
FGLStereoRenderer& Stereo()
{
    static FGLStereoRenderer Renderer;
    return Renderer;
}
} // namespace

void FStereoRendering::Install()
{
    FRenderDevice* Device = FRenderDevice::Get();
    if (!Device || !Device->IsWindowed() || FXRModule::GetStereoRenderer() == &Stereo())
    {
        return;
    }
    // The OpenXR session is made again with the GL binding (an installed system such as the
    // simulated device is left alone); should the runtime refuse it, play is flat-screen.
    FXRModule::SetStereoRenderer(&Stereo());
    // The renderer has to be hooked in before this restart so the new session can ask it for
    // extensions and a binding. On failure the hook is taken out again, which also lets a later
    // Install try once more.
    if (!FXRModule::RestartSystem())
    {
        FXRModule::SetStereoRenderer(nullptr);
    }
}

void FStereoRendering::Uninstall()
{
    if (FXRModule::GetStereoRenderer() != &Stereo())
    {
        return;
    }
    // The session (and its swapchains) ends while the GL context still exists; the headset
    // layer's frame hooks stay until it shuts down.
    FXRModule::SetSystem(nullptr);
    // Comes after the system is dropped: while the session ends, the renderer must still be hooked
    // in so its OnSessionDestroyed can be reached.
    FXRModule::SetStereoRenderer(nullptr);
    Stereo().FrameWorld = FWeakObjectPtr();
}

// Has to run before the eyes of a frame are drawn, as RenderFrame reads both values. A null world
// makes it draw nothing.
void FStereoRendering::SetFrameWorld(UWorld* World, float DeltaSeconds)
{
    Stereo().FrameWorld = FWeakObjectPtr(World);
    Stereo().FrameDeltaSeconds = DeltaSeconds;
}
