#include "engine/storage/Resources.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "engine/core/Log.h"

namespace eng::Resources {
namespace fs = std::filesystem;
namespace {
std::string& RootRef() {
  static std::string root;
  return root;
}
// The root with its links resolved, worked out once per root set (a path is checked against it on every
// look-up, and resolving the root's own links again each time cost a system call per folder of it).
// Only for a root given as an absolute path: a relative one depends on the working folder of the moment.
struct CanonicalRoot {
  std::mutex mutex;
  std::string root;
  fs::path canonical;
};
CanonicalRoot& CanonicalRootRef() {
  static CanonicalRoot cached;
  return cached;
}
bool CanonicalRootOf(const std::string& root, fs::path* out) {
  CanonicalRoot& cached = CanonicalRootRef();
  const bool absolute = fs::path(root).is_absolute();
  if (absolute) {
    std::lock_guard lock(cached.mutex);
    if (cached.root == root) {
      *out = cached.canonical;
      return true;
    }
  }
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(root, ec);
  if (ec) return false;
  if (absolute) {
    std::lock_guard lock(cached.mutex);
    cached.root = root;
    cached.canonical = canonical;
  }
  *out = std::move(canonical);
  return true;
}
constexpr size_t kMaxTextBytes = 16u << 20;  // no shipped text comes near this; refuse runaway files
}  // namespace

void SetRoot(const std::string& root) { RootRef() = root; }
const std::string& Root() { return RootRef(); }

bool IsSafePath(std::string_view path) {
  if (path.empty() || path.size() > 512 || path.front() == '/') return false;
  for (char ch : path)
    if (ch == '\\' || ch == '\0' || static_cast<unsigned char>(ch) < 0x20 || ch == ':') return false;
  size_t start = 0;
  // The <= matters: after a trailing slash start equals the size, so "a/" gets one more pass,
  // whose empty part is refused.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::optional<std::string> Resolve(std::string_view path, std::string_view extension) {
  if (RootRef().empty()) return std::nullopt;
  if (!IsSafePath(path)) {
    Log::Warning("Refused resource path '{0}'", std::string(path));
    return std::nullopt;
  }
  fs::path root;
  if (!CanonicalRootOf(RootRef(), &root)) return std::nullopt;
  std::error_code ec;
  fs::path file = fs::weakly_canonical(root / (std::string(path) + std::string(extension)), ec);
  if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
  // A link inside the root may still point outside it; check where the file really is.
  auto rel = file.lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") {
    Log::Warning("Refused resource path '{0}': it leaves the resource folder", std::string(path));
    return std::nullopt;
  }
  return file.string();
}

std::optional<std::string> LoadText(std::string_view path) {
  for (std::string_view ext : {".json", ".txt", ""}) {
    auto file = Resolve(path, ext);
    if (!file) continue;
    std::error_code ec;
    auto size = fs::file_size(*file, ec);
    if (ec || size > kMaxTextBytes) {
      Log::Warning("Resource '{0}' is too large to read", std::string(path));
      return std::nullopt;
    }
    // One read of the size found (a stream copied through its buffer costs a call per character in the
    // browser build).
    std::FILE* in = std::fopen(file->c_str(), "rb");
    if (!in) return std::nullopt;
    std::string text(static_cast<size_t>(size), '\0');
    text.resize(std::fread(text.data(), 1, text.size(), in));
    std::fclose(in);
    return text;
  }
  return std::nullopt;
}

}  // namespace eng::Resources
