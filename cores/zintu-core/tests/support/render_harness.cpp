/*
 * Draws ImGui frames into a hidden offscreen GL window and hands the framebuffer back as an RGBA
 * image, with helpers that count pixels off the background and save or load PNG files. A file-wide
 * count of open harnesses decides when SDL starts and stops and when the display variables are
 * hidden and restored; it is a plain int, so harnesses must be opened and destroyed on one thread.
 * Both render calls end in draw_and_read, which works on whatever contexts are current, so each of
 * them makes the harness's contexts current first.
 */
#include "support/render_harness.hpp"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui_internal.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "primitives/context.hpp"
#include "primitives/fonts.hpp"
#include "shell/mesa_modules.hpp"

namespace zintutest {

// [SECTION] Images

std::size_t ink_pixels(const RenderedImage& image, Rgb background, const PixelBox& box) {
  // A box at x -5 with width 20 becomes columns 0 to 14; a box that misses the image leaves an
  // empty range and counts 0.
  const int x0 = std::max(box.x, 0);
  const int y0 = std::max(box.y, 0);
  const int x1 = std::min(box.x + box.width, image.width);
  const int y1 = std::min(box.y + box.height, image.height);
  std::size_t ink = 0;
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* px = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x0) * 4;
    for (int x = x0; x < x1; ++x, px += 4) {
      if (px[0] != background.r || px[1] != background.g || px[2] != background.b) ++ink;
    }
  }
  return ink;
}

std::size_t ink_pixels(const RenderedImage& image, Rgb background) {
  return ink_pixels(image, background, PixelBox{0, 0, image.width, image.height});
}

tindral::Result<void> write_png(const RenderedImage& image, const std::filesystem::path& path) {
  if (stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) == 0) {
    return tindral::fail("cannot write " + path.string());
  }
  return {};
}

tindral::Result<RenderedImage> read_png(const std::filesystem::path& path) {
  int width = 0;
  int height = 0;
  int channels = 0;
  // The final 4 makes stb_image convert to four channels whatever the file holds, so the buffer
  // size below uses 4 and not `channels`, which reports the file's own count.
  stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (pixels == nullptr) {
    return tindral::fail("cannot read " + path.string() + " as an image: " + stbi_failure_reason());
  }
  RenderedImage image{width, height, {}};
  image.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return image;
}

// [SECTION] The harness

namespace {

// The display variables as they were before the first open harness unset them.
struct SavedDisplay {
  // nullopt means the variable was not set at all, which is kept apart from set but empty.
  std::optional<std::string> display;
  std::optional<std::string> wayland_display;
};
int open_harnesses = 0;
SavedDisplay saved_display;

std::optional<std::string> take_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Copied before unsetenv, because getenv's pointer refers to the environment entry that is about
  // to go.
  std::string kept = value;
  unsetenv(name);
  return kept;
}

void put_back_variable(const char* name, const std::optional<std::string>& value) {
  if (value) setenv(name, value->c_str(), 1);
}

// Counts the harness in; the first one hides the display servers and starts SDL's offscreen driver.
tindral::Result<void> enter_offscreen() {
  // A later harness must return before the save below: the variables are already unset by then,
  // and saving again would overwrite the real values with nullopt.
  if (open_harnesses++ > 0) return {};
  saved_display = {take_variable("DISPLAY"), take_variable("WAYLAND_DISPLAY")};
  // OVERRIDE: at normal priority an SDL_VIDEODRIVER in the environment would win over the hint.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    // Copied before SDL_Quit, which may clear SDL's error text.
    const std::string reason = SDL_GetError();
    SDL_Quit();
    put_back_variable("DISPLAY", saved_display.display);
    put_back_variable("WAYLAND_DISPLAY", saved_display.wayland_display);
    --open_harnesses;
    return tindral::fail("SDL_Init(offscreen) failed: " + reason);
  }
  return {};
}

// Counts the harness out; the last one stops SDL and puts the display variables back.
void leave_offscreen() {
  if (--open_harnesses > 0) return;
  SDL_Quit();
  put_back_variable("DISPLAY", saved_display.display);
  put_back_variable("WAYLAND_DISPLAY", saved_display.wayland_display);
}

std::string gl_string(GLenum name) {
  // glGetString gives null on an error, and a std::string must not be built from null.
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text != nullptr ? text : "";
}

}  // namespace

tindral::Result<std::unique_ptr<RenderHarness>> RenderHarness::open(int width, int height) {
  if (width <= 0 || height <= 0) return tindral::fail("a render harness needs a positive size");
  // A failure here has already undone its own count. Once the harness object exists its destructor
  // does the counting out, so no early return may be placed between these two steps.
  if (auto entered = enter_offscreen(); !entered) return tindral::fail(entered.error());
  // From here on the destructor releases whatever was created.
  std::unique_ptr<RenderHarness> h(new RenderHarness(width, height));

  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  h->window_ = SDL_CreateWindow("zintu render harness", 0, 0, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (h->window_ == nullptr) return tindral::fail(std::string("no offscreen window: ") + SDL_GetError());
  h->gl_context_ = SDL_GL_CreateContext(h->window_);
  if (h->gl_context_ == nullptr) return tindral::fail(std::string("no GL 3.3 core context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(h->window_, h->gl_context_);
  zintu::pin_mesa_modules();
  h->gl_version_ = gl_string(GL_VERSION);
  h->gl_renderer_ = gl_string(GL_RENDERER);

  // Opening a harness leaves the caller's current ImGui context (possibly none) as it was; it is
  // put back before the backend check, so the failure path restores it too.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  h->imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(h->imgui_);  // CreateContext makes it current only when no context is
  ImGuiIO& io = ImGui::GetIO();
  // Without an ini file ImGui neither loads nor saves window positions, so an earlier run cannot
  // change a frame.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  h->backend_started_ = ImGui_ImplOpenGL3_Init("#version 330 core");
  ImGui::SetCurrentContext(previous);
  if (!h->backend_started_) return tindral::fail("ImGui's OpenGL3 backend did not start");
  return h;
}

RenderHarness::~RenderHarness() {
  // Null when open failed before creating the context. The backend's shutdown deletes GL objects
  // and finds its data through the current ImGui context, so both contexts must be current and the
  // GL context is deleted only afterwards.
  if (imgui_ != nullptr) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    make_current();
    if (backend_started_) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(imgui_);
    // If the destroyed context was the current one, putting its pointer back would leave it
    // dangling.
    ImGui::SetCurrentContext(previous == imgui_ ? nullptr : previous);
  }
  if (gl_context_ != nullptr) SDL_GL_DeleteContext(gl_context_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  leave_offscreen();
}

void RenderHarness::use_font_atlas(ImFontAtlas* atlas) {
  make_current();
  ImGuiContext& g = *imgui_;
  // The context's default atlas is deleted here, and clearing the flag stops DestroyContext from
  // deleting the caller's atlas. On a second call the flag is already false, so the earlier atlas
  // is only replaced.
  if (g.FontAtlasOwnedByContext) {
    IM_DELETE(g.IO.Fonts);
    g.FontAtlasOwnedByContext = false;
  }
  g.IO.Fonts = atlas;
}

void RenderHarness::make_current() const {
  SDL_GL_MakeCurrent(window_, gl_context_);
  ImGui::SetCurrentContext(imgui_);
}

RenderedImage RenderHarness::render_frame(const std::function<void()>& draw, ImVec4 clear) {
  make_current();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width_), static_cast<float>(height_));
  io.DisplayFramebufferScale = ImVec2(1, 1);
  io.DeltaTime = 1.0f / 60.0f;
  // The backend goes first: its first call builds the font atlas texture, and ImGui::NewFrame
  // needs a built atlas.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  draw();
  ImGui::Render();
  return draw_and_read(ImGui::GetDrawData(), clear);
}

RenderedImage RenderHarness::render_kit_frame(zintu::KitContext& kit, zintu::InputLog input,
                                              zintu::FnRef<void(zintu::Ui&)> draw, ImVec4 clear) {
  make_current();
  ImGui_ImplOpenGL3_NewFrame();  // the device objects and the font texture, once
  if (zintu::font_book_prepare_frame(kit)) {
    make_current();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  kit.display_size = {static_cast<float>(width_), static_cast<float>(height_)};
  zintu::run_frame(kit, std::move(input), draw);
  // GetDrawData reads the current context, so the kit's is selected to fetch its draw lists; the
  // harness's context must then return, because the GL backend's data belongs to that one.
  ImGui::SetCurrentContext(kit.imgui);
  ImDrawData* data = ImGui::GetDrawData();
  make_current();
  return draw_and_read(data, clear);
}

RenderedImage RenderHarness::draw_and_read(ImDrawData* data, ImVec4 clear) {
  glViewport(0, 0, width_, height_);
  glClearColor(clear.x, clear.y, clear.z, clear.w);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(data);

  // GL's rows start at the bottom; the image's at the top.
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  std::vector<std::uint8_t> bottom_up(row * height_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  RenderedImage image{width_, height_, std::vector<std::uint8_t>(bottom_up.size())};
  for (int y = 0; y < height_; ++y) {
    // With a height of 3, image row 0 comes from GL row 2, row 1 from row 1 and row 2 from row 0.
    std::memcpy(image.rgba.data() + row * y, bottom_up.data() + row * (height_ - 1 - y), row);
  }
  return image;
}

}  // namespace zintutest
