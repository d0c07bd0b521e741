#pragma once
// A sound held in memory as interleaved 16-bit PCM. Clips are plain data shared by whoever plays
// them; the audio service turns a clip into a mixer chunk on first play and keeps that chunk itself,
// so a clip never depends on whether an audio device is open.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioClip {
 public:
  // samples: interleaved frames, channels values per frame (1 mono, 2 stereo). A trailing partial
  // frame is dropped; a sample rate or channel count out of range gives an empty clip at 44.1 kHz mono.
  AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  size_t frameCount() const { return channels_ > 0 ? samples_.size() / static_cast<size_t>(channels_) : 0; }
  // Duration in seconds.
  float length() const;
  bool empty() const { return samples_.empty(); }
  const std::vector<int16_t>& samples() const { return samples_; }
  // A process-unique number, so caches can tell clips apart even when memory is reused.
  uint64_t id() const { return id_; }

  // The clip as a complete RIFF/WAVE file (PCM, 16 bit, little endian).
  std::vector<uint8_t> ToWav() const;
  // Writes ToWav() to path; false when the file cannot be written.
  bool SaveWav(const std::string& path) const;

 private:
  std::string name_;
  int sampleRate_ = 44100;
  int channels_ = 1;
  std::vector<int16_t> samples_;
  uint64_t id_ = 0;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace eng
