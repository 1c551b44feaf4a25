// The OpenGL ES 2 functions the GL ES canvas calls, looked up through SDL in the current context
// (the process links no GL library of its own: SDL loads the driver it made the context with).
#pragma once

// Keeps one list of GL functions and derives everything else from it: the macro below is expanded
// once to declare the pointers as members of GlesFunctions and once, in load(), to look each of
// them up. The table stays null until load() has run with a context current, and the canvas and
// the renderer then make their GL calls through it. This first switch makes SDL's header use the
// GL ES declarations bundled with SDL instead of the system's headers; like the next one, it works
// only if defined before the include.
#define SDL_USE_BUILTIN_OPENGL_DEFINITIONS 1
// Turns off the ordinary function prototypes and leaves the types, constants and PFN pointer
// types. Without prototypes, a direct call to a GL function fails to compile rather than at link
// time.
#define GL_GLES_PROTOTYPES 0
#include <SDL_opengles2.h>

// Each entry pairs a pointer type with a function's exact GL name, which serves both as the
// member's name and as the string looked up. X(PFNGLCLEARPROC, glClear) becomes a member glClear
// of that type, and in load() a lookup of "glClear" cast to it. The cast accepts any pointer type,
// so a mismatched pair still compiles and goes wrong only when called. Every entry is required:
// one that the driver lacks makes load() fail, and with it the renderer's creation.
#define VQ_GLES_FUNCTIONS(X)                                                                           \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                         \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                           \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                               \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                               \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                             \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                                                 \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                               \
    X(PFNGLCLEARPROC, glClear)                                                                         \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                               \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                         \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                         \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                           \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                         \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                         \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                           \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                                       \
    X(PFNGLDISABLEPROC, glDisable)                                                                     \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements)                                                           \
    X(PFNGLENABLEPROC, glEnable)                                                                       \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                     \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                               \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                             \
    X(PFNGLGETERRORPROC, glGetError)                                                                   \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                                 \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                           \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                                   \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                             \
    X(PFNGLGETSTRINGPROC, glGetString)                                                                 \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                               \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                             \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                             \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                               \
    X(PFNGLSCISSORPROC, glScissor)                                                                     \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                           \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                               \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                         \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                                 \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                                                 \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                               \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                             \
    X(PFNGLVIEWPORTPROC, glViewport)

namespace vq::detail {

// The addresses are those found in the context current at load(). After a device reset the
// renderer loads the same object again, and since the canvas holds a reference to it and not a
// copy, the canvas sees the new addresses too.
struct GlesFunctions {
// Null initialisers leave nothing callable before load(). After a first load() that failed, the
// missing function and those listed after it are still null.
#define VQ_GLES_MEMBER(type, name) type name = nullptr;
    VQ_GLES_FUNCTIONS(VQ_GLES_MEMBER)
#undef VQ_GLES_MEMBER
    // Looks every function up in the current context; false (logged, naming it) if one is missing.
    bool load();
};

}  // namespace vq::detail
