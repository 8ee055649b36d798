#include "game/frontend/Settings.h"

#include "game/data/Prefs.h"
#include "game/frontend/FrontendCalls.h"
#include "game/presentation/AudioManager.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"

namespace fl {

namespace {

void SetButtonActive(const Ref<Button>& button, bool active) {
  if (button) button->sceneObject().SetActive(active);
}

// A switch reads on only when it holds exactly 1, and an absent one reads
// as on; anything else shows the off button, which stores 1 when pressed.
void ShowSwitch(const Ref<Button>& onBtn, const Ref<Button>& offBtn, bool on) {
  SetButtonActive(onBtn, on);
  SetButtonActive(offBtn, !on);
}

}  // namespace

void Settings::Reflect(Reflector<Settings>& r) {
  r.Field("musicOnBtn", &Settings::musicOnBtn);
  r.Field("musicOffBtn", &Settings::musicOffBtn);
  r.Field("soundOnBtn", &Settings::soundOnBtn);
  r.Field("soundOffBtn", &Settings::soundOffBtn);
  r.Field("leftFireOnBtn", &Settings::leftFireOnBtn);
  r.Field("leftFireOffBtn", &Settings::leftFireOffBtn);
  r.Field("aimSensiSlider", &Settings::aimSensiSlider);
  r.Field("doneBtn", &Settings::doneBtn);
  r.Field("minSensi", &Settings::minSensi);
  r.Field("maxSensi", &Settings::maxSensi);
  r.Method("MusicOnBtn_OnClick", &Settings::MusicOnBtn_OnClick);
  r.Method("MusicOffBtn_OnClick", &Settings::MusicOffBtn_OnClick);
  r.Method("SoundOnBtn_OnClick", &Settings::SoundOnBtn_OnClick);
  r.Method("SoundOffBtn_OnClick", &Settings::SoundOffBtn_OnClick);
  r.Method("LeftFireOnBtn_OnClick", &Settings::LeftFireOnBtn_OnClick);
  r.Method("LeftFireOffBtn_OnClick", &Settings::LeftFireOffBtn_OnClick);
  r.Method("AimSensiSlider_OnValueChanged", &Settings::AimSensiSlider_OnValueChanged);
  r.Method("UpdateMusicBtn", &Settings::UpdateMusicBtn);
  r.Method("UpdateSoundBtn", &Settings::UpdateSoundBtn);
  r.Method("UpdateLeftFireBtn", &Settings::UpdateLeftFireBtn);
  r.Method("InitAimSensiSlider", &Settings::InitAimSensiSlider);
}

void Settings::onStart() {
  UpdateMusicBtn();
  UpdateSoundBtn();
  UpdateLeftFireBtn();
  InitAimSensiSlider();
  frontend::ShowInterstitial();
}

void Settings::SetDoneBtnAction(std::function<void()> action) {
  if (doneBtn && action) doneBtn->onClick.AddListener(std::move(action), this);
}

void Settings::UpdateMusicBtn() {
  Prefs* prefs = Prefs::Instance();
  ShowSwitch(musicOnBtn, musicOffBtn, prefs ? prefs->IsMusicOn() : true);
}

void Settings::UpdateSoundBtn() {
  Prefs* prefs = Prefs::Instance();
  ShowSwitch(soundOnBtn, soundOffBtn, prefs ? prefs->IsSoundOn() : true);
}

void Settings::UpdateLeftFireBtn() {
  // A panel without the pair (an older template) has nothing to show.
  if (!leftFireOnBtn && !leftFireOffBtn) return;
  Prefs* prefs = Prefs::Instance();
  ShowSwitch(leftFireOnBtn, leftFireOffBtn, prefs && prefs->IsLeftFireButtonOn());
}

void Settings::InitAimSensiSlider() {
  if (!aimSensiSlider) return;
  Prefs* prefs = Prefs::Instance();
  const float stored = prefs ? prefs->AimSensitivity() : aimSensiSlider->value();
  // Showing the stored value must not rewrite it: the slider reports every
  // change, including those the range and value set here cause, and a
  // template whose own range differs from minSensi..maxSensi would otherwise
  // clip the player's setting before the real range arrives. So the range
  // goes first and nothing is stored until the refresh is over; a stored
  // value outside the range is shown at its nearest end and kept as it is.
  refreshing_ = true;
  aimSensiSlider->SetMinValue(minSensi);
  aimSensiSlider->SetMaxValue(maxSensi);
  aimSensiSlider->SetValue(stored);
  refreshing_ = false;
}

void Settings::MusicOnBtn_OnClick() {
  frontend::PlayBtnSound();
  if (AudioManager* audio = AudioManager::Instance()) audio->EnableMusic(false);
  UpdateMusicBtn();
}

void Settings::MusicOffBtn_OnClick() {
  frontend::PlayBtnSound();
  if (AudioManager* audio = AudioManager::Instance()) audio->EnableMusic(true);
  UpdateMusicBtn();
}

void Settings::SoundOnBtn_OnClick() {
  frontend::PlayBtnSound();
  if (AudioManager* audio = AudioManager::Instance()) audio->EnableSound(false);
  UpdateSoundBtn();
}

void Settings::SoundOffBtn_OnClick() {
  frontend::PlayBtnSound();
  if (AudioManager* audio = AudioManager::Instance()) audio->EnableSound(true);
  UpdateSoundBtn();
}

void Settings::LeftFireOnBtn_OnClick() {
  frontend::PlayBtnSound();
  if (Prefs* prefs = Prefs::Instance()) prefs->SetIsLeftFireButtonOn(false);
  UpdateLeftFireBtn();
}

void Settings::LeftFireOffBtn_OnClick() {
  frontend::PlayBtnSound();
  if (Prefs* prefs = Prefs::Instance()) prefs->SetIsLeftFireButtonOn(true);
  UpdateLeftFireBtn();
}

void Settings::AimSensiSlider_OnValueChanged(float value) {
  if (refreshing_) return;
  if (Prefs* prefs = Prefs::Instance()) prefs->SetAimSensitivity(value);
}

FL_REGISTER_COMPONENT(Settings)

}  // namespace fl
