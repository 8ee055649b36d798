/*
 * Carries immediate-mode drawing and screenshots through the end of a frame. Gui calls queue
 * commands on the engine's renderer; Present hands them to DrawOverlay, serves the screenshot
 * requests, swaps the frame and keeps the commands as the last frame's. Text buffers circulate
 * from old commands through the spares into new labels. Pixels reach disk through ReadFrame, which
 * each renderer supplies, and WritePng.
 */
#include "platform/render/RendererBackend.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"

// Static: another module may build its own copy of the writer.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace fl {

RendererBackend& RendererBackend::Get() {
  Engine& e = Engine::Get();
  if (RendererBackend* r = e.FindSystem<RendererBackend>()) return *r;
  return e.InstallSystem<RendererBackend>(std::make_unique<NullRenderer>());
}

// Unlike Get, this installs nothing and works without a current engine, so asking has no side
// effect.
bool RendererBackend::DrawsFrames() {
  Engine* e = Engine::Current();
  RendererBackend* r = e ? e->FindSystem<RendererBackend>() : nullptr;
  return r && !r->headless();
}

void RendererBackend::RequestScreenshot(std::string path) { screenshotRequests_.push_back(std::move(path)); }

std::string RendererBackend::SpareText() {
  if (spareTexts_.empty()) return {};
  std::string text = std::move(spareTexts_.back());
  spareTexts_.pop_back();
  // Clearing drops the old characters but keeps the buffer, which is what the caller wants.
  text.clear();
  return text;
}

void RendererBackend::Present() {
  DrawOverlay(gui_);
  if (!screenshotRequests_.empty()) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // Read after the overlay, so it is in the picture, and before the swap. One read serves all
    // requests; a failed one is logged and dropped, not retried.
    bool have = ReadFrame(rgba, w, h);
    for (const std::string& path : screenshotRequests_) {
      if (!have || !WritePng(path, rgba, w, h)) LogWarning("screenshot not written: " + path);
    }
    screenshotRequests_.clear();
  }
  SwapFrame();
  // The texts of the frame before last go back to the spares before its
  // commands are dropped.
  for (GuiCommand& c : lastGui_)
    if (c.text.capacity() > std::string().capacity()) spareTexts_.push_back(std::move(c.text));
  // After the swap gui_ holds the older list; clearing it leaves its capacity for the next frame's
  // commands.
  lastGui_.swap(gui_);
  gui_.clear();
  ++framesPresented_;
}

bool RendererBackend::SaveScreenshot(const std::string& path) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!ReadFrame(rgba, w, h)) return false;
  return WritePng(path, rgba, w, h);
}

bool NullRenderer::ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
  width = Input::ScreenWidth();
  height = Input::ScreenHeight();
  if (width <= 0 || height <= 0) return false;
  Color c = RenderSettings::Active().skyHorizonColor;
  if (Camera* cam = Camera::main(); cam && cam->clearFlags == CameraClear::SolidColor) c = cam->clearColor;
  // Adding 0.5 rounds to the nearest step instead of down: 0.5 becomes 128, not 127.
  auto byte = [](float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
  rgba.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = byte(c.r);
    rgba[i + 1] = byte(c.g);
    rgba[i + 2] = byte(c.b);
    rgba[i + 3] = 255;
  }
  return true;
}

namespace {
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<char>*>(context);
  out->insert(out->end(), static_cast<char*>(data), static_cast<char*>(data) + size);
}
}  // namespace

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
  // Four bytes a pixel, so 2 by 2 needs at least 16. The cast comes first to do the product in
  // size_t rather than int.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return false;
  std::vector<char> png;
  if (!stbi_write_png_to_func(AppendBytes, &png, width, height, 4, rgba.data(), width * 4)) return false;
  std::filesystem::path target(path);
  std::filesystem::path aside = target;
  aside += ".part";
  {
    // The inner scope closes the file, flushing its buffer, before the rename. The side file lies
    // in the target's own folder, so the rename stays within one directory.
    std::ofstream f(aside, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (!f) return false;
  }
  std::error_code ec;
  std::filesystem::rename(aside, target, ec);
  if (ec) {
    std::filesystem::remove(aside, ec);
    return false;
  }
  return true;
}

// ---- immediate mode ----

void Gui::Label(const GuiRect& rect, std::string_view text, const GuiStyle& style) {
  GuiCommand c;
  c.kind = GuiCommand::Kind::Label;
  c.rect = rect;
  c.color = style.textColor;
  c.text = RendererBackend::Get().SpareText();
  // The characters are copied, so the caller's text need not outlive the call.
  c.text.assign(text);
  c.fontSize = style.fontSize;
  c.alignment = style.alignment;
  RendererBackend::Get().AddGui(std::move(c));
}

void Gui::DrawRect(const GuiRect& rect, Color color, GuiLayer layer) {
  // The reference holds only until another command is added, which may move the list; it is filled
  // in at once.
  GuiCommand& c = RendererBackend::Get().NewGui();
  c.kind = GuiCommand::Kind::Rect;
  c.layer = layer;
  c.rect = rect;
  c.color = color;
}

const std::vector<GuiCommand>& Gui::Pending() { return RendererBackend::Get().pendingGui(); }
const std::vector<GuiCommand>& Gui::LastFrame() { return RendererBackend::Get().lastGui(); }

}  // namespace fl
