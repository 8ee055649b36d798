#pragma once
// The background music, the interface and squad-voice sounds, and the two
// persisted switches. Music: muting keeps it running, so switching it back
// on resumes where it has got to, at the volume last set. Sound: the
// switch is the platform's global volume, which every sound of the game
// but the music follows (the music source ignores both the global volume
// and the global pause). Short sounds share one source, so a new one
// replaces the one playing. Sound requests are always deferred by at least
// one frame, and the routines run on this surviving manager, so a click
// requested just before a scene change is still heard after it.
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/Singleton.h"

namespace fl {

class AudioManager : public Component, public Singleton<AudioManager> {
 public:
  // Scene settings of the first scene.
  Ref<AudioSource> musicSource;
  Ref<AudioSource> soundsSource;
  std::shared_ptr<AudioClip> btnSound;
  std::shared_ptr<AudioClip> allyDieSound;
  std::shared_ptr<AudioClip> followMeSound;
  std::shared_ptr<AudioClip> attackSound;
  std::shared_ptr<AudioClip> moveOutSound;

  static void Reflect(Reflector<AudioManager>& r);

  // Both apply the switch, then store it.
  void EnableMusic(bool enable);
  void EnableSound(bool enable);
  void SetBGMusicVolume(float volume);
  // Without storing anything.
  void MuteBGMusic();
  void UnmuteBGMusic();
  // The scene's own music (the menus' tune, the battle's): a different clip
  // starts from its beginning on the music source, muted or not as the
  // switch says; the same clip carries on.
  void PlayMusic(const std::shared_ptr<AudioClip>& clip);

  // Waits `delay` seconds of game time (0 still waits for the next frame),
  // then plays `clip` from its start on the sounds source.
  Routine PlaySoundAfter(std::shared_ptr<AudioClip> clip, float delay);
  void PlayBtnSound(float delay);
  void PlayAllyDieSound(float delay);
  void PlayFollowMeSound(float delay);
  void PlayAttackSound(float delay);
  void PlayMoveOutSound(float delay);

 protected:
  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

 private:
  bool isInstance_ = false;
};

}  // namespace fl
