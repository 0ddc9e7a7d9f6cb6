#pragma once

#include <string>

#include "Core/Color.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

class AActor;
class ARBLButton;
class UFont;
class UTextRenderComponent;
class UWorld;

// The face of all 3D text of the game: the readable and heading fonts, the material that scene
// texts outside the signs share, fitting a text into a width, the palette of cameras and timeline
// lanes, and the backdrop behind every menu page. Fonts and the text material are loaded by object
// path on first use and held weakly, so they load again once the previous object is gone.

// Sets the readable font when the component has another one; nothing for null.
void RBLApplyReadableFont(UTextRenderComponent* Component);
// The heading font; null when it cannot be loaded.
UFont* RBLGetHeadingFont();

// Gives every text of the actor the scene text material, except texts tagged "RBLSolidText" and
// every text of a sign; nothing for null or when the material cannot be loaded.
void RBLApplyUITextMaterial(AActor* Actor);
// The same for every live actor of the world and, from now on, every actor spawned into it.
// Nothing for null or with the switch -RBLPlainText.
void RBLApplyUITextMaterialToWorld(UWorld* World);

// Sets the world size to Size (cm) at horizontal scale 1, then narrows a text wider than MaxWidth
// (cm) down to 72 % of its letter width and shrinks it beyond that, so that it is exactly MaxWidth
// wide. A text that fits, or a width or limit of 1 cm or less, stays at scale 1 and size Size.
void RBLFitTextToWidth(UTextRenderComponent* Component, float Size, float MaxWidth);

// Shows Text in a box MaxWidth x MaxHeight (cm): each line broken at spaces so that no line is wider
// than the box (a single word wider than the box is narrowed as RBLFitTextToWidth narrows), and the
// size lowered from Size, in steps of 5 % down to half of it, until the lines are no taller than the
// box. Nothing for null.
void RBLFitTextToBox(UTextRenderComponent* Component, const std::string& Text, float Size, float MaxWidth,
                     float MaxHeight);

// Entry |Index| mod 10 of the ten-colour palette.
FColor RBLPaletteColor(int32_t Index);
// Each channel clamped to 0..1, times 255, plus 0.5, truncated; no sRGB conversion.
FColor RBLQuantizeColor(const FLinearColor& Color);

// The backdrop of a menu page for a viewer: a dark panel, the corner frame, the stage haze and,
// with bReels, two film reels, as disabled ARBLButton signs turned to face Viewer. Top is the
// height of the first menu row above Center (cm), Rows the number of 19 cm rows, Right the menu's
// horizontal direction. The caller owns the signs; empty without a world.
std::vector<ARBLButton*> RBLSpawnMenuBackdrop(UWorld* World, const FVector& Viewer, const FVector& Center,
                                              const FVector& Right, float Top, float Rows, bool bReels);
