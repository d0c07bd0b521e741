/*
 * Turns a string into one texture and draws that, rasterising again only when the text, style,
 * scale or wrap width differs from the last render. Draw calls RenderFor, which compares a Key of
 * settings in target pixels with the last one and calls Rasterise on a difference. Rasterise
 * decodes the UTF-8, breaks it into lines, splits each line into runs per face through Shaper, and
 * composites the layers into a pixel buffer. The fonts belong to UIService, which caches and
 * closes them.
 */
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIService.h"

namespace eng {

namespace {

// Malformed input never fails; it yields U+FFFD. For a valid pair such as C3 A9, the lead byte
// gives 0x03 and the next byte makes it (0x03 << 6) | 0x29 = 0xE9.
std::vector<uint32_t> DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    int len = 1;
    if (c < 0x80) cp = c;
    else if ((c >> 5) == 0x6) { cp = c & 0x1F; len = 2; }
    else if ((c >> 4) == 0xE) { cp = c & 0x0F; len = 3; }
    else if ((c >> 3) == 0x1E) { cp = c & 0x07; len = 4; }
    if (len > 1) {
      // A sequence cut off by the end of the string consumes just its lead byte, so the loop never
      // reads past the end. Each leftover continuation byte then becomes its own U+FFFD.
      if (i + len > s.size()) { cp = 0xFFFD; len = 1; }
      else
        for (int k = 1; k < len; ++k) {
          unsigned char n = static_cast<unsigned char>(s[i + k]);
          // Stops before the offending byte so that it is decoded afresh: E2 41 42 gives U+FFFD,
          // 'A', 'B'. As k is at least 1, the outer loop still advances.
          if ((n >> 6) != 0x2) { cp = 0xFFFD; len = k; break; }
          cp = (cp << 6) | (n & 0x3F);
        }
    }
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

void AppendUtf8(std::string& s, uint32_t cp) {
  if (cp < 0x80) s += static_cast<char>(cp);
  else if (cp < 0x800) { s += static_cast<char>(0xC0 | (cp >> 6)); s += static_cast<char>(0x80 | (cp & 0x3F)); }
  else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsDigit(uint32_t cp) { return cp >= '0' && cp <= '9'; }

// A piece of one line drawn with one face: a run of text, or one digit in a fixed-width cell.
struct Run {
  std::string utf8;
  // Zero marks a run of text; otherwise this is the character to draw and utf8 stays empty.
  uint32_t digit = 0;
  bool fallback = false;
  int width = 0;
};

// Measures with faces that have no outline, so the shadow, outline and fill share the same
// positions. Check ok() before using the rest: the other measuring methods hand main_ straight to
// SDL_ttf.
class Shaper {
 public:
  Shaper(UIService& ui, bool bold, int px, bool fixedDigits)
      : ui_(ui), bold_(bold), px_(px), fixed_(fixedDigits), main_(ui.Font(bold, px)) {
    if (main_ && fixed_)
      for (uint32_t d = '0'; d <= '9'; ++d) {
        int minx, maxx, miny, maxy, adv = 0;
        // If no digit has metrics the cell stays 0, and Runs treats digits as ordinary text.
        if (TTF_GlyphMetrics32(main_, d, &minx, &maxx, &miny, &maxy, &adv) == 0) digitCell_ = std::max(digitCell_, adv);
      }
  }
  bool ok() const { return main_ != nullptr; }
  TTF_Font* face(bool fallback, int outline) const {
    return fallback ? ui_.FallbackFont(bold_, px_, outline) : ui_.Font(bold_, px_, outline);
  }
  int lineSkip() const { return TTF_FontLineSkip(main_); }
  int height() const { return TTF_FontHeight(main_); }

  std::vector<Run> Runs(const std::vector<uint32_t>& cps) const {
    std::vector<Run> runs;
    for (uint32_t cp : cps) {
      // The order matters: the fallback is not opened while the main face has the glyph. A
      // character neither face has stays with the main face.
      bool fb = !TTF_GlyphIsProvided32(main_, cp) && Fallback() && TTF_GlyphIsProvided32(Fallback(), cp);
      if (fixed_ && digitCell_ > 0 && IsDigit(cp)) {
        Run r;
        r.digit = cp;
        r.width = digitCell_;
        runs.push_back(r);
        continue;
      }
      // A digit run draws only its digit, so text after one needs a new run or it would be lost.
      // With fixed digits, "Lv 12" becomes "Lv ", '1', '2'.
      if (runs.empty() || runs.back().digit || runs.back().fallback != fb) {
        runs.push_back(Run{});
        runs.back().fallback = fb;
      }
      AppendUtf8(runs.back().utf8, cp);
    }
    // Text is measured by whole run, once complete, so spacing between neighbouring glyphs is
    // included.
    for (Run& r : runs)
      if (!r.digit) {
        int w = 0, h = 0;
        TTF_SizeUTF8(r.fallback ? Fallback() : main_, r.utf8.c_str(), &w, &h);
        r.width = w;
      }
    return runs;
  }
  int Width(const std::vector<uint32_t>& cps) const {
    int w = 0;
    for (const Run& r : Runs(cps)) w += r.width;
    return w;
  }

 private:
  UIService& ui_;
  bool bold_;
  int px_;
  bool fixed_;
  TTF_Font* main_;
  // The fallback face at this size, opened only once a character the main face lacks comes up.
  TTF_Font* Fallback() const {
    // A separate flag, because a null fb_ may also mean that opening failed, which should not be
    // tried again for each character.
    if (!fbOpened_) {
      fb_ = ui_.FallbackFont(bold_, px_);
      fbOpened_ = true;
    }
    return fb_;
  }
  mutable TTF_Font* fb_ = nullptr;
  mutable bool fbOpened_ = false;
  int digitCell_ = 0;
};

// Lines after explicit breaks and, when a width is given, greedy breaks at spaces.
std::vector<std::vector<uint32_t>> BreakLines(const Shaper& shaper, const std::vector<uint32_t>& cps, int width) {
  std::vector<std::vector<uint32_t>> lines;
  std::vector<uint32_t> para;
  auto flushPara = [&] {
    // Without a width the paragraph is kept as it is, repeated spaces included.
    if (width <= 0) {
      lines.push_back(para);
      para.clear();
      return;
    }
    std::vector<uint32_t> line, word;
    auto place = [&] {
      // Repeated, leading and trailing spaces produce empty words and so vanish when wrapping.
      if (word.empty()) return;
      std::vector<uint32_t> candidate = line;
      if (!candidate.empty()) candidate.push_back(' ');
      candidate.insert(candidate.end(), word.begin(), word.end());
      // A word wider than the limit still gets placed on an empty line and overflows, as words are
      // not split. At width 100, a 60 pixel word followed by a 50 pixel one breaks between them.
      if (!line.empty() && shaper.Width(candidate) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = std::move(candidate);
      }
      word.clear();
    };
    for (uint32_t cp : para) {
      if (cp == ' ') place();
      else word.push_back(cp);
    }
    place();
    // Pushed even when empty, so a blank paragraph keeps its line height.
    lines.push_back(line);
    para.clear();
  };
  for (uint32_t cp : cps) {
    if (cp == '\n') flushPara();
    else if (cp != '\r') para.push_back(cp);
  }
  // The last paragraph has no newline after it. This also guarantees at least one line, which the
  // block height in Rasterise relies on.
  flushPara();
  return lines;
}

// Straight-alpha "over" of a white glyph surface's coverage, in colour c, at (x, y) of the buffer.
void Composite(std::vector<uint32_t>& dst, int dw, int dh, SDL_Surface* glyphs, int x, int y, Color c) {
  if (!glyphs) return;
  // The fixed format puts coverage in the top byte whatever the glyph surface used. The copy is
  // freed below; the caller still owns `glyphs`.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!s) return;
  SDL_LockSurface(s);
  for (int j = 0; j < s->h; ++j) {
    int ty = y + j;
    if (ty < 0 || ty >= dh) continue;
    const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + j * s->pitch);
    for (int i = 0; i < s->w; ++i) {
      int tx = x + i;
      if (tx < 0 || tx >= dw) continue;
      float sa = static_cast<float>(row[i] >> 24) / 255.0f * c.a;
      if (sa <= 0) continue;
      uint32_t& d = dst[static_cast<size_t>(ty) * dw + tx];
      // The buffer keeps red in the lowest byte and alpha in the highest, unlike the ARGB glyph
      // surface.
      float dr = (d & 0xFF) / 255.0f, dg = ((d >> 8) & 0xFF) / 255.0f, db = ((d >> 16) & 0xFF) / 255.0f;
      float da = ((d >> 24) & 0xFF) / 255.0f;
      // Colours are stored unmultiplied, so the mix is divided by the new alpha. Half coverage
      // over half alpha gives 0.5 + 0.5 * 0.5 = 0.75, with the new colour weighing 0.5 / 0.75, two
      // thirds.
      float oa = sa + da * (1 - sa);
      auto mix = [&](float sc, float dc) { return oa > 0 ? (sc * sa + dc * da * (1 - sa)) / oa : 0.0f; };
      auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
      d = byte(mix(c.r, dr)) | (byte(mix(c.g, dg)) << 8) | (byte(mix(c.b, db)) << 16) | (byte(oa) << 24);
    }
  }
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
}

}  // namespace

// A property that changes the rendered pixels must be both compared here and filled in by KeyFor,
// or a change to it keeps showing the old texture. Vertical alignment and tint are absent because
// Draw applies them.
bool Text::Key::operator==(const Key& o) const {
  auto same = [](Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  return text == o.text && pixelSize == o.pixelSize && outline == o.outline && shadowX == o.shadowX &&
         shadowY == o.shadowY && width == o.width && same(color, o.color) && same(outlineColor, o.outlineColor) &&
         same(shadowColor, o.shadowColor) && bold == o.bold && wrap == o.wrap && fixedDigits == o.fixedDigits &&
         alignment == o.alignment && lineSpacing == o.lineSpacing;
}

Vector2 Text::renderedSize() const {
  return rendered_ ? Vector2{static_cast<float>(rendered_->width()), static_cast<float>(rendered_->height())}
                   : Vector2{0, 0};
}

Text::Key Text::KeyFor(float scale, float widthPixels) const {
  Key key;
  key.text = text;
  key.pixelSize = std::max(1, static_cast<int>(std::lround(fontSize * scale)));
  // A thin outline does not vanish at small scales: 0.3 pixels would round to 0 and is raised to
  // 1.
  key.outline = outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(outlineWidth * scale))) : 0;
  key.shadowX = static_cast<int>(std::lround(shadowOffset.x * scale));
  key.shadowY = static_cast<int>(std::lround(shadowOffset.y * scale));
  // Without wrapping the width is left at 0, so resizing the rectangle does not cause a new
  // render.
  key.width = wrap ? std::max(0, static_cast<int>(std::floor(widthPixels))) : 0;
  key.color = color;
  key.outlineColor = outlineColor;
  key.shadowColor = shadowColor;
  key.bold = bold;
  key.wrap = wrap;
  key.fixedDigits = fixedDigits;
  key.alignment = alignment;
  key.lineSpacing = lineSpacing;
  return key;
}

const std::shared_ptr<Texture>& Text::RenderFor(float scale, float widthPixels) {
  Key key = KeyFor(scale, widthPixels);
  // A null result is kept as well: a failed render is not repeated until the key changes. The
  // count check forces the first render, when renderedKey_ holds only defaults.
  if (renderCount_ > 0 && key == renderedKey_) return rendered_;
  renderedKey_ = std::move(key);
  ++renderCount_;
  rendered_.reset();
  if (!text.empty()) rendered_ = Rasterise(renderedKey_);
  return rendered_;
}

std::shared_ptr<Texture> Text::Rasterise(const Key& key) const {
  Shaper shaper(UIService::Get(), key.bold, key.pixelSize, key.fixedDigits);
  if (!shaper.ok()) return nullptr;
  const int o = key.outline;
  // The outline adds its width on both sides, so lines must break earlier: 200 pixels with an
  // outline of 3 leaves 194.
  auto lines = BreakLines(shaper, DecodeUtf8(key.text), key.width > 0 ? key.width - 2 * o : 0);
  std::vector<std::vector<Run>> runs;
  int maxW = 0;
  for (auto& l : lines) {
    runs.push_back(shaper.Runs(l));
    int w = 0;
    for (auto& r : runs.back()) w += r.width;
    maxW = std::max(maxW, w);
  }
  const int skip = static_cast<int>(std::lround(shaper.lineSkip() * key.lineSpacing));
  const int n = static_cast<int>(lines.size());
  // Three lines with a skip of 40 and a height of 42 take 2 * 40 + 42 = 122 rows.
  const int blockH = (n - 1) * skip + shaper.height();
  // Shadow offset y is up; the buffer's rows run down.
  const int sdx = key.shadowX, sdy = -key.shadowY;
  const int W = std::max(1, maxW + 2 * o + std::abs(sdx));
  const int H = std::max(1, blockH + 2 * o + std::abs(sdy));
  // A shadow to the left or upwards needs room before the text. With an outline of 2, sdx = -4 and
  // sdy = -6, the text starts at (6, 8).
  const int ox = o + std::max(0, -sdx), oy = o + std::max(0, -sdy);
  std::vector<uint32_t> buf(static_cast<size_t>(W) * H, 0u);

  // Layers back to front: shadow, outline, fill.
  struct Layer {
    int dx, dy, outline;
    Color color;
  };
  std::vector<Layer> layers;
  if (sdx != 0 || sdy != 0) layers.push_back({sdx, sdy, 0, key.shadowColor});
  if (o > 0) layers.push_back({0, 0, o, key.outlineColor});
  layers.push_back({0, 0, 0, key.color});
  // Glyphs are rendered white because Composite reads only their alpha and supplies the layer's
  // colour itself.
  const SDL_Color white{255, 255, 255, 255};
  const float along = key.alignment == HAlign::Left ? 0.0f : key.alignment == HAlign::Center ? 0.5f : 1.0f;
  for (const Layer& layer : layers) {
    for (int li = 0; li < n; ++li) {
      int lineW = 0;
      for (auto& r : runs[li]) lineW += r.width;
      // Lines align within the widest line, not the rectangle: centred, a 120 pixel line in a 200
      // pixel block starts 40 in.
      int x = ox + static_cast<int>(std::lround((maxW - lineW) * along)) + layer.dx;
      int y = oy + li * skip + layer.dy;
      for (auto& r : runs[li]) {
        TTF_Font* f = shaper.face(r.fallback, layer.outline);
        if (f) {
          SDL_Surface* s = r.digit ? TTF_RenderGlyph32_Blended(f, r.digit, white)
                                   : TTF_RenderUTF8_Blended(f, r.utf8.c_str(), white);
          if (s) {
            // An outlined glyph surface extends past the plain one by the outline on each side, so
            // it is drawn that much further left and up to stay behind the fill.
            int gx = x - layer.outline;
            // Centres the digit in its cell. A 12 pixel glyph in a 20 pixel cell moves by 4, and
            // subtracting the outline gives the outlined layer the same shift.
            if (r.digit) gx += (r.width - (s->w - 2 * layer.outline)) / 2;
            Composite(buf, W, H, s, gx, y - layer.outline, layer.color);
            SDL_FreeSurface(s);
          }
        }
        // Advances even when nothing could be drawn, so later runs keep their places.
        x += r.width;
      }
    }
  }
  auto tex = Texture::Create(W, H);
  tex->mutablePixels() = std::move(buf);
  tex->Apply();
  return tex;
}

void Text::Draw(UIService& ui, SDL_Renderer* renderer, const UiDrawItem& item, int targetHeight) {
  if (text.empty()) return;
  const auto& tex = RenderFor(item.scale, item.pixelSize.x);
  if (!tex) return;
  const Rect& r = item.rect;
  // The texture is made at the canvas scale, so scaling from transforms is applied by stretching
  // it: a 200 pixel layout width shown 300 wide gives k = 1.5.
  float k = item.pixelSize.x > 0 ? r.width / item.pixelSize.x : 1;
  float w = tex->width() * k, h = tex->height() * k;
  float ax = alignment == HAlign::Left ? 0.0f : alignment == HAlign::Center ? 0.5f : 1.0f;
  float ay = verticalAlignment == VAlign::Bottom ? 0.0f : verticalAlignment == VAlign::Middle ? 0.5f : 1.0f;
  // y runs up here, so Bottom adds nothing. Text larger than the rectangle gives a negative
  // remainder and, when centred, overflows equally on both sides.
  float x = r.x + (r.width - w) * ax, y = r.y + (r.height - h) * ay;
  if (std::fabs(k - 1) < 1e-4f) {
    // At its own size the text lands on whole pixels, texel for pixel.
    x = std::round(x);
    y = std::round(y);
  }
  // Tint and opacity are applied at draw time, so fading reuses the same texture.
  Color c{tint.r, tint.g, tint.b, tint.a * item.alpha};
  ui.Blit(renderer, tex, {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())}, {x, y, w, h}, c,
          targetHeight);
}

}  // namespace eng
