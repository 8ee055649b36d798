#pragma once
// A renderer that says it draws pictures, for tests of work that only a
// picture needs (particles, light fades): installed, the engine runs as a
// windowed game's would; without it, as a headless run's.
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/render/RendererBackend.h"

namespace fl::test {

class DrawingRenderer : public RendererBackend {
 public:
  const char* backendName() const override { return "test-drawing"; }
  bool headless() const override { return false; }

 protected:
  bool ReadFrame(std::vector<uint8_t>&, int&, int&) override { return false; }
};

inline void InstallDrawingRenderer(Engine& engine) {
  engine.InstallSystem<RendererBackend>(std::make_unique<DrawingRenderer>());
}

}  // namespace fl::test
