#pragma once
#include <optional>
#include <string>

namespace tamberlyne::app {

// The renderer this program asks GTK to draw its windows with: none (GTK's own choice) or "cairo".
//
// GTK draws with OpenGL whenever it can, also when OpenGL is Mesa's software rasteriser on a machine without a GPU.
// There every frame is a whole-window redraw on the processor (tens of milliseconds for a browser window, and a
// loading tab's spinner asks for frames all the time) and the GL buffers and atlases hold tens of MiB; GTK's cairo
// renderer redraws only what changed. So without a GPU, or with software GL forced, the program asks for cairo.
// A renderer the user chose (GSK_RENDERER) always wins.
std::optional<std::string> preferredRenderer(const char* userRenderer, const char* alwaysSoftwareGL, bool hasGpuDevice);

// GDK's debug flags (GDK_DEBUG) with its OpenGL support turned off, the flags already set kept.
//
// Drawing with cairo, GTK still opens OpenGL when it connects to the display, to never draw with it: without a GPU
// that loads Mesa's software rasteriser and LLVM, half the work an empty window does before its first frame. WebKit,
// finding no OpenGL in GTK, then composites its pages on the processor too; through the software rasteriser its
// compositing cost each web process some 30 MiB more.
std::string withGlDisabled(const char* gdkDebug);

// Whether the machine has a GPU device node (a DRI card or render node, or NVIDIA's own).
bool hasGpuDevice();

// Sets GSK_RENDERER for this process when it prefers a renderer (from GSK_RENDERER, LIBGL_ALWAYS_SOFTWARE and the
// devices), and then turns GDK's OpenGL off (GDK_DEBUG). Call before GTK starts; GTK reads the variables once.
void applyPreferredRenderer();

}  // namespace tamberlyne::app
