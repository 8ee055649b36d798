// The platform's screen capture is carried out by the engine's renderer:
// the PNG of the frame is written once that frame has been drawn (headless,
// a blank frame of the screen size). Registered for every engine of the
// process, before any scene can ask.
#include "platform/os/OsServices.h"
#include "platform/render/RendererBackend.h"

namespace fl {
namespace {

const bool kRegistered [[maybe_unused]] = [] {
  OsServices::SetDefaultScreenCapture([](const std::filesystem::path& file) {
    RendererBackend::Get().RequestScreenshot(file.string());
    return true;
  });
  return true;
}();

}  // namespace
}  // namespace fl
