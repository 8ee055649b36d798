#pragma once
// The settings panel: music and sound switches, the left-thumb FIRE button
// switch and the aim sensitivity.
// Every change goes to the preference store at once. The switches show the
// stored state, never a state of their own: the audio manager stores a
// switch before the panel refreshes from the store, so exactly one button
// of each pair is active. The panel is a fresh copy each time it is
// opened, and it closes through whatever done action its opener supplied.
#include <functional>

#include "platform/engine/ReflectionFwd.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"

namespace fl {

class Settings : public Component {
 public:
  // Scene settings of the panel template.
  Ref<Button> musicOnBtn;
  Ref<Button> musicOffBtn;
  Ref<Button> soundOnBtn;
  Ref<Button> soundOffBtn;
  Ref<Button> leftFireOnBtn;
  Ref<Button> leftFireOffBtn;
  Ref<Slider> aimSensiSlider;
  Ref<Button> doneBtn;
  // The slider's range, in the look component's own sensitivity units.
  float minSensi = 0.2f;
  float maxSensi = 3.0f;

  static void Reflect(Reflector<Settings>& r);

  // Added to the done button's listeners; earlier ones stay.
  void SetDoneBtnAction(std::function<void()> action);

  void UpdateMusicBtn();
  void UpdateSoundBtn();
  void UpdateLeftFireBtn();
  void InitAimSensiSlider();

  void MusicOnBtn_OnClick();
  void MusicOffBtn_OnClick();
  void SoundOnBtn_OnClick();
  void SoundOffBtn_OnClick();
  void LeftFireOnBtn_OnClick();
  void LeftFireOffBtn_OnClick();
  // Every value a drag passes through is stored, unscaled.
  void AimSensiSlider_OnValueChanged(float value);

 protected:
  void onStart() override;

 private:
  bool refreshing_ = false;
};

}  // namespace fl
