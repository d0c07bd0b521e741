/*
 * Keeps a source's sound settings and passes playback calls to the engine's audio service, which
 * owns the voices and tells them apart by this object. Starting a sound may create the service;
 * stopping, pausing and querying use only one that already exists, and otherwise do nothing or
 * answer false or 0.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/audio/AudioService.h"

namespace eng {

namespace {
// The service of the current engine, made on first use: only calls that start sound create it.
AudioService& Service() { return Engine::Current().services().Get<AudioService>(); }
// Queries and stops never create the service (and so never open a device just to answer "no").
AudioService* ExistingService() {
  return Engine::HasCurrent() ? Engine::Current().services().Find<AudioService>() : nullptr;
}
}  // namespace

AudioSource::AudioSource() { wantsUpdate_ = false; }

AudioSource::AudioSource(const AudioSource& o)
    : Behaviour<AudioSource>(o), clip_(o.clip_), loop_(o.loop_), volume_(o.volume_), mute_(o.mute_) {
  wantsUpdate_ = false;
}

AudioSource::~AudioSource() = default;

void AudioSource::SetVolume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  // The new volume is stored first, because Refresh gets only the source and reads the setting
  // back from it.
  if (AudioService* s = ExistingService()) s->Refresh(*this);
}

void AudioSource::SetMute(bool on) {
  mute_ = on;
  if (AudioService* s = ExistingService()) s->Refresh(*this);
}

void AudioSource::Play() {
  // Tested before Service(), which dereferences the current engine and would create the audio
  // service even with no clip to play.
  if (!clip_ || !Engine::HasCurrent()) return;
  Service().Start(*this, clip_, false, loop_, 1.0f);
}

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
  if (!clip || !Engine::HasCurrent()) return;
  // Only the lower end is limited: a scale of -0.5 becomes 0, while 2 passes through unchanged.
  Service().Start(*this, clip, true, false, std::max(0.0f, volumeScale));
}

void AudioSource::Stop() {
  if (AudioService* s = ExistingService()) s->StopAll(*this);
}

void AudioSource::Pause() {
  if (AudioService* s = ExistingService()) s->SetMainPaused(*this, true);
}

void AudioSource::UnPause() {
  if (AudioService* s = ExistingService()) s->SetMainPaused(*this, false);
}

bool AudioSource::isPlaying() const {
  AudioService* s = ExistingService();
  return s && s->IsMainPlaying(*this);
}

bool AudioSource::isPaused() const {
  AudioService* s = ExistingService();
  return s && s->IsMainPaused(*this);
}

float AudioSource::time() const {
  AudioService* s = ExistingService();
  return s ? s->MainPosition(*this) : 0.0f;
}

void AudioSource::OnDestroy() { Stop(); }

}  // namespace eng
