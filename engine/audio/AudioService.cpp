#include "engine/audio/AudioService.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/audio/AudioSource.h"

namespace eng {

namespace {
// SDL_mixer has one device per process; the first live service holds it, any other runs silent.
bool g_deviceHeld = false;

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;
constexpr int kDeviceBuffer = 1024;
// The dummy driver (headless runs, tests) plays to nowhere: its thread sleeps two buffers' time between
// mixes, and closing the device waits for that sleep to end. A short buffer keeps the exit of a short
// run from waiting up to 46 ms on it.
constexpr int kDummyDeviceBuffer = 256;

bool DummyDriver() {
  const char* driver = SDL_GetCurrentAudioDriver();
  return driver && SDL_strcasecmp(driver, "dummy") == 0;
}

// Maps 0..1 to 0..MIX_MAX_VOLUME (128), rounded to the nearest step: 0.3 gives 38.4, so 38.
int MixerVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

AudioService::AudioService() {
  if (g_deviceHeld) {
    deviceError_ = "another engine holds the audio device";
  } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    deviceError_ = SDL_GetError();
  } else {
    subsystemStarted_ = true;
    const bool dummy = DummyDriver();
    if (Mix_OpenAudio(kDeviceRate, AUDIO_S16SYS, kDeviceChannels, dummy ? kDummyDeviceBuffer : kDeviceBuffer) != 0) {
      deviceError_ = Mix_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      subsystemStarted_ = false;
    } else {
      Mix_AllocateChannels(kMixerChannels);
      Uint16 format = 0;
      if (Mix_QuerySpec(&deviceRate_, &format, &deviceChannels_) != 0) deviceS16_ = format == AUDIO_S16SYS;
      channelVoice_.assign(kMixerChannels, 0);
      audible_ = !dummy;
      deviceOpen_ = true;
      g_deviceHeld = true;
    }
  }
  if (!deviceOpen_) {
    if (deviceError_.empty()) deviceError_ = "unknown error";
    Log::Warning("Audio device unavailable ({0}); sounds are recorded but silent", deviceError_);
  }
}

AudioService::~AudioService() {
  if (deviceOpen_) {
    if (stream_) Mix_FreeMusic(stream_);  // halts it first
    stream_ = nullptr;
    Mix_HaltChannel(-1);
    for (auto& [id, cached] : chunks_) Mix_FreeChunk(cached.chunk);
    chunks_.clear();
    Mix_CloseAudio();
    g_deviceHeld = false;
  }
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ---------------------------------------------------------------- queries

int AudioService::activeVoiceCount() const { return static_cast<int>(voices_.size()); }

int AudioService::VoiceCount(const AudioSource& source) const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                        [&](const Voice& v) { return v.source.get() == &source; }));
}

bool AudioService::IsMainPlaying(const AudioSource& source) const {
  // Start removes the old main voice before adding a new one, so a source has at most one and the
  // first match decides.
  for (const Voice& v : voices_)
    if (v.source.get() == &source && !v.oneShot) return !v.paused;
  return false;
}

bool AudioService::IsMainPaused(const AudioSource& source) const {
  for (const Voice& v : voices_)
    if (v.source.get() == &source && !v.oneShot) return v.paused;
  return false;
}

bool AudioService::IsMainStreamed(const AudioSource& source) const {
  for (const Voice& v : voices_)
    if (v.source.get() == &source && !v.oneShot) return v.streamed;
  return false;
}

float AudioService::MainPosition(const AudioSource& source) const {
  for (const Voice& v : voices_)
    if (v.source.get() == &source && !v.oneShot) return static_cast<float>(v.position);
  return 0.0f;
}

// ---------------------------------------------------------------- playing

Mix_Chunk* AudioService::ChunkFor(const AudioClipPtr& clip) {
  auto it = chunks_.find(clip->id());
  if (it != chunks_.end()) return it->second.chunk;
  if (!clip->path().empty()) {
    // A sound file is decoded (and converted to the device format) only where it can be heard: the
    // dummy driver of a headless run plays the voice on the clock alone, and never reads the file.
    if (!audible_) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV(clip->path().c_str());
    if (!chunk) {
      Log::Warning("Audio clip {0} could not be loaded: {1}", clip->name(), Mix_GetError());
      return nullptr;
    }
    chunks_.emplace(clip->id(), CachedChunk{clip, nullptr, chunk});
    return chunk;
  }
  const size_t bytes = clip->samples().size() * sizeof(int16_t);
  if (deviceS16_ && clip->sampleRate() == deviceRate_ && clip->channels() == deviceChannels_ &&
      bytes <= 0xffffffffu) {
    // Interleaved 16-bit samples in the machine's byte order at the device's rate and channel count
    // are what the mixer plays: the chunk reads the clip's memory (the mixer never writes into it).
    auto* data = reinterpret_cast<Uint8*>(const_cast<int16_t*>(clip->samples().data()));
    if (Mix_Chunk* chunk = Mix_QuickLoad_RAW(data, static_cast<Uint32>(bytes))) {
      chunks_.emplace(clip->id(), CachedChunk{clip, clip, chunk});
      return chunk;
    }
  }
  std::vector<uint8_t> wav = clip->ToWav();
  // The loader converts to the device format and copies the data, so the buffer may go afterwards.
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
  if (!chunk) {
    Log::Warning("Audio clip {0} could not be loaded: {1}", clip->name(), Mix_GetError());
    return nullptr;
  }
  chunks_.emplace(clip->id(), CachedChunk{clip, nullptr, chunk});
  return chunk;
}

void AudioService::ApplyVolume(const Voice& v, const AudioSource& source) {
  if (v.channel < 0 && !v.streamed) return;
  float volume = source.mute() ? 0.0f : source.volume() * v.volumeScale;
  if (v.streamed)
    Mix_VolumeMusic(MixerVolume(volume));
  else
    Mix_Volume(v.channel, MixerVolume(volume));
}

void AudioService::ReleaseChannel(Voice& v, bool halt) {
  if (v.streamed) {
    // Freeing the stream halts it (a loop never ends on its own).
    Mix_FreeMusic(stream_);
    stream_ = nullptr;
    v.streamed = false;
    return;
  }
  if (v.channel < 0) return;
  if (halt) Mix_HaltChannel(v.channel);
  if (channelVoice_[static_cast<size_t>(v.channel)] == v.id) channelVoice_[static_cast<size_t>(v.channel)] = 0;
  v.channel = -1;
}

void AudioService::Start(AudioSource& source, const AudioClipPtr& clip, bool oneShot, bool loop,
                         float volumeScale) {
  if (!clip) return;
  if (!oneShot) {
    // The main voice restarts from the beginning.
    for (auto it = voices_.begin(); it != voices_.end();) {
      if (it->source.get() == &source && !it->oneShot) {
        ReleaseChannel(*it, true);
        it = voices_.erase(it);
      } else {
        ++it;
      }
    }
  }
  const double now = Engine::HasCurrent() ? Engine::Current().time().unscaledTime : 0.0;
  AudioPlayRecord rec;
  rec.clip = clip->name();
  rec.source = Ref<AudioSource>(&source);
  rec.objectName = source.gameObject() ? source.gameObject()->name() : std::string();
  rec.volume = std::clamp(source.volume() * volumeScale, 0.0f, 1.0f);
  rec.muted = source.mute();
  rec.oneShot = oneShot;
  rec.loop = loop;
  rec.time = now;
  if (playLog_.size() >= kPlayLogLimit)
    playLog_.erase(playLog_.begin(), playLog_.begin() + static_cast<long>(kPlayLogLimit / 2));
  playLog_.push_back(std::move(rec));
  ++playCount_;
  if (clip->empty()) return;  // nothing to hear and nothing to wait for

  Voice v;
  v.id = nextVoiceId_++;
  v.source = Ref<AudioSource>(&source);
  v.clip = clip;
  v.oneShot = oneShot;
  v.loop = loop;
  v.volumeScale = volumeScale;
  if (deviceOpen_ && !StartStream(v, source)) {
    if (Mix_Chunk* chunk = ChunkFor(clip)) {
      // Pick the channel ourselves and set its volume before it starts, so not one buffer plays at
      // the channel's old volume.
      for (int ch = 0; ch < kMixerChannels; ++ch) {
        if (Mix_Playing(ch)) continue;
        channelVoice_[static_cast<size_t>(ch)] = v.id;
        v.channel = ch;
        ApplyVolume(v, source);
        if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) {
          channelVoice_[static_cast<size_t>(ch)] = 0;
          v.channel = -1;
        }
        break;
      }
    }
  }
  voices_.push_back(std::move(v));
}

bool AudioService::StartStream(Voice& v, const AudioSource& source) {
  if (!audible_ || stream_ || v.oneShot || !v.loop || v.clip->path().empty() ||
      v.clip->length() < kStreamAtLeastSeconds)
    return false;
  stream_ = Mix_LoadMUS(v.clip->path().c_str());  // reads the header; the samples come as it plays
  if (!stream_) {
    Log::Warning("Audio clip {0} could not be streamed: {1}", v.clip->name(), Mix_GetError());
    return false;  // decoded whole instead
  }
  v.streamed = true;
  ApplyVolume(v, source);  // before it starts, so not one buffer plays at the old volume
  if (Mix_PlayMusic(stream_, -1) != 0) {
    Log::Warning("Audio clip {0} could not be streamed: {1}", v.clip->name(), Mix_GetError());
    ReleaseChannel(v, true);
    return false;
  }
  return true;
}

void AudioService::StopAll(const AudioSource& source) { DropVoicesOf(&source); }

// Takes main and one-shot voices alike, paused ones included.
void AudioService::DropVoicesOf(const AudioSource* source) {
  for (auto it = voices_.begin(); it != voices_.end();) {
    if (it->source.raw() == source) {
      ReleaseChannel(*it, true);
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
}

void AudioService::SetMainPaused(const AudioSource& source, bool paused) {
  for (Voice& v : voices_) {
    if (v.source.get() != &source || v.oneShot || v.paused == paused) continue;
    v.paused = paused;
    if (v.streamed) {
      if (paused)
        Mix_PauseMusic();
      else
        Mix_ResumeMusic();
    } else if (v.channel >= 0) {
      if (paused)
        Mix_Pause(v.channel);
      else
        Mix_Resume(v.channel);
    }
  }
}

void AudioService::Refresh(const AudioSource& source) {
  for (const Voice& v : voices_)
    if (v.source.get() == &source) ApplyVolume(v, source);
}

// ---------------------------------------------------------------- frame

void AudioService::OnBeginFrame() {
  const double dt = Engine::HasCurrent() ? Engine::Current().time().unscaledDeltaTime : 0.0;
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = *it;
    if (!v.source) {  // the source went without telling us
      ReleaseChannel(v, true);
      it = voices_.erase(it);
      continue;
    }
    // The mixer may finish a little before the engine clock does; its channel is then free for others.
    if ((v.channel >= 0 && !Mix_Playing(v.channel)) || (v.streamed && !Mix_PlayingMusic())) ReleaseChannel(v, false);
    if (!v.paused) v.position += dt;
    const double length = v.clip->length();
    if (v.loop) {
      v.position = std::fmod(v.position, length);
    } else if (v.position >= length) {
      // Let the mixer play out whatever is left of the tail rather than cut it.
      ReleaseChannel(v, false);
      it = voices_.erase(it);
      continue;
    }
    ++it;
  }
  PruneChunks();
}

void AudioService::PruneChunks() {
  for (auto it = chunks_.begin(); it != chunks_.end();) {
    if (!it->second.Released()) {
      ++it;
      continue;
    }
    bool inUse = false;
    // The channels are asked directly, since a tail left to play out no longer has a voice.
    // Mix_GetChunk can still name the last chunk of a stopped channel, hence the Mix_Playing test.
    // A chunk in use is tried again next frame.
    for (int ch = 0; ch < kMixerChannels && !inUse; ++ch)
      inUse = Mix_Playing(ch) && Mix_GetChunk(ch) == it->second.chunk;
    if (inUse) {
      ++it;
      continue;
    }
    Mix_FreeChunk(it->second.chunk);
    it = chunks_.erase(it);
  }
}

// Components of other types cast to null and are ignored.
void AudioService::OnComponentDestroyed(Component& c) {
  if (auto* source = ComponentCast<AudioSource>(&c)) DropVoicesOf(source);
}

}  // namespace eng
