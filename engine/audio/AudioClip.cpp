/*
 * Checks and stores 16-bit PCM samples and turns them into WAV data. The constructor settles the
 * format and trims the samples once, so length and ToWav work on whole frames. ToWav builds header
 * and samples in memory through the small Put helpers, and SaveWav writes those same bytes to
 * disk.
 */
#include "AudioClip.h"

#include <atomic>
#include <cstdio>

namespace eng {

namespace {
// Starts at 1, so no new clip gets the default id 0; atomic, so clips built on different threads
// get different numbers.
std::atomic<uint64_t> g_nextClipId{1};

// Low byte first, whatever the host's byte order: 0x1234 is appended as 34 12.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}
}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples)
    : name_(std::move(name)), samples_(std::move(samples)), id_(g_nextClipId++) {
  // A rejected format leaves the default rate and channel count in place, so length and frameCount
  // still divide by nonzero values.
  if (sampleRate < 1000 || sampleRate > 192000 || channels < 1 || channels > 2) {
    samples_.clear();
    return;
  }
  sampleRate_ = sampleRate;
  channels_ = channels;
  // Seven stereo samples become 7 - 7 % 2 = 6, three whole frames.
  samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
}

float AudioClip::length() const {
  return static_cast<float>(static_cast<double>(frameCount()) / sampleRate_);
}

std::vector<uint8_t> AudioClip::ToWav() const {
  const uint32_t dataBytes = static_cast<uint32_t>(samples_.size() * 2);
  const uint16_t blockAlign = static_cast<uint16_t>(channels_ * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and itself, 8 of the 44 header bytes.
  PutU32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, 1);  // PCM
  PutU16(out, static_cast<uint16_t>(channels_));
  PutU32(out, static_cast<uint32_t>(sampleRate_));
  // Bytes per second: 44100 Hz stereo gives 44100 * 4 = 176400.
  PutU32(out, static_cast<uint32_t>(sampleRate_) * blockAlign);
  PutU16(out, blockAlign);
  PutU16(out, 16);
  PutTag(out, "data");
  PutU32(out, dataBytes);
  for (int16_t s : samples_) PutU16(out, static_cast<uint16_t>(s));
  return out;
}

bool AudioClip::SaveWav(const std::string& path) const {
  std::vector<uint8_t> bytes = ToWav();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose writes out buffered data, so a full disk may show only here. It stands before the && so
  // the file is closed even after a short write.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace eng
