#pragma once

// OpenGL 3.3 core entry points. Mesa's libOpenGL (glvnd) exports every core function, so the
// prototypes are used directly; the same calls dispatch to the EGL or the GLX context current.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
