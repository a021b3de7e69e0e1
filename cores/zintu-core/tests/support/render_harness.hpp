// The kit's offscreen render harness: ImGui frames drawn with OpenGL and read back as images, with no display
// and no X server.
//
// [SECTION] Images
// [SECTION] The harness
//
// SDL2's "offscreen" video driver gives an EGL surface on Mesa's llvmpipe. On it the harness creates a GL 3.3
// core context, an ImGui context and ImGui's OpenGL3 backend ("#version 330 core"). render_frame runs one
// frame: the caller's drawing between NewFrame and Render, the backend's draw over a clear colour, then
// glReadPixels. Frames advance by a fixed 1/60 s, so what a frame shows does not depend on the clock.
// write_png saves an image (stb_image_write) for a person to look at.
//
// While a harness exists, DISPLAY and WAYLAND_DISPLAY are unset in this process, so that neither SDL nor Mesa
// reaches for a display server; the last harness to close puts them back. The harness pins Mesa's modules
// (shell/mesa_modules.hpp) once its context exists, so a run under LeakSanitizer ends cleanly. UI thread only: the
// harness makes its GL and ImGui contexts current in every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

#include "base/result.hpp"
#include "primitives/fn_ref.hpp"
#include "primitives/input.hpp"

struct SDL_Window;

namespace zintu {
class KitContext;
struct Ui;
}  // namespace zintu

namespace zintutest {

// [SECTION] Images

// An RGBA image, 8 bits a channel, row-major with the top row first.
struct RenderedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

// A rectangle of pixels: columns x .. x + width - 1, rows y .. y + height - 1 (top row 0).
struct PixelBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
};

// Counts the pixels inside box (clipped to the image) whose red, green or blue differs from background's.
std::size_t ink_pixels(const RenderedImage& image, Rgb background, const PixelBox& box);
// The same over the whole image.
std::size_t ink_pixels(const RenderedImage& image, Rgb background);

// Writes the image as a PNG file. Fails with "cannot write <path>" when stb_image_write cannot.
tindral::Result<void> write_png(const RenderedImage& image, const std::filesystem::path& path);
// Reads a PNG file back as RGBA. Fails with "cannot read <path> as an image: <reason>".
tindral::Result<RenderedImage> read_png(const std::filesystem::path& path);

// [SECTION] The harness

class RenderHarness {
 public:
  // Opens a hidden offscreen window of width × height pixels with its GL context and ImGui context. Fails
  // with the step that did not work ("a render harness needs a positive size", "SDL_Init(offscreen) failed:
  // ...", "no offscreen window: ...", "no GL 3.3 core context: ...", "ImGui's OpenGL3 backend did not
  // start"), having released whatever it had created.
  static tindral::Result<std::unique_ptr<RenderHarness>> open(int width, int height);
  ~RenderHarness();
  RenderHarness(const RenderHarness&) = delete;
  RenderHarness& operator=(const RenderHarness&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  ImGuiContext* imgui() const { return imgui_; }
  // GL_VERSION and GL_RENDERER of the context, for example "4.5 (Core Profile) Mesa 22.3.6" and "llvmpipe ...".
  const std::string& gl_version() const { return gl_version_; }
  const std::string& gl_renderer() const { return gl_renderer_; }

  // Draws with `atlas` (for example the kit's font book) instead of ImGui's default font. Call before the
  // first frame; the atlas must outlive the harness, which never deletes it.
  void use_font_atlas(ImFontAtlas* atlas);

  // Runs one ImGui frame with draw() between NewFrame and Render, renders it over clear (straight RGBA,
  // 0..1) and reads the framebuffer back. An auto-sized ImGui window shows only from its second frame on.
  RenderedImage render_frame(const std::function<void()>& draw, ImVec4 clear = ImVec4(0, 0, 0, 1));

  // Runs one frame of a kit context (its own ImGui context, clock and input: run_frame with `input` and `draw`)
  // at the harness's size and renders what it drew over clear. The kit's font book must be the harness's atlas
  // (use_font_atlas(kit.font_book->atlas())); when the book rebuilds before the frame, the GL font texture is
  // made again.
  RenderedImage render_kit_frame(zintu::KitContext& kit, zintu::InputLog input, zintu::FnRef<void(zintu::Ui&)> draw,
                                 ImVec4 clear = ImVec4(0, 0, 0, 1));

 private:
  RenderHarness(int width, int height) : width_(width), height_(height) {}
  void make_current() const;
  RenderedImage draw_and_read(ImDrawData* data, ImVec4 clear);

  int width_;
  int height_;
  SDL_Window* window_ = nullptr;
  void* gl_context_ = nullptr;
  ImGuiContext* imgui_ = nullptr;
  bool backend_started_ = false;
  std::string gl_version_;
  std::string gl_renderer_;
};

}  // namespace zintutest
