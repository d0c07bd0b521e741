// The shipped interface art: every file in Resources/UI rasterises through the texture loader to a picture
// with solid pixels (at its own size and at phone-icon size), and the nine-slice pieces keep their stretched
// middle free of corners, so a stretched card or button shows no smear.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "../TestSupport.h"
#include "engine/render/Texture.h"
#include "engine/storage/Resources.h"

namespace fs = std::filesystem;
using testsupport::EngineTest;

namespace {

class UiArt : public EngineTest {
 protected:
  UiArt() { eng::Resources::SetRoot(testsupport::SourceDir() + "/Resources"); }
  ~UiArt() override { eng::Resources::SetRoot(""); }

  static fs::path Folder() { return fs::path(testsupport::SourceDir()) / "Resources" / "UI"; }

  static std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The width and height the file declares on its <svg> element.
  static bool DeclaredSize(const std::string& text, int& w, int& h) {
    std::smatch m;
    static const std::regex size(R"re(<svg[^>]*\swidth="(\d+)"[^>]*\sheight="(\d+)")re");
    if (!std::regex_search(text, m, size)) return false;
    w = std::stoi(m[1]);
    h = std::stoi(m[2]);
    return true;
  }

  // Pixels drawn at least 40 % opaque (the dark pills and the top bar are translucent by design; a file
  // the rasteriser cannot read comes out fully transparent).
  static int SolidPixels(const eng::Texture& t) {
    int n = 0;
    for (uint32_t p : t.pixels()) n += (p >> 24) >= 102;
    return n;
  }

  static int Channel(uint32_t p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFF); }

  static bool Near(uint32_t a, uint32_t b, int tol) {
    for (int c = 0; c < 4; ++c)
      if (std::abs(Channel(a, c) - Channel(b, c)) > tol) return false;
    return true;
  }
};

}  // namespace

TEST_F(UiArt, EveryFileRasterisesToAPictureWithSolidPixels) {
  ASSERT_TRUE(fs::is_directory(Folder()));
  int files = 0;
  for (const auto& entry : fs::directory_iterator(Folder())) {
    if (entry.path().extension() != ".svg") continue;
    ++files;
    std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    int w = 0, h = 0;
    ASSERT_TRUE(DeclaredSize(Read(entry.path()), w, h)) << "no width/height on the <svg> element";
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);

    auto full = eng::Texture::LoadSVG("UI/" + name, w, h);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width(), w);
    EXPECT_EQ(full->height(), h);
    EXPECT_GT(SolidPixels(*full), w * h / 100) << "almost nothing drawn at the native size";

    // At the size of an icon on a phone (48 px on the long side) the piece still shows.
    float k = 48.0f / static_cast<float>(std::max(w, h));
    int sw = std::max(1, static_cast<int>(std::lround(w * k))), sh = std::max(1, static_cast<int>(std::lround(h * k)));
    auto small = eng::Texture::LoadSVG("UI/" + name, sw, sh);
    ASSERT_TRUE(small);
    EXPECT_GT(SolidPixels(*small), 0) << "nothing opaque at " << sw << "x" << sh;
  }
  EXPECT_GE(files, 40) << "the interface art is missing from " << Folder();
}

TEST_F(UiArt, NineSlicePiecesHaveAUniformMiddleBetweenTheirBorders) {
  auto slices = nlohmann::json::parse(Read(Folder() / "nine_slice.json"));
  ASSERT_TRUE(slices.is_object());
  ASSERT_TRUE(slices.contains("card"));
  for (const auto& [name, s] : slices.items()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(Folder() / (name + ".svg")));
    int w = s["size"][0], h = s["size"][1];
    int l = s["border"]["left"], t = s["border"]["top"], r = s["border"]["right"], b = s["border"]["bottom"];
    std::string stretch = s["stretch"];
    int declaredW = 0, declaredH = 0;
    ASSERT_TRUE(DeclaredSize(Read(Folder() / (name + ".svg")), declaredW, declaredH));
    EXPECT_EQ(declaredW, w);
    EXPECT_EQ(declaredH, h);
    ASSERT_LT(l + r, w) << "left and right borders leave no middle";
    if (stretch == "xy") {
      ASSERT_LT(t + b, h) << "top and bottom borders leave no middle";
      // One border for every side (the largest) must fit too, as the README promises.
      int one = std::max({l, t, r, b});
      EXPECT_LT(2 * one, std::min(w, h)) << "the largest border does not fit on both sides";
    } else {
      ASSERT_EQ(stretch, "x");
    }

    auto tex = eng::Texture::LoadSVG("UI/" + name, w, h);
    ASSERT_TRUE(tex);
    const auto& px = tex->pixels();  // rows top to bottom
    // Lines across the stretched middle (every row for the width, every column for the height) that do
    // not repeat one pixel.
    auto unevenLines = [&](int lines, int from, int to, auto at) {
      int bad = 0;
      for (int line = 0; line < lines; ++line)
        for (int i = from + 1; i < to; ++i)
          if (!Near(at(line, i), at(line, from), 2)) {
            ++bad;
            break;
          }
      return bad;
    };
    EXPECT_EQ(unevenLines(h, l, w - r, [&](int y, int x) { return px[y * w + x]; }), 0)
        << "rows whose middle (columns " << l << " to " << w - r << ") is not uniform";
    if (stretch == "xy") {
      EXPECT_EQ(unevenLines(w, t, h - b, [&](int x, int y) { return px[y * w + x]; }), 0)
          << "columns whose middle (rows " << t << " to " << h - b << ") is not uniform";
    }
  }
}
