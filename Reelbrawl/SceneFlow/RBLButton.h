#pragma once

#include "SceneFlow/RBLSignStyle.h"

#include "World/Actor.h"

#include "Core/Color.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

class UMaterialInstanceDynamic;
class UStaticMeshComponent;
class UTextRenderComponent;
class UTexture2D;

// The one world-space sign of the game: every menu entry, card, label, panel, key, cutting-room
// control, timeline bar and menu backdrop. An invisible 2 cm plate (the root, scaled to the sign's
// size) catches pointer rays and shots on the visibility channel; a face plane in front shows the
// plate look drawn by the plate material; up to three lines of 3D text, a picture and ornament
// meshes complete it. The front is the actor's +X side, the width runs along Y and the height
// along Z; "right" is the viewer's right (the actor's -Y). Every component but the plate keeps its
// own scale, so offsets in cm are converted into the plate's scaled space when they are set.
//
// A press does nothing by itself: the game mode picks a button with the hit tests, calls Press for
// the animation and handles the id in its next Tick. Callers spawn a sign facing the viewer and then
// call Setup. The tick runs only while a hover or press animation plays (always for a Reel), by the
// application's real frame time, so signs animate the same at every game time scale.
class ARBLButton : public AActor
{
public:
    using Super = AActor;

    ARBLButton();

    void Tick(float DeltaSeconds) override;

    // Stores the size (cm), id and flags, scales the plate, gives the face, picture and texts their
    // materials on the first call, then lays the sign out.
    void Setup(int32_t InId, const std::string& InLabel, float InWidth, float InHeight, float InTextSize,
               bool bInEnabled);
    // Nothing for the same label on a built sign; otherwise stores it (and lays out when built).
    void SetLabel(const std::string& InLabel);
    void SetStyle(ERBLSignStyle InStyle);
    // Icon cell of the plate material; -2 the id's icon, -1 none.
    void SetIcon(int32_t InIcon);
    // Playhead fill of a Track sign, clamped to 0..1.
    void SetFill(float InFill);
    // 0..1, or negative for none (stored as -1); changes below 0.0001 are ignored.
    void SetProgress(float InProgress);
    void SetHovered(bool bInHovered);
    // Starts the 0.16 s press glow; the caller records the id.
    void Press();
    // Hides every primitive of the sign from scene captures (ornaments made later too).
    void SetHiddenFromCameras(bool bHidden);

    // The pointer ray test: true with OutDistance (in Direction's units) when the ray crosses the
    // plate's centre plane in front of Origin within 1.5 cm of the plate; never for a disabled sign.
    bool HitTestRay(const FVector& Origin, const FVector& Direction, float& OutDistance) const;
    // The fingertip test: inside a box 14 cm deep through the plate with exactly its outline.
    bool ContainsPoint(const FVector& Point) const;

    // Writes the "State" parameter and the main text colour.
    void UpdateVisualState();
    // The ornament mesh component of the index (made with the ones before it on first use), showing
    // the mesh of the path; the mesh is left unchanged when it cannot be loaded.
    UStaticMeshComponent* GetOrnament(int32_t Index, const std::string& MeshPath);

    // Lays the sign out from its label, size, id and style.
    void Rebuild();
    // The layouts of the Haze, Reel, Frame and Backdrop styles.
    void UpdatePicture();

    // Writes the plate parameters of a style ("Size" to "Glow"); nothing for a null instance.
    static void ApplyPlateStyle(UMaterialInstanceDynamic* Plate, ERBLSignStyle InStyle, float InWidth, float InHeight);
    // The four timeline lanes of a Track sign (512 cells each, one per 1/512 of the take) and the
    // take length in seconds. Nothing unless every array has exactly 512 entries.
    void SetTimelineLanes(const std::vector<FColor>& Lane0, const std::vector<FColor>& Lane1,
                          const std::vector<FColor>& Lane2, const std::vector<uint8_t>& Lane3, float Seconds);

    // ---- components ----
    UStaticMeshComponent* Plate = nullptr;
    UStaticMeshComponent* Face = nullptr;
    UStaticMeshComponent* Picture = nullptr;
    UTextRenderComponent* Text = nullptr;
    UTextRenderComponent* SubText = nullptr;
    UTextRenderComponent* ValueText = nullptr;
    std::vector<UStaticMeshComponent*> Ornaments;
    UMaterialInstanceDynamic* PlateMID = nullptr;
    UMaterialInstanceDynamic* PictureMID = nullptr;
    UMaterialInstanceDynamic* TimelineMID = nullptr;
    UTexture2D* LaneTexture = nullptr;

    // ---- state ----
    int32_t Id = 0;
    bool bEnabled = true;
    std::string Label;
    ERBLSignStyle Style = ERBLSignStyle::Auto;
    ERBLSignStyle ResolvedStyle = ERBLSignStyle::Button;
    int32_t Icon = -2;
    float Width = 60.f;    // cm; negative reverses a Reel's spin, the plate uses the magnitude
    float Height = 14.f;   // cm
    float TextSize = 5.f;  // cm
    float PressTime = 0.f; // s of press glow left
    float HoverBlend = 0.f;
    float Fill = -1.f;
    float Progress = -1.f;
    float Toggle = -1.f;
    float ReelAngle = 0.f; // degrees
    FColor LastTextColor = FColor(255, 255, 255, 255);
    FColor OverrideTextColor = FColor(255, 255, 255, 255);
    bool bTextColorWritten = false;
    bool bTextColorOverridden = false;
    bool bHovered = false;
    bool bBuilt = false;
    bool bHiddenFromCameras = false;
    // The last layout was a Card in card form (its title takes the accent colour).
    bool bCardForm = false;

private:
    // Offsets in cm as seen from the front, converted into the plate's scaled space.
    FVector PlateOffset(float Right, float Up, float Depth) const;
    void PlaceText(UTextRenderComponent* Component, float Right, float Up, float Depth) const;
    void ShowFace(float Inset, bool bTimeline);
    void HideOrnaments();
    void LayoutGeneral();
    void LayoutCard(const std::string& Title, const std::string& Body, const std::string& Footer, int32_t BodyLines);
    void LayoutAward();
    void LayoutTrack();
    void SetIconParameter(float X, float Y, float Size, float Cell);
};

// The rotation that turns the engine's plane to face the sign's front with its own X axis to the
// viewer's right and its Y axis down (the face, the picture and the laurels).
FRotator RBLSignPlaneRotation();

// True when the actor has at least one primitive component and every one is hidden from scene
// captures.
bool RBLIsHiddenFromCameras(const AActor* Actor);

// Gives any plane mesh (the pawn's HUD panels) the sign plate look of a style at a size in cm:
// the plane is scaled to cover the plate and its inset, and its dynamic plate instance is kept
// or made. Nothing for a null mesh.
void RBLApplySignPlate(UStaticMeshComponent* Mesh, ERBLSignStyle Style, float Width, float Height);

// Colors a sign's text or its second line; the sign keeps that color as its own except while
// hovered. Nothing for a null sign.
void RBLSetSignTextColor(ARBLButton* Button, const FColor& Color);
void RBLSetSignSubTextColor(ARBLButton* Button, const FColor& Color);
