// Writes the game's sounds into a folder (normally Resources/Sounds): every clip of the synthesiser as
// an Ogg Vorbis file named after the clip, which SDL_mixer decodes on the desktop and in the browser.
//
//   make_sounds OUT_DIR [--wav]
//
// --wav writes the same clips as 16-bit WAV files as well (NAME.wav beside NAME.ogg), to compare
// them with sox. The output is the same on every run: the synthesiser is deterministic and every
// stream has a fixed serial number.
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SoundSynth.h"

namespace {

// Variable bit rate quality, -0.1 .. 1. The music is most of the bytes (the browser downloads them):
// at 0.3 it is about 220 kB and its waveform stays within about -28 dB of the synthesised one; the short
// effects, all sharp attacks, get 0.5 (about 110 kB together).
constexpr float kEffectQuality = 0.5f;
constexpr float kMusicQuality = 0.3f;

bool WritePage(std::FILE* f, const ogg_page& page) {
  return std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), f) == static_cast<size_t>(page.header_len) &&
         std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), f) == static_cast<size_t>(page.body_len);
}

bool WriteOgg(const eng::AudioClip& clip, const std::string& path, float quality, int serial) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, clip.channels(), clip.sampleRate(), quality) != 0) {
    std::fclose(f);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "TITLE", clip.name().c_str());
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);

  bool ok = true;
  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) ok = WritePage(f, page) && ok;

  auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) ok = WritePage(f, page) && ok;
      }
    }
  };
  const std::vector<int16_t>& samples = clip.samples();
  const size_t channels = static_cast<size_t>(clip.channels());
  const size_t frames = clip.frameCount();
  constexpr size_t kChunk = 4096;
  for (size_t at = 0; at < frames; at += kChunk) {
    const size_t n = std::min(kChunk, frames - at);
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
    for (size_t i = 0; i < n; ++i)
      for (size_t c = 0; c < channels; ++c) buffer[c][i] = samples[(at + i) * channels + c] / 32768.0f;
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));
    drain();
  }
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page) != 0) ok = WritePage(f, page) && ok;

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return (std::fclose(f) == 0) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: make_sounds OUT_DIR [--wav]\n");
    return 2;
  }
  const std::string out = argv[1];
  const bool wav = argc > 2 && std::strcmp(argv[2], "--wav") == 0;
  int serial = 1;
  int failed = 0;
  for (const eng::AudioClipPtr& clip : SoundSynth::MakeAll()) {
    const bool music = clip->channels() == 2;
    const std::string base = out + "/" + clip->name();
    if (!WriteOgg(*clip, base + ".ogg", music ? kMusicQuality : kEffectQuality, serial++)) {
      std::fprintf(stderr, "make_sounds: could not write %s.ogg\n", base.c_str());
      ++failed;
    }
    if (wav && !clip->SaveWav(base + ".wav")) {
      std::fprintf(stderr, "make_sounds: could not write %s.wav\n", base.c_str());
      ++failed;
    }
    std::printf("%s: %zu frames, %d channel(s), %.3f s\n", clip->name().c_str(), clip->frameCount(), clip->channels(),
                static_cast<double>(clip->length()));
  }
  return failed == 0 ? 0 : 1;
}
