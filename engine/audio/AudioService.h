#pragma once
// The mixer: opens the audio device through SDL2_mixer, plays the voices of every AudioSource (on mixer
// channels; a long looping file clip, the music, on the mixer's one stream) and keeps a log of each play
// for tests and scenario checks.
//
// Without a usable device (no sound card, a headless box, a second engine while the first holds the
// device) the service still runs every voice on the engine clock and logs every play; only the sound
// is missing. One warning says so. Voice lifetimes and positions always follow the engine's unscaled
// clock, so a headless run is deterministic whether or not a device is open.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/EngineService.h"
#include "engine/core/Object.h"
#include "engine/audio/AudioClip.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace eng {

class AudioSource;

// One play request, as it was made.
struct AudioPlayRecord {
  std::string clip;          // the clip's name
  Ref<AudioSource> source;   // reads null once the source is gone
  std::string objectName;    // name of the source's object at the time
  float volume = 0;          // the voice's volume: the source's volume, times the scale for a one-shot
  bool muted = false;        // the source was muted when the voice started
  bool oneShot = false;
  bool loop = false;
  double time = 0;           // engine unscaled time of the request
};

class AudioService final : public EngineService {
 public:
  AudioService();
  ~AudioService() override;
  AudioService(const AudioService&) = delete;
  AudioService& operator=(const AudioService&) = delete;

  // The device opened and voices reach the speakers.
  bool deviceOpen() const { return deviceOpen_; }
  // Why the device is closed (empty when it is open).
  const std::string& deviceError() const { return deviceError_; }

  // The most recent plays, oldest first: at most kPlayLogLimit records, so a long run's memory stays
  // flat (the oldest half is dropped when the log is full). playCount() counts every play ever made.
  const std::vector<AudioPlayRecord>& playLog() const { return playLog_; }
  void ClearPlayLog() { playLog_.clear(); }
  long long playCount() const { return playCount_; }
  static constexpr size_t kPlayLogLimit = 1024;
  // Whether the source's main voice is streamed from its file rather than decoded whole (a long looping
  // file clip on a device that is heard: the music).
  bool IsMainStreamed(const AudioSource& source) const;
  // Voices still sounding (main and one-shots), over every source / for one source.
  int activeVoiceCount() const;
  int VoiceCount(const AudioSource& source) const;

  // --- used by AudioSource
  void Start(AudioSource& source, const AudioClipPtr& clip, bool oneShot, bool loop, float volumeScale);
  void StopAll(const AudioSource& source);
  void SetMainPaused(const AudioSource& source, bool paused);
  // Re-applies the source's volume and mute to its voices.
  void Refresh(const AudioSource& source);
  bool IsMainPlaying(const AudioSource& source) const;
  bool IsMainPaused(const AudioSource& source) const;
  float MainPosition(const AudioSource& source) const;

  // --- frame hooks
  void OnBeginFrame() override;  // advances the voice clocks and retires finished voices
  void OnComponentDestroyed(Component& c) override;

  // Mixer channels the service allocates; more simultaneous voices than this still play on the clock
  // and in the log, silently.
  static constexpr int kMixerChannels = 32;
  // A looping file clip at least this long plays as the mixer's one stream, decoded as it plays: the
  // music, whose whole decoding would hold up the frame that starts it (more than half a second on a
  // slow phone's browser) and keep megabytes of samples for as long as it plays.
  static constexpr float kStreamAtLeastSeconds = 8.0f;

 private:
  struct Voice {
    uint64_t id = 0;
    Ref<AudioSource> source;  // voices are dropped when the source goes
    AudioClipPtr clip;
    bool oneShot = false;
    bool loop = false;
    bool paused = false;
    float volumeScale = 1;
    double position = 0;  // seconds into the clip
    int channel = -1;     // mixer channel, -1 when silent or streamed
    bool streamed = false;  // on the mixer's stream (stream_) instead of a channel
  };
  Mix_Chunk* ChunkFor(const AudioClipPtr& clip);
  // Starts v on the mixer's stream when it is a long looping file clip and the stream is free.
  bool StartStream(Voice& v, const AudioSource& source);
  void ApplyVolume(const Voice& v, const AudioSource& source);
  void ReleaseChannel(Voice& v, bool halt);
  void DropVoicesOf(const AudioSource* source);
  void PruneChunks();

  bool deviceOpen_ = false;
  bool audible_ = false;  // the open device reaches speakers (not SDL's dummy driver)
  bool subsystemStarted_ = false;
  std::string deviceError_;
  std::vector<Voice> voices_;
  uint64_t nextVoiceId_ = 1;
  std::vector<uint64_t> channelVoice_;  // per mixer channel, the voice on it (0: none)
  // A clip already in the device's format is played from its own samples (no converted copy, which
  // for the music would be megabytes); the cache then holds the clip itself, so its samples stay put
  // for as long as a channel may read them, and lets go once nobody else holds it and it is silent.
  // Any other clip is converted into a chunk of the mixer's own, and the cache only watches the clip.
  struct CachedChunk {
    std::weak_ptr<const AudioClip> clip;
    AudioClipPtr borrowed;  // set when the chunk reads the clip's samples
    Mix_Chunk* chunk = nullptr;
    bool Released() const { return borrowed ? borrowed.use_count() == 1 : clip.expired(); }
  };
  std::unordered_map<uint64_t, CachedChunk> chunks_;  // by clip id
  // The streamed voice's file, open while it plays.
  Mix_Music* stream_ = nullptr;
  // The device's format as opened (the mixer may have been given another rate or channel count).
  int deviceRate_ = 0;
  int deviceChannels_ = 0;
  bool deviceS16_ = false;
  std::vector<AudioPlayRecord> playLog_;
  long long playCount_ = 0;
};

}  // namespace eng
