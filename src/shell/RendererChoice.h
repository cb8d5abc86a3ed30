#pragma once

#include <QString>

// Which scene graph the terminal draws with. Qt's default draws through
// OpenGL; on a machine without a GPU that OpenGL is Mesa's software
// rasteriser (llvmpipe, softpipe), which holds about 120 MB more than Qt's
// own software scene graph (its code generator and thread pool) for no
// faster drawing, so there the software scene graph is chosen.
namespace RendererChoice {
// An OpenGL renderer string of a rasteriser that runs on the CPU.
bool isCpuRasteriser(const QString& glRenderer);
// The OpenGL renderer of this display, empty when there is none. Asked in a
// child process (the program run with --gl-renderer-probe): a driver once
// loaded stays loaded, and llvmpipe's alone holds some 55 MB.
QString probeRenderer();
// What the program run with --gl-renderer-probe does: prints probeRenderer().
int probeMain(int argc, char** argv);
// Decides before the first window, asking `program` with
// --gl-renderer-probe: nothing when QT_QUICK_BACKEND or QSG_RHI_BACKEND chose
// already, or on a platform without windows of its own (offscreen, minimal).
// Gives the renderer found, for the log.
QString chooseForThisMachine(const QString& program);
}
