/*
 * Builds a ground slab and a player at a given place and yaw, runs the first frame so that the
 * components have started, and gives tests direct pointers to the player's parts. Tests then push
 * input and run frames, counted at 60 to the second.
 */
#pragma once
// A player made from the shipped template, standing on flat ground, for the
// kit's tests. Input goes in as a player's would: through Input events.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneLoader.h"
#include "platform/kit/AimLook.h"
#include "platform/kit/BodyWalker.h"
#include "platform/kit/InputLocks.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/PlayerWeaponRack.h"
#include "platform/kit/WeaponHandler.h"
#include "platform/physics/Physics.h"

namespace fl::test {

inline SceneObject* MakeBox(const char* name, Vector3 position, Vector3 size, bool trigger = false) {
  SceneObject* o = SceneObject::Create(name);
  o->transform().SetPosition(position);
  auto* box = o->AddComponent<BoxCollider>();
  box->size = size;
  box->isTrigger = trigger;
  return o;
}

struct PlayerRig {
  Engine engine;
  SceneObject* ground = nullptr;
  SceneObject* object = nullptr;
  PlayerCharacter* player = nullptr;
  InputLocks* input = nullptr;
  AimLook* look = nullptr;
  PlayerWeaponRack* rack = nullptr;

  explicit PlayerRig(Vector3 at = {}, float yaw = 0, uint32_t seed = 11)
      : engine(EngineOptions{.seed = seed}) {
    // Centred half a unit down and one unit thick, so its top is at y = 0, where the feet stand.
    ground = MakeBox("Ground", {0, -0.5f, 0}, {400, 1, 400});
    std::string err;
    auto tmpl = SceneLoader::LoadTemplate("Templates/Player", &err);
    EXPECT_TRUE(tmpl) << err;
    // gtest's ASSERT macros cannot be used in a constructor, so a failed load is reported above
    // and the player pointers stay null.
    if (!tmpl) return;
    object = Instantiate(tmpl, at, Quaternion::Euler(0, yaw, 0));
    player = object->GetComponent<PlayerCharacter>();
    input = player->inputLocks.get();
    look = player->aimLook.get();
    rack = player->weaponRack.get();
    engine.Frame();
  }

  WeaponHandler* Weapon(const std::string& name) const {
    for (auto& slot : rack->weaponOrder)
      if (slot && slot->name() == name) return slot->GetComponent<WeaponHandler>();
    return nullptr;
  }
  int Slot(const std::string& name) const { return Weapon(name) ? Weapon(name)->weaponNumber : -1; }

  void Frames(int n) { engine.RunFrames(n); }
  // Half a frame is added so that the cast rounds to the nearest frame: 0.03 s is 1.8 frames and
  // runs 2.
  void Seconds(double s) { engine.RunFrames(static_cast<int>(s * 60.0 + 0.5)); }

  // Keys and buttons as a player presses them: down now, up after `frames`.
  void HoldMouse(MouseButton b, int frames) {
    Input::PushMouseButton(b, true);
    Frames(frames);
    Input::PushMouseButton(b, false);
    // One more frame lets the release be handled before the caller goes on.
    Frames(1);
  }
  void Tap(Key k) {
    Input::PushKey(k, true);
    Frames(1);
    Input::PushKey(k, false);
    Frames(1);
  }
};

}  // namespace fl::test
