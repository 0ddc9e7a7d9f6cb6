#pragma once

#include <string>

// GLSL 3.30 sources of the renderer's programs.
namespace RBLShaders
{
// Meshes: static, instanced, procedural and skinned (skinning runs on the CPU).
extern const char* const MeshVertex;
// The fragment program is assembled: header, the material's uniform block, its surface
// function (RBLSurface), footer.
extern const char* const MeshFragmentHeader;
extern const char* const MeshFragmentFooter;
// The surface of every material without a shader of its own: colour, opacity, emission, texture.
extern const char* const DefaultSurface;

extern const char* const DepthOnlyFragment;

extern const char* const TextVertex;
extern const char* const TextFragment;

extern const char* const SpriteVertex;
extern const char* const SpriteFragment;

extern const char* const FullscreenVertex;
extern const char* const PostFragment;
extern const char* const SkyVertex;
extern const char* const SkyFragment;

extern const char* const CanvasVertex;
extern const char* const CanvasFragment;
} // namespace RBLShaders
