/*
 * Builds sound clips, either from samples in memory or from the header of a WAV or Ogg Vorbis
 * file, and writes in-memory clips out as WAV. For a file, the first four bytes choose a header
 * reader, which fills a small info struct; the clip then gets its rate, channels and frame count
 * from that, plus the path, and holds no samples. Both readers expect the file positioned at its
 * start and leave closing it to their caller. The byte helpers assemble and split little-endian
 * values explicitly, so the result doesn't depend on the machine's byte order.
 */
#include "engine/audio/AudioClip.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace eng {

namespace {
// Counting starts at 1, so the field's default of 0 is not the id of a newly built clip. It is
// atomic so that clips built on different threads still get different ids.
std::atomic<uint64_t> g_nextClipId{1};

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Lowest byte first: 44100 (0xAC44) is written as 44 AC 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}
}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples)
    : name_(std::move(name)), samples_(std::move(samples)), id_(g_nextClipId++) {
  // Returning early keeps the header's default rate and mono, with zero frames.
  if (sampleRate < 1000 || sampleRate > 192000 || channels < 1 || channels > 2) {
    samples_.clear();
    return;
  }
  sampleRate_ = sampleRate;
  channels_ = channels;
  // Seven stereo values become six, which makes three frames.
  samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
  frames_ = samples_.size() / static_cast<size_t>(channels_);
}

namespace {
uint32_t U16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
// U16 returns an unsigned 32-bit value, so shifting the upper half by 16 cannot overflow a signed
// int.
uint32_t U32(const uint8_t* p) { return U16(p) | (U16(p + 2) << 16); }

struct SoundInfo {
  int rate = 0;
  int channels = 0;
  uint64_t frames = 0;
};

// RIFF/WAVE, 16-bit PCM: the "fmt " and "data" chunks' fields.
bool ReadWavInfo(std::FILE* f, SoundInfo& info, std::string& error) {
  uint8_t head[12];
  if (std::fread(head, 1, 12, f) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
    error = "not a WAV file";
    return false;
  }
  bool haveFormat = false;
  uint8_t chunk[8];
  while (std::fread(chunk, 1, 8, f) == 8) {
    const uint32_t size = U32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      uint8_t fmt[16];
      if (std::fread(fmt, 1, 16, f) != 16) break;
      if (U16(fmt) != 1 || U16(fmt + 14) != 16) {
        error = "not 16-bit PCM";
        return false;
      }
      info.channels = static_cast<int>(U16(fmt + 2));
      info.rate = static_cast<int>(U32(fmt + 4));
      haveFormat = true;
      // Skips whatever the format chunk holds beyond the 16 bytes read, plus the pad byte that
      // follows a chunk of odd size: 18 skips 2, and 17 also skips 2.
      if (std::fseek(f, static_cast<long>(size - 16 + (size & 1)), SEEK_CUR) != 0) break;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The format must come first, since the frame count is divided by its channel count. With
      // two channels, 400 data bytes give 100 frames.
      if (!haveFormat || info.channels < 1) break;
      info.frames = size / (2u * static_cast<uint32_t>(info.channels));
      return true;
    } else if (std::fseek(f, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) {
      break;
    }
  }
  error = "no format or data chunk";
  return false;
}

// Ogg Vorbis: channels and rate from the identification header at the start, the length from the
// granule position of the stream's last page (the number of samples per channel it ends on).
bool ReadOggInfo(std::FILE* f, SoundInfo& info, std::string& error) {
  // Room for the fixed page header, the longest segment table and the 30-byte identification
  // header.
  uint8_t page[27 + 255 + 30];
  const size_t got = std::fread(page, 1, sizeof page, f);
  if (got < 27 || std::memcmp(page, "OggS", 4) != 0) {
    error = "not an Ogg file";
    return false;
  }
  // Byte 26 is the segment count, one table byte each. With one segment the body starts at 28, the
  // channel count is at 39 and the rate at 40 to 43.
  const size_t body = 27 + page[26];
  if (got < body + 16 || page[body] != 1 || std::memcmp(page + body + 1, "vorbis", 6) != 0) {
    error = "not a Vorbis stream";
    return false;
  }
  info.channels = page[body + 11];
  info.rate = static_cast<int>(U32(page + body + 12));
  // The last page starts within its largest possible size of the end.
  constexpr long kTail = 27 + 255 + 255 * 255;
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(f);
  const long from = size > kTail ? size - kTail : 0;
  std::vector<uint8_t> tail(static_cast<size_t>(size - from));
  if (std::fseek(f, from, SEEK_SET) != 0 || std::fread(tail.data(), 1, tail.size(), f) != tail.size()) {
    error = "could not read the end";
    return false;
  }
  // Searches backwards, so the first match is the last page. The start index leaves room for a
  // whole 27-byte header, which keeps the granule read inside the buffer.
  for (size_t i = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; i-- > 0;) {
    if (std::memcmp(tail.data() + i, "OggS", 4) != 0 || tail[i + 4] != 0) continue;
    uint64_t granule = 0;
    for (int b = 7; b >= 0; --b) granule = (granule << 8) | tail[i + 6 + static_cast<size_t>(b)];
    if (granule == ~uint64_t{0}) continue;  // a page on which no packet ends
    info.frames = granule;
    return true;
  }
  error = "no last page";
  return false;
}
}  // namespace

std::shared_ptr<const AudioClip> AudioClip::FromFile(std::string name, const std::string& path, std::string* error) {
  std::string why;
  SoundInfo info;
  bool ok = false;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char magic[4] = {};
    // Rewinds after the peek, because each reader checks the magic again from offset 0.
    const bool read = std::fread(magic, 1, 4, f) == 4 && std::fseek(f, 0, SEEK_SET) == 0;
    if (!read)
      why = "too short";
    else if (std::memcmp(magic, "OggS", 4) == 0)
      ok = ReadOggInfo(f, info, why);
    else if (std::memcmp(magic, "RIFF", 4) == 0)
      ok = ReadWavInfo(f, info, why);
    else
      why = "neither a WAV nor an Ogg file";
    std::fclose(f);
  } else {
    why = "cannot be opened";
  }
  // Checked before construction: the constructor would replace such values with its defaults, and
  // the frame count set afterwards would then belong to another rate.
  if (ok && (info.rate < 1000 || info.rate > 192000 || info.channels < 1 || info.channels > 2)) {
    ok = false;
    why = "unsupported rate or channel count";
  }
  if (!ok) {
    if (error) *error = why;
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>(std::move(name), info.rate, info.channels, std::vector<int16_t>{});
  clip->frames_ = static_cast<size_t>(info.frames);
  clip->path_ = path;
  return clip;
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
  // The RIFF size leaves out its own tag and size field, so it is 8 less than the whole 44-byte
  // header plus data.
  PutU32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, 1);  // PCM
  PutU16(out, static_cast<uint16_t>(channels_));
  PutU32(out, static_cast<uint32_t>(sampleRate_));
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
  // Closing flushes buffered bytes and can fail even when the write succeeded. It stands first in
  // the condition so the file is closed after a short write too.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace eng
