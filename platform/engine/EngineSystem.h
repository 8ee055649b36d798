#pragma once

namespace fl {

// A service the frame loop drives (physics, interface delivery, audio,
// rendering). Systems run in ascending `order` within each step.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual int order() const { return 0; }
  // Frame step 2, after every onFixedUpdate of the step.
  virtual void FixedStep(float dt) { (void)dt; }
  // Frame step 3: platform events (windows, devices).
  virtual void PollPlatform() {}
  // Frame step 3, after platform events: interface delivery.
  virtual void DeliverInput() {}
  // Frame step 8: drawing, before the immediate-mode pass.
  virtual void Render() {}
  // Frame step 8, after the immediate-mode pass (present the frame).
  virtual void Present() {}
  // After a scene has been replaced.
  virtual void SceneLoaded() {}
};

}  // namespace fl
