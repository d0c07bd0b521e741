#pragma once
// The single owner of the game's audio and of the three player switches (music, sound effects,
// vibration). Plays one-shot effects on request, loops the background music, and keeps the switches
// in the persistent store, read afresh at every call, so a value written by anyone counts at once.
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class SoundManager : public eng::Behaviour<SoundManager> {
 public:
  // Stored keys: 1 means on; an absent key counts as 1; any other value counts as off.
  static constexpr const char* kMusicEnabledKey = "MusicEnabled";
  static constexpr const char* kSFXEnabledKey = "SFXEnabled";
  static constexpr const char* kVibrationEnabledKey = "VibrationEnabled";
  static constexpr float kMusicVolume = 0.5f;

  // --- fields, in declaration order
  // The one live sound manager (set by its creation step; reads null once it is destroyed).
  static eng::Ref<SoundManager> Instance;
  eng::AudioClipPtr snakeMoveClip;
  std::vector<eng::AudioClipPtr> snakeCollisionClip;  // one entry at random per hit
  std::vector<eng::AudioClipPtr> snakeEscapeClip;     // one entry at random per escape
  eng::AudioClipPtr snakeHintClip;                    // carried, not played
  eng::AudioClipPtr winClip;
  eng::AudioClipPtr loseClip;
  eng::AudioClipPtr reviveClip;
  eng::AudioClipPtr getRewardClip;
  eng::AudioClipPtr firewordClip;  // carried, not played
  eng::AudioClipPtr backgroundMusic;
  eng::AudioClipPtr buttonClickClip;
  eng::Ref<eng::AudioSource> sfxSource;    // made on the first frame
  eng::Ref<eng::AudioSource> musicSource;  // made on the first frame

  // --- hooks
  void Awake() override;  // takes the single-instance slot, or removes a second copy
  void Start() override;  // makes the two sources, starts the music, LoadSettings
  void OnDestroy() override;

  // Writes both sound switches back (absent keys become 1) and mutes the sources that are off.
  void LoadSettings();

  // Plays clip once on the effect source at volume when the clip is set, the effect source exists
  // and sound effects are on right now. Otherwise nothing, and nothing is remembered.
  void PlaySFX(const eng::AudioClipPtr& clip, float volume);
  // A uniformly random entry of clips through PlaySFX; an empty list plays nothing. The choice never
  // draws from the shared random source, so sounds leave seeded runs as they are.
  void PlayRandomSFX(const std::vector<eng::AudioClipPtr>& clips, float volume);

  bool IsMusicEnabled() const;
  bool IsSFXEnabled() const;
  bool IsVibrationEnabled() const;
  // Each stores 1 or 0 and saves the store at once.
  void SetMusicEnabled(bool isEnabled);      // mutes the music source when off (it keeps running)
  void SetSFXEnabled(bool isEnabled);        // mutes the effect source when off
  void SetVibrationEnabled(bool isEnabled);  // vibrates once as feedback when on
  void ToggleMusic();
  void ToggleSound();
  void ToggleVibration();

  void RemapRefs(const eng::RefRemap& remap) override;
};
