/*
 * Puts the two audio switches into effect and plays the game's clips through two sources. On start
 * the stored switches are read from Prefs and sent through the public setters, so start-up and
 * later changes take the same path. The music switch mutes one source, while the sound switch sets
 * the listener's volume. The short sounds all go through one routine that waits and then loads the
 * shared source.
 */
#include "game/presentation/AudioManager.h"

#include "game/data/Prefs.h"
#include "platform/audio/AudioListener.h"
#include "platform/engine/Reflection.h"

namespace fl {

void AudioManager::Reflect(Reflector<AudioManager>& r) {
  r.Field("musicSource", &AudioManager::musicSource);
  r.Field("soundsSource", &AudioManager::soundsSource);
  r.Field("btnSound", &AudioManager::btnSound);
  r.Field("allyDieSound", &AudioManager::allyDieSound);
  r.Field("followMeSound", &AudioManager::followMeSound);
  r.Field("attackSound", &AudioManager::attackSound);
  r.Field("moveOutSound", &AudioManager::moveOutSound);
  r.Method("EnableMusic", &AudioManager::EnableMusic);
  r.Method("EnableSound", &AudioManager::EnableSound);
  r.Method("SetBGMusicVolume", &AudioManager::SetBGMusicVolume);
  r.Method("MuteBGMusic", &AudioManager::MuteBGMusic);
  r.Method("UnmuteBGMusic", &AudioManager::UnmuteBGMusic);
  r.Method("PlayBtnSound", &AudioManager::PlayBtnSound);
  r.Method("PlayAllyDieSound", &AudioManager::PlayAllyDieSound);
  r.Method("PlayFollowMeSound", &AudioManager::PlayFollowMeSound);
  r.Method("PlayAttackSound", &AudioManager::PlayAttackSound);
  r.Method("PlayMoveOutSound", &AudioManager::PlayMoveOutSound);
}

// The result of the claim is kept because onStart runs later and must not let a duplicate manager
// touch the global volume or the stored switches.
void AudioManager::onCreate() { isInstance_ = ClaimInstance(this); }

void AudioManager::onStart() {
  // Before the first frame, and only on the manager that stays: the music is
  // exempt from the sound switch and from the mission's global pause, then
  // the stored switches are applied and written back (which stores the
  // defaults on a first launch).
  if (!isInstance_) return;
  if (musicSource) {
    musicSource->SetIgnoreListenerVolume(true);
    musicSource->SetIgnoreListenerPause(true);
  }
  Prefs* prefs = Prefs::Instance();
  // Without a Prefs instance both switches count as on, and the setters then have nowhere to store
  // them.
  EnableMusic(prefs ? prefs->IsMusicOn() : true);
  EnableSound(prefs ? prefs->IsSoundOn() : true);
}

void AudioManager::onDestroy() { ReleaseInstance(this); }

void AudioManager::EnableMusic(bool enable) {
  if (musicSource) musicSource->SetMute(!enable);
  if (Prefs* prefs = Prefs::Instance()) prefs->SetIsMusicOn(enable);
}

void AudioManager::EnableSound(bool enable) {
  AudioListener::SetVolume(enable ? 1.0f : 0.0f);
  if (Prefs* prefs = Prefs::Instance()) prefs->SetIsSoundOn(enable);
}

void AudioManager::SetBGMusicVolume(float volume) {
  if (musicSource) musicSource->SetVolume(volume);
}

void AudioManager::PlayMusic(const std::shared_ptr<AudioClip>& clip) {
  // Clips are compared by pointer, so two separately loaded copies of one tune count as different.
  // A null clip leaves the current music alone.
  if (!musicSource || !clip || musicSource->clip() == clip) return;
  musicSource->SetClip(clip);
  musicSource->Play();
}

void AudioManager::MuteBGMusic() {
  if (musicSource) musicSource->SetMute(true);
}

void AudioManager::UnmuteBGMusic() {
  if (musicSource) musicSource->SetMute(false);
}

// The clip is taken by value so that the suspended routine holds its own share of it during the
// wait.
Routine AudioManager::PlaySoundAfter(std::shared_ptr<AudioClip> clip, float delay) {
  co_await WaitSeconds(delay);
  // The source is tested after the wait because it may have gone in the meantime. Waits overlap
  // freely: a sound asked for with 0.5 and then another with 0.1 play in the reverse order.
  if (!soundsSource) co_return;
  soundsSource->SetClip(std::move(clip));
  soundsSource->Play();
}

void AudioManager::PlayBtnSound(float delay) { StartRoutine(PlaySoundAfter(btnSound, delay)); }
void AudioManager::PlayAllyDieSound(float delay) { StartRoutine(PlaySoundAfter(allyDieSound, delay)); }
void AudioManager::PlayFollowMeSound(float delay) { StartRoutine(PlaySoundAfter(followMeSound, delay)); }
void AudioManager::PlayAttackSound(float delay) { StartRoutine(PlaySoundAfter(attackSound, delay)); }
void AudioManager::PlayMoveOutSound(float delay) { StartRoutine(PlaySoundAfter(moveOutSound, delay)); }

FL_REGISTER_COMPONENT(AudioManager)

}  // namespace fl
