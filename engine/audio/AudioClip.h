#pragma once
// A sound: interleaved 16-bit PCM held in memory, or a sound file (WAV or Ogg Vorbis) of which only the
// header has been read. Clips are plain data shared by whoever plays them; the audio service turns a
// clip into a mixer chunk on first play (decoding a file then, and only on a device that is heard) and
// keeps that chunk itself, so a clip never depends on whether an audio device is open. A long looping
// file clip (the music) is streamed from its file instead (AudioService::kStreamAtLeastSeconds).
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
  // The clip in a sound file: its rate, channels and length come from the file's header (for Ogg, the
  // last page's position); nothing is decoded. Null when the file is missing, unreadable or neither a
  // 16-bit PCM WAV nor an Ogg Vorbis stream; error then says why.
  static std::shared_ptr<const AudioClip> FromFile(std::string name, const std::string& path,
                                                   std::string* error = nullptr);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  size_t frameCount() const { return frames_; }
  // Duration in seconds.
  float length() const;
  bool empty() const { return frames_ == 0; }
  // The samples of an in-memory clip; empty for a file clip.
  const std::vector<int16_t>& samples() const { return samples_; }
  // The sound file of a file clip; empty for an in-memory one.
  const std::string& path() const { return path_; }
  // A process-unique number, so caches can tell clips apart even when memory is reused.
  uint64_t id() const { return id_; }

  // An in-memory clip as a complete RIFF/WAVE file (PCM, 16 bit, little endian).
  std::vector<uint8_t> ToWav() const;
  // Writes ToWav() to path; false when the file cannot be written.
  bool SaveWav(const std::string& path) const;

 private:
  std::string name_;
  int sampleRate_ = 44100;
  int channels_ = 1;
  std::vector<int16_t> samples_;
  size_t frames_ = 0;
  std::string path_;
  uint64_t id_ = 0;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace eng
