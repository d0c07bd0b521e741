#include "SoundManager.h"

#include <random>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/services/Haptics.h"
#include "engine/storage/KeyValueStore.h"

eng::Ref<SoundManager> SoundManager::Instance;

namespace {
// A switch is on exactly when its stored value is 1; an absent key counts as on.
bool IsOn(const char* key) { return eng::Prefs::GetInt(key, 1) == 1; }

// Which of several clips plays is drawn from a source of its own: the clip lists fill when the sounds are
// ready, at a moment that varies from run to run, and a draw from the shared source then would shift
// every later draw of a seeded run (the generated levels among them).
std::minstd_rand& ClipPicks() {
  static std::minstd_rand picks(std::random_device{}());
  return picks;
}

void Store(const char* key, bool on) {
  eng::Prefs::SetInt(key, on ? 1 : 0);
  eng::Prefs::Save();
}
}  // namespace

void SoundManager::Awake() {
  if (Instance && Instance.get() != this) {
    eng::Destroy(gameObject());
    return;
  }
  Instance = this;
  eng::DontDestroyOnLoad(gameObject());
}

void SoundManager::Start() {
  // A copy that lost the single-instance slot is on its way out: it must not start a second music.
  if (Instance.get() != this) return;
  sfxSource = gameObject()->AddComponent<eng::AudioSource>();
  sfxSource->SetLoop(false);

  musicSource = gameObject()->AddComponent<eng::AudioSource>();
  musicSource->SetLoop(true);
  musicSource->SetClip(backgroundMusic);
  musicSource->SetVolume(kMusicVolume);
  musicSource->Play();

  LoadSettings();
}

void SoundManager::OnDestroy() {
  if (Instance.get() == this) Instance.reset();
}

void SoundManager::LoadSettings() {
  // Both switches stored and applied as SetMusicEnabled and SetSFXEnabled do, with one save for the two
  // (a save that changes nothing on disk, as for a returning player, writes nothing).
  const bool music = IsMusicEnabled(), sfx = IsSFXEnabled();
  eng::Prefs::SetInt(kMusicEnabledKey, music ? 1 : 0);
  eng::Prefs::SetInt(kSFXEnabledKey, sfx ? 1 : 0);
  eng::Prefs::Save();
  if (musicSource) musicSource->SetMute(!music);
  if (sfxSource) sfxSource->SetMute(!sfx);
}

void SoundManager::PlaySFX(const eng::AudioClipPtr& clip, float volume) {
  if (!clip || !sfxSource || !IsSFXEnabled()) return;
  sfxSource->PlayOneShot(clip, volume);
}

void SoundManager::PlayRandomSFX(const std::vector<eng::AudioClipPtr>& clips, float volume) {
  if (clips.empty()) return;
  std::uniform_int_distribution<size_t> pick(0, clips.size() - 1);
  PlaySFX(clips[pick(ClipPicks())], volume);
}

bool SoundManager::IsMusicEnabled() const { return IsOn(kMusicEnabledKey); }
bool SoundManager::IsSFXEnabled() const { return IsOn(kSFXEnabledKey); }
bool SoundManager::IsVibrationEnabled() const { return IsOn(kVibrationEnabledKey); }

void SoundManager::SetMusicEnabled(bool isEnabled) {
  Store(kMusicEnabledKey, isEnabled);
  // Muting keeps the music running, so switching it on again carries on where it had got to.
  if (musicSource) musicSource->SetMute(!isEnabled);
}

void SoundManager::SetSFXEnabled(bool isEnabled) {
  Store(kSFXEnabledKey, isEnabled);
  if (sfxSource) sfxSource->SetMute(!isEnabled);
}

void SoundManager::SetVibrationEnabled(bool isEnabled) {
  Store(kVibrationEnabledKey, isEnabled);
  if (isEnabled) eng::Haptics::Vibrate();
}

void SoundManager::ToggleMusic() { SetMusicEnabled(!IsMusicEnabled()); }
void SoundManager::ToggleSound() { SetSFXEnabled(!IsSFXEnabled()); }
void SoundManager::ToggleVibration() { SetVibrationEnabled(!IsVibrationEnabled()); }

void SoundManager::RemapRefs(const eng::RefRemap& remap) {
  remap(sfxSource);
  remap(musicSource);
}
