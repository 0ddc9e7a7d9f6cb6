#pragma once

#include "GL/GLApi.h"

#include <vector>

class FGpuMesh;
struct FResolvedMaterial;
struct FSpriteVertex;

// One thing the scene renderer draws: a mesh range (instanced or not) with its material, text
// glyphs, or a list of sprites. Matrices are column-major for GL.
struct FDraw
{
    enum EKind : uint8_t
    {
        Mesh,
        Text,
        Sprites,
    };
    EKind Kind = Mesh;
    const FGpuMesh* GpuMesh = nullptr;
    int FirstIndex = 0;
    int IndexCount = -1;
    GLuint InstanceBuffer = 0;
    int InstanceCount = 0;
    float Model[16];
    float Normal[9];
    const FResolvedMaterial* Material = nullptr;
    float CustomData[36];
    int SortPriority = 0;
    double Distance = 0.0; // cm from the eye, for sorting
    int Order = 0;         // collection order within its list, the last tie-breaker
    bool bCastShadow = false;
    // False for a primitive outside the view kept only for the key light's shadow map.
    bool bInView = true;
    // False for a caster wholly outside the key light's shadow map.
    bool bInShadow = true;
    const std::vector<float>* TextVertices = nullptr;
    GLuint Atlas = 0;
    float Color[4] = {1.f, 1.f, 1.f, 1.f};
    const std::vector<FSpriteVertex>* SpriteList = nullptr;
    bool bAdditive = false;
};
