#include "AutoPlayer.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ostream>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "Scripts/BoardManager.h"
#include "Scripts/ScreenSupport.h"
#include "Scripts/CameraController.h"
#include "Scripts/GameManager.h"
#include "Scripts/SnakeBodySegment.h"
#include "Scripts/SnakeManager.h"
#include "Scripts/UIManager.h"
#include "Scripts/LevelFailUI.h"
#include "Scripts/LifeOutUI.h"
#include "Scripts/MoreHintUI.h"
#include "Scripts/PauseSettingUI.h"
#include "Scripts/TimeOutUI.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/services/ads/SimulatedAdNetwork.h"
#include "engine/ui/UIService.h"

namespace serpentine {

namespace {

constexpr const char* kGameScene = "Game";
constexpr const char* kLevelListForms = "use forms like 5, 1-20 or 1-5,851-900";
// Frames one injected tap takes (press, release): the pace at which a group is sent.
constexpr int kFramesPerTap = 2;
// Centre distance at which a running head touches a standing segment: half a head collider plus half a
// segment collider, with a little to spare for rotated (diagonal) colliders.
constexpr float kContactDistance = 0.6f;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A level number: digits only, at least 1, within int.
std::optional<int> ParseLevelNumber(std::string_view text, std::string* error) {
  text = Trim(text);
  if (text.empty()) {
    *error = "a level number is missing";
    return std::nullopt;
  }
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    *error = fmt::format("\"{}\" is not a level number", text);
    return std::nullopt;
  }
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range || end != text.data() + text.size()) {
    *error = fmt::format("level {} is too large", text);
    return std::nullopt;
  }
  if (value < 1) {
    *error = "level numbers start at 1";
    return std::nullopt;
  }
  return value;
}

bool OnBoard(const BoardManager& board, const eng::Ref<SnakeManager>& snake) {
  if (!snake) return false;
  const auto& list = board.GetSnakes();
  return std::find(list.begin(), list.end(), snake) != list.end();
}

std::string SnakeNames(const BoardManager& board) {
  std::string names;
  for (const eng::Ref<SnakeManager>& s : board.GetSnakes()) {
    if (!s) continue;
    if (!names.empty()) names += ", ";
    names += s->gameObject()->name();
  }
  return names;
}

// Which snake blocks which, by index in spawn order: links[i] holds the blockers of snake i on the board,
// in the order the probe found them; present[i] is false for an empty slot.
struct BlockGraph {
  std::vector<char> present;
  std::vector<std::vector<int>> links;
};

BlockGraph BuildBlockGraph(const std::vector<eng::Ref<SnakeManager>>& list) {
  const int n = static_cast<int>(list.size());
  BlockGraph g;
  g.present.assign(list.size(), 0);
  g.links.resize(list.size());
  std::unordered_map<const SnakeManager*, int> indexOf;
  indexOf.reserve(list.size());
  for (int i = 0; i < n; ++i)
    if (list[static_cast<size_t>(i)]) {
      g.present[static_cast<size_t>(i)] = 1;
      indexOf.emplace(list[static_cast<size_t>(i)].get(), i);
    }
  for (int i = 0; i < n; ++i) {
    const eng::Ref<SnakeManager>& s = list[static_cast<size_t>(i)];
    if (!s) continue;
    for (const eng::Ref<SnakeManager>& blocker : s->GetObstacleSnakes()) {
      auto it = blocker ? indexOf.find(blocker.get()) : indexOf.end();
      if (it != indexOf.end() && it->second != i) g.links[static_cast<size_t>(i)].push_back(it->second);
    }
  }
  return g;
}

// The strongly connected components of a block graph: of[i] numbers them in the order they close (a
// component's links lead only to components closed before it), -1 for an empty slot.
struct Components {
  std::vector<int> of;
  std::vector<int> size;
  int count = 0;
};

// Tarjan's algorithm without recursion, in time linear in snakes and links.
Components FindComponents(const BlockGraph& g) {
  const auto& links = g.links;
  const int n = static_cast<int>(links.size());
  Components cs;
  std::vector<int>& component = cs.of;
  component.assign(static_cast<size_t>(n), -1);
  std::vector<int> order(static_cast<size_t>(n), -1), low(static_cast<size_t>(n), 0);
  std::vector<int> stack;
  std::vector<std::pair<int, size_t>> path;  // (snake, next link to follow)
  int visited = 0;
  for (int root = 0; root < n; ++root) {
    if (!g.present[static_cast<size_t>(root)] || order[static_cast<size_t>(root)] >= 0) continue;
    path.emplace_back(root, 0);
    order[static_cast<size_t>(root)] = low[static_cast<size_t>(root)] = visited++;
    stack.push_back(root);
    while (!path.empty()) {
      auto& [v, next] = path.back();
      const auto& out = links[static_cast<size_t>(v)];
      if (next < out.size()) {
        const int w = out[next++];
        if (order[static_cast<size_t>(w)] < 0) {
          order[static_cast<size_t>(w)] = low[static_cast<size_t>(w)] = visited++;
          stack.push_back(w);
          path.emplace_back(w, 0);
        } else if (component[static_cast<size_t>(w)] < 0) {
          low[static_cast<size_t>(v)] = std::min(low[static_cast<size_t>(v)], order[static_cast<size_t>(w)]);
        }
        continue;
      }
      const int done = v;
      path.pop_back();
      if (!path.empty())
        low[static_cast<size_t>(path.back().first)] =
            std::min(low[static_cast<size_t>(path.back().first)], low[static_cast<size_t>(done)]);
      if (low[static_cast<size_t>(done)] != order[static_cast<size_t>(done)]) continue;
      int size = 0, w = -1;
      do {
        w = stack.back();
        stack.pop_back();
        component[static_cast<size_t>(w)] = cs.count;
        ++size;
      } while (w != done);
      cs.size.push_back(size);
      ++cs.count;
    }
  }
  return cs;
}

// The component whose group is the smallest of two or more snakes (the component and the free snakes it
// links to); of equal ones, the one holding the earliest snake in spawn order. -1 when there is none.
int SmallestGroupComponent(const BlockGraph& g, const Components& cs) {
  const auto& links = g.links;
  const auto& component = cs.of;
  const int n = static_cast<int>(links.size());
  const int components = cs.count;
  // Per component: whether it links to another component, whether every such link leads to a single
  // snake with no links (a free snake), the number of those, and its first snake in spawn order.
  std::vector<char> linksOut(static_cast<size_t>(components), 0), onlyToFree(static_cast<size_t>(components), 1);
  std::vector<int> first(static_cast<size_t>(components), n), freeTargets(static_cast<size_t>(components), 0);
  std::vector<int> seenBy(static_cast<size_t>(components), -1);  // component that last counted this one
  for (int i = 0; i < n; ++i) {
    const int c = component[static_cast<size_t>(i)];
    if (c < 0) continue;
    first[static_cast<size_t>(c)] = std::min(first[static_cast<size_t>(c)], i);
  }
  for (int i = 0; i < n; ++i) {
    const int c = component[static_cast<size_t>(i)];
    if (c < 0) continue;
    for (int w : links[static_cast<size_t>(i)]) {
      const int d = component[static_cast<size_t>(w)];
      if (d == c) continue;
      linksOut[static_cast<size_t>(c)] = 1;
      const bool free = cs.size[static_cast<size_t>(d)] == 1 && links[static_cast<size_t>(w)].empty();
      if (!free) {
        onlyToFree[static_cast<size_t>(c)] = 0;
      } else if (seenBy[static_cast<size_t>(d)] != c) {
        seenBy[static_cast<size_t>(d)] = c;
        ++freeTargets[static_cast<size_t>(c)];
      }
    }
  }
  int bestComponent = -1, bestSize = 0;
  for (int c = 0; c < components; ++c) {
    if (linksOut[static_cast<size_t>(c)] && !onlyToFree[static_cast<size_t>(c)]) continue;
    const int size = cs.size[static_cast<size_t>(c)] + freeTargets[static_cast<size_t>(c)];
    if (size < 2) continue;
    if (bestComponent < 0 || size < bestSize ||
        (size == bestSize && first[static_cast<size_t>(c)] < first[static_cast<size_t>(bestComponent)])) {
      bestComponent = c;
      bestSize = size;
    }
  }
  return bestComponent;
}

}  // namespace

std::optional<std::vector<LevelRange>> ParseLevelRanges(const std::string& text, std::string* error) {
  std::string why;
  auto fail = [&](const std::string& part) -> std::optional<std::vector<LevelRange>> {
    if (error) *error = fmt::format("malformed level list \"{}\": {} ({})", text, part, kLevelListForms);
    return std::nullopt;
  };
  std::vector<LevelRange> ranges;
  std::string_view rest = text;
  if (Trim(rest).empty()) return fail("it is empty");
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view part = Trim(rest.substr(0, comma));
    if (part.empty()) return fail("an entry between commas is empty");
    const size_t dash = part.find('-');
    LevelRange range;
    if (dash == std::string_view::npos) {
      std::optional<int> n = ParseLevelNumber(part, &why);
      if (!n) return fail(why);
      range = {*n, *n};
    } else {
      std::optional<int> a = ParseLevelNumber(part.substr(0, dash), &why);
      if (!a) return fail(why + " in \"" + std::string(part) + "\"");
      std::optional<int> b = ParseLevelNumber(part.substr(dash + 1), &why);
      if (!b) return fail(why + " in \"" + std::string(part) + "\"");
      if (*b < *a) return fail(fmt::format("the range {} runs backwards", part));
      range = {*a, *b};
    }
    ranges.push_back(range);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return ranges;
}

AutoPlayer::AutoPlayer(eng::Engine& engine, AutoPlayOptions options) : engine_(engine), options_(options) {}

GameManager* AutoPlayer::gameManager() const { return engine_.tree().FindObjectOfType<GameManager>(); }
BoardManager* AutoPlayer::board() const { return engine_.tree().FindObjectOfType<BoardManager>(); }

bool AutoPlayer::Prepare(std::string* error) {
  if (!gameManager() || !board()) {
    if (!engine_.scenes().HasScene(kGameScene) || !engine_.scenes().LoadSceneImmediate(kGameScene)) {
      if (error) *error = "the Game scene is not registered with the engine";
      return false;
    }
  }
  if (!gameManager() || !board()) {
    if (error) *error = "the Game scene has no game manager or no board";
    return false;
  }
  // The game manager's first frame loads the saved data and sets Home; a level started before it
  // would be sent back Home by it.
  engine_.StepFrames(1, options_.frameDelta);
  return true;
}

AutoPlayLevelResult AutoPlayer::PlayLevel(int level) {
  AutoPlayLevelResult result;
  result.level = level;
  GameManager* gm = gameManager();
  if (!gm || !board()) {
    result.stuckReason = "no game manager or board";
    return result;
  }
  // What the developer keys do: test mode, the level, a restart (clear the board, start the game).
  gm->isTestLevel = true;
  gm->levelTestIndex = level;
  LeaveClearedLevel();
  gm->SetCurrentLevel(level);
  screens::CloseOpenScreens();
  gm->Restart();
  return PlayCurrentBoard(level);
}

void AutoPlayer::LeaveClearedLevel() {
  GameManager* gm = gameManager();
  if (!gm || !gm->IsState(GameState::LevelClear)) return;
  // The game asks for its interstitial a second after the clear.
  const double until = engine_.time().time + 1.2;
  // Once a quit is asked for no frame runs any more, so game time stands: each wait also ends on a quit.
  // Game time stands still under an advertisement, so one that comes up is closed inside the wait.
  while (engine_.time().time < until && !engine_.quitRequested()) {
    CloseAdvertisement();
    engine_.StepFrames(1, options_.frameDelta);
  }
  CloseAdvertisement();
}

void AutoPlayer::CloseAdvertisement() {
  eng::ads::SimulatedAdNetwork& network = eng::ads::SimulatedAdNetwork::Get();
  const double giveUp = engine_.time().unscaledTime + 60.0;
  while (network.modalOpen() && engine_.time().unscaledTime < giveUp && !engine_.quitRequested()) {
    if (network.form()) network.AnswerForm(true);
    else if (network.closeAvailable()) network.CloseShowing();
    engine_.StepFrames(1, options_.frameDelta);
  }
}

bool AutoPlayer::RecoverFromRandomTaps() {
  GameManager* gm = gameManager();
  BoardManager* b = board();
  if (!gm || !b) return false;
  // Snakes the random taps set running may still bump (and cost a life) later: let them stand first.
  const int maxFrames = static_cast<int>(std::ceil(options_.maxSecondsPerRun / options_.frameDelta));
  engine_.StepUntil(
      [&] {
        for (const eng::Ref<SnakeManager>& s : b->GetSnakes())
          if (s && s->IsMoving()) return false;
        return true;
      },
      maxFrames, options_.frameDelta);
  CloseAdvertisement();
  if (gm->IsState(GameState::LevelClear)) return false;
  bool screenOpen = false;
  if (UIManager* ui = screens::Registry()) {
    BasePanel* popups[] = {ui->LifeOutUI(), ui->TimeOutUI(), ui->MoreHintUI(), ui->LevelFailUI(),
                           ui->PauseSettingUI()};
    for (BasePanel* panel : popups) {
      eng::CanvasGroup* group = panel ? panel->canvasGroup.get() : nullptr;
      screenOpen = screenOpen || (group && group->blocksRaycasts);
    }
  }
  if (gm->IsPlaying() && !screenOpen) return false;
  screens::CloseOpenScreens();
  gm->Restart();
  engine_.StepFrames(1, options_.frameDelta);
  return true;
}

std::optional<eng::Vector2> AutoPlayer::UncoveredPoint(SnakeManager* snake) const {
  eng::Camera* camera = eng::Camera::main();
  if (!camera) return std::nullopt;
  // Where a player would touch it: the head, or else the first part toward the tail that no piece of
  // the interface (HUD buttons, hearts, counters) covers, since a touch there belongs to the interface.
  eng::UIService* ui = eng::UIService::Existing();
  for (const eng::Ref<SnakeBodySegment>& seg : snake->GetAllSegments()) {
    if (!seg) continue;
    const eng::Vector3 screen = camera->WorldToScreenPoint(seg->transform()->position());
    const eng::Vector2 at{screen.x, screen.y};
    if (!ui || !ui->Raycast(at)) return at;
  }
  return std::nullopt;
}

bool AutoPlayer::TapSnake(SnakeManager* snake) {
  if (!snake || !snake->GetHead()) return false;
  std::optional<eng::Vector2> point = UncoveredPoint(snake);
  CameraController* cc = engine_.tree().FindObjectOfType<CameraController>();
  const int zoomFrames = static_cast<int>(std::ceil(1.0f / options_.frameDelta));
  auto settle = [&] { engine_.StepUntil([&] { return !cc->isZooming; }, zoomFrames, options_.frameDelta); };
  bool zoomed = false;
  if (!point && cc && cc->CanZoom()) {
    // The interface covers all of it: zoom in one step and pan the view onto the snake, as a player
    // would, tap, and go back to the fitted view.
    cc->ZoomIn();
    settle();
    if (eng::Camera* camera = eng::Camera::main()) {
      const eng::Vector3 head = snake->GetHead()->transform()->position();
      eng::Transform* t = camera->transform();
      t->SetPosition({head.x, head.y, t->position().z});
    }
    engine_.StepFrames(1, options_.frameDelta);
    point = UncoveredPoint(snake);
    zoomed = true;
  }
  bool running = false;
  if (point) {
    eng::Input& input = engine_.input();
    input.QueuePointerDown(*point);
    engine_.StepFrames(1, options_.frameDelta);
    input.QueuePointerUp(*point);
    engine_.StepFrames(1, options_.frameDelta);
    running = snake->IsMoving();
  }
  if (zoomed) {
    cc->ZoomOut();
    settle();
  }
  return running;
}

bool AutoPlayer::FinishRun(SnakeManager* snake, bool* escaped, bool* bumped) {
  BoardManager* b = board();
  const eng::Ref<SnakeManager> ref = snake;
  *escaped = false;
  *bumped = false;
  const int maxFrames = static_cast<int>(std::ceil(options_.maxSecondsPerRun / options_.frameDelta));
  auto done = [&] {
    if (!b || !OnBoard(*b, ref)) {
      *escaped = true;
      return true;
    }
    if (ref->IsMoving()) {
      if (!ref->IsMovingForward()) *bumped = true;
      return false;
    }
    // Standing again without having left: the run was stopped by another snake.
    *bumped = true;
    return true;
  };
  if (done()) return true;
  return engine_.StepUntil(done, maxFrames, options_.frameDelta);
}

std::vector<SnakeManager*> AutoPlayer::FindClosedGroup() const {
  // The group of a snake is every snake reachable from it through "is blocked by"; the wanted group is
  // the smallest such set of two or more. Worked out on the strongly connected components of that
  // graph in time linear in snakes and blocker links: a stacked board has a link between every two
  // snakes, and a search from every snake over lists took minutes. The smallest set belongs to a
  // component that reaches no other one (its group is itself), or to a component whose links all lead
  // to single free snakes (itself and those); a component with a link to any other group is larger
  // than that group.
  std::vector<SnakeManager*> best;
  BoardManager* b = board();
  if (!b) return best;
  const auto& list = b->GetSnakes();
  const BlockGraph g = BuildBlockGraph(list);
  const Components cs = FindComponents(g);
  const int bestComponent = SmallestGroupComponent(g, cs);
  if (bestComponent < 0) return best;
  // Its members and the free snakes it links to, in spawn order.
  std::vector<char> in(list.size(), 0);
  for (size_t i = 0; i < list.size(); ++i) {
    if (cs.of[i] != bestComponent) continue;
    in[i] = 1;
    for (int w : g.links[i]) in[static_cast<size_t>(w)] = 1;
  }
  for (size_t i = 0; i < list.size(); ++i)
    if (in[i]) best.push_back(list[i].get());
  return best;
}

float AutoPlayer::SecondsToReach(SnakeManager* runner, SnakeManager* blocker) const {
  SnakeBodySegment* head = runner->GetHead();
  if (!head || runner->GetMoveSpeed() <= 0) return 0;
  const eng::Vector3 origin = head->transform()->position();
  const eng::Vector3 dir = SnakeManager::GetVectorFromDirection(head->GetDirection());
  // The nearest of the blocker's segments that lies ahead on the runner's line.
  float nearest = -1;
  for (const eng::Ref<SnakeBodySegment>& seg : blocker->GetAllSegments()) {
    if (!seg) continue;
    const eng::Vector3 p = seg->transform()->position();
    const float along = (p.x - origin.x) * dir.x + (p.y - origin.y) * dir.y;
    const float across = std::abs((p.x - origin.x) * dir.y - (p.y - origin.y) * dir.x);
    if (along > 0 && across < kContactDistance && (nearest < 0 || along < nearest)) nearest = along;
  }
  if (nearest < 0) return options_.maxSecondsPerRun;  // not on the line after all: no hurry
  return std::max(0.0f, nearest - kContactDistance) / runner->GetMoveSpeed();
}

std::vector<SnakeManager*> AutoPlayer::OrderGroupForSending(const std::vector<SnakeManager*>& group,
                                                            float* slack) const {
  // Each snake must be running before any group member that it blocks gets its head to it. From every
  // member in turn: that member first, then breadth first through "is blocked by" (the nearest
  // blocker first), so every snake's blockers follow it closely. Keep the order with the most time to
  // spare at its tightest point. Members are looked up by their place in the group and in the order
  // (arrays, not searches of lists). Each start costs one pass over the group's links, and on a stacked
  // board every member links to every other (900 snakes: 800,000 links a start); so the starts tried
  // stop once about two million links have been followed (at least one start is always tried), and
  // when an order with nothing to wait for anywhere is found, since none can beat it.
  const float tapSeconds = kFramesPerTap * options_.frameDelta;
  const int n = static_cast<int>(group.size());
  std::unordered_map<const SnakeManager*, int> member;
  member.reserve(group.size());
  for (int i = 0; i < n; ++i) member.emplace(group[static_cast<size_t>(i)], i);
  // Links inside the group, with the time each runner needs to reach its blocker.
  std::vector<std::vector<std::pair<int, float>>> links(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    for (const eng::Ref<SnakeManager>& blocker : group[static_cast<size_t>(i)]->GetObstacleSnakes()) {
      auto it = blocker ? member.find(blocker.get()) : member.end();
      if (it != member.end())
        links[static_cast<size_t>(i)].emplace_back(it->second, SecondsToReach(group[static_cast<size_t>(i)], blocker.get()));
    }
  size_t linkCount = 0;
  for (const auto& out : links) linkCount += out.size();
  constexpr size_t kLinkBudget = size_t{1} << 21;
  size_t followed = 0;
  std::vector<int> best;
  float bestSlack = 0;
  std::vector<int> order, place(static_cast<size_t>(n), -1);
  std::vector<std::pair<float, int>> next;
  for (int start = 0; start < n && (start == 0 || followed + linkCount <= kLinkBudget); ++start) {
    followed += linkCount;
    order.assign(1, start);
    std::fill(place.begin(), place.end(), -1);
    place[static_cast<size_t>(start)] = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      next.clear();
      for (const auto& [blocker, seconds] : links[static_cast<size_t>(order[i])])
        if (place[static_cast<size_t>(blocker)] < 0) next.emplace_back(seconds, blocker);
      std::stable_sort(next.begin(), next.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
      for (const auto& [seconds, s] : next)
        if (place[static_cast<size_t>(s)] < 0) {
          place[static_cast<size_t>(s)] = static_cast<int>(order.size());
          order.push_back(s);
        }
    }
    if (static_cast<int>(order.size()) != n) continue;
    float tightest = options_.maxSecondsPerRun;
    for (size_t i = 0; i < order.size(); ++i)
      for (const auto& [blocker, seconds] : links[static_cast<size_t>(order[i])]) {
        const int at = place[static_cast<size_t>(blocker)];
        if (at < static_cast<int>(i)) continue;  // already running
        const float wait = static_cast<float>(at - static_cast<int>(i)) * tapSeconds;
        tightest = std::min(tightest, seconds - wait);
      }
    if (best.empty() || tightest > bestSlack) {
      best = order;
      bestSlack = tightest;
    }
    if (bestSlack >= options_.maxSecondsPerRun) break;
  }
  if (slack) *slack = bestSlack;
  std::vector<SnakeManager*> result;
  result.reserve(best.size());
  for (int i : best) result.push_back(group[static_cast<size_t>(i)]);
  return result;
}

void AutoPlayer::TapAtRandomPoints(GameManager& gm, BoardManager& b) {
  for (int i = 0; i < options_.extraTaps && gm.IsPlaying(); ++i) {
    eng::Vector2 point{eng::Random::Range(0.0f, static_cast<float>(engine_.config().screenWidth)),
                       eng::Random::Range(0.0f, static_cast<float>(engine_.config().screenHeight))};
    // Every other tap lands on some snake's segment, so the random taps start, bump and collide snakes
    // rather than mostly missing the board.
    const auto& snakes = b.GetSnakes();
    if (i % 2 == 1 && !snakes.empty() && eng::Camera::main()) {
      SnakeManager* s = snakes[static_cast<size_t>(eng::Random::Range(0, static_cast<int>(snakes.size())))].get();
      if (s && !s->GetAllSegments().empty()) {
        const auto& segments = s->GetAllSegments();
        const auto& seg = segments[static_cast<size_t>(eng::Random::Range(0, static_cast<int>(segments.size())))];
        if (seg) {
          const eng::Vector3 sp = eng::Camera::main()->WorldToScreenPoint(seg->transform()->position());
          point = {sp.x, sp.y};
        }
      }
    }
    engine_.input().QueuePointerDown(point);
    engine_.StepFrames(1, options_.frameDelta);
    engine_.input().QueuePointerUp(point);
    engine_.StepFrames(1 + eng::Random::Range(0, 21), options_.frameDelta);
  }
}

std::optional<std::string> AutoPlayer::LevelOver(GameManager& gm, BoardManager& b, int taps, int maxTaps) const {
  // A quit ends the level at once (no frame runs any more, so nothing else would end it).
  if (engine_.quitRequested()) return "stopped by a quit";
  if (gm.IsState(GameState::LevelClear)) return "";
  if (!gm.IsPlaying()) return fmt::format("the game left Play for {}", GameStateName(gm.GetState()));
  if (b.GetSnakes().empty()) return "every snake escaped but the level was not cleared";
  if (taps >= maxTaps) return fmt::format("{} taps without clearing", taps);
  return std::nullopt;
}

SnakeManager* AutoPlayer::NextHintedSnake(BoardManager& b, bool* resetDone) {
  b.ShowHint();
  SnakeManager* snake = b.GetCurrentHintSnake();
  if (!snake && !*resetDone && b.GetHintedSnakesCount() > 0) {
    // Snakes that bumped stay in the hinted list; give them one more chance before giving up.
    b.ResetHintedSnakes();
    *resetDone = true;
    b.ShowHint();
    snake = b.GetCurrentHintSnake();
  }
  return snake;
}

std::optional<std::string> AutoPlayer::TapHintedSnake(GameManager& gm, BoardManager& b, SnakeManager* snake,
                                                      AutoPlayLevelResult& result, bool* escaped) {
  const std::string name = snake->gameObject()->name();
  const eng::Ref<SnakeManager> ref = snake;
  if (!TapSnake(snake)) {
    // The tap may have ended the level already (a very short snake right at the border).
    if (!OnBoard(b, ref) && gm.IsState(GameState::LevelClear)) {
      ++result.taps;
      return "";
    }
    return "a tap on " + name + " did not start it";
  }
  ++result.taps;
  bool bumped = false;
  if (!FinishRun(ref.get(), escaped, &bumped)) return name + " was still moving after its run time";
  if (!*escaped && bumped) ++result.bumps;
  return std::nullopt;
}

std::optional<std::string> AutoPlayer::SendClosedGroup(BoardManager& b, AutoPlayLevelResult& result) {
  // The probes just run by the hint know who blocks whom.
  const std::vector<SnakeManager*> group = FindClosedGroup();
  if (group.empty()) return fmt::format("no free snake ({} left: {})", b.GetSnakes().size(), SnakeNames(b));
  float slack = 0;
  const std::vector<SnakeManager*> order = OrderGroupForSending(group, &slack);
  if (order.empty() || slack <= 0)
    return fmt::format(
        "no free snake, and the {} snakes blocking only each other cannot be sent fast "
        "enough ({} left)",
        group.size(), b.GetSnakes().size());
  std::vector<eng::Ref<SnakeManager>> started;
  for (SnakeManager* member : order) {
    if (engine_.quitRequested()) return "stopped by a quit";
    const eng::Ref<SnakeManager> ref = member;
    const std::string name = member->gameObject()->name();
    if (!TapSnake(member)) return "a tap on " + name + " (tapping a blocked group together) did not start it";
    ++result.taps;
    started.push_back(ref);
  }
  ++result.groupRuns;
  int escapes = 0;
  std::string names;
  for (const eng::Ref<SnakeManager>& member : started) {
    const std::string name = member->gameObject()->name();
    names += (names.empty() ? "" : ", ") + name;
    bool escaped = false, bumped = false;
    if (!FinishRun(member.get(), &escaped, &bumped)) return name + " was still moving after its run time";
    if (escaped) ++escapes;
    if (bumped) ++result.bumps;
  }
  // The board is deterministic: the same group tapped the same way would fail the same way.
  if (escapes == 0) return "tapping " + names + " together freed none of them";
  return std::nullopt;
}

AutoPlayLevelResult AutoPlayer::PlayCurrentBoard(int level) {
  AutoPlayLevelResult result;
  result.level = level;
  GameManager* gm = gameManager();
  BoardManager* b = board();
  if (!gm || !b) {
    result.stuckReason = "no game manager or board";
    return result;
  }
  const double started = engine_.time().time;
  auto finish = [&](std::string reason) {
    result.simulatedSeconds = engine_.time().time - started;
    result.cleared = reason.empty();
    result.stuckReason = std::move(reason);
    return result;
  };
  // One frame so the new board's objects run their first frame and the colliders stand where they are.
  engine_.StepFrames(1, options_.frameDelta);
  result.snakes = static_cast<int>(b->GetSnakes().size());
  if (!b->GetLevelData()) return finish("the level was not built");
  if (result.snakes == 0) return finish("the level has no snakes");
  if (options_.extraTaps > 0) {
    TapAtRandomPoints(*gm, *b);
    result.restartedAfterRandomTaps = RecoverFromRandomTaps();
  }

  // Every snake escapes with one tap when the probe is right; bumps add retries. The bound only stops
  // a board that keeps bumping.
  const int maxTaps = 3 * result.snakes + 10;
  bool resetDone = false;
  while (true) {
    if (std::optional<std::string> over = LevelOver(*gm, *b, result.taps, maxTaps)) return finish(*over);
    SnakeManager* snake = NextHintedSnake(*b, &resetDone);
    if (!snake) {
      if (std::optional<std::string> stuck = SendClosedGroup(*b, result)) return finish(*stuck);
      resetDone = false;  // the group freed a snake
      continue;
    }
    bool escaped = false;
    if (std::optional<std::string> over = TapHintedSnake(*gm, *b, snake, result, &escaped)) return finish(*over);
    if (escaped) resetDone = false;
  }
}

int RunAutoplay(eng::Engine& engine, const std::string& levels, std::ostream& out, const AutoPlayOptions& options) {
  std::string error;
  std::optional<std::vector<LevelRange>> ranges = ParseLevelRanges(levels, &error);
  if (!ranges) {
    out << "autoplay: " << error << "\n";
    return 2;
  }
  AutoPlayer player(engine, options);
  if (!player.Prepare(&error)) {
    out << "autoplay: " << error << "\n";
    return 1;
  }
  const auto wallStart = std::chrono::steady_clock::now();
  long long played = 0, cleared = 0, taps = 0, bumps = 0, restarts = 0;
  double simulated = 0;
  std::vector<int> stuck;
  for (const LevelRange& range : *ranges) {
    // Counting in long long: a range ending at the largest int must not wrap round.
    for (long long n = range.first; n <= range.last && !engine.quitRequested(); ++n) {
      const AutoPlayLevelResult r = player.PlayLevel(static_cast<int>(n));
      if (engine.quitRequested()) {
        // A level cut short by a quit is neither cleared nor stuck.
        out << fmt::format("level {}: stopped by a quit\n", n);
        break;
      }
      ++played;
      taps += r.taps;
      bumps += r.bumps;
      restarts += r.restartedAfterRandomTaps;
      simulated += r.simulatedSeconds;
      if (r.cleared) {
        ++cleared;
        out << fmt::format("level {}: cleared, {} snakes, {} taps, {} bumps, {} group runs, {:.2f} s\n", r.level,
                           r.snakes, r.taps, r.bumps, r.groupRuns, r.simulatedSeconds);
      } else {
        stuck.push_back(r.level);
        out << fmt::format("level {}: stuck ({}), {} snakes, {} taps, {} bumps, {} group runs, {:.2f} s\n", r.level,
                           r.stuckReason, r.snakes, r.taps, r.bumps, r.groupRuns, r.simulatedSeconds);
      }
      out.flush();
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  out << fmt::format("autoplay: {} levels, {} cleared, {} stuck, {} taps, {} bumps, {:.1f} simulated s, "
                     "{:.2f} s wall, {:.1f} levels/s\n",
                     played, cleared, stuck.size(), taps, bumps, simulated, wall,
                     wall > 0 ? static_cast<double>(played) / wall : 0.0);
  if (options.extraTaps > 0)
    out << fmt::format("autoplay: {} levels started again after their random taps left the game out of play\n",
                       restarts);
  if (!stuck.empty()) {
    out << "stuck levels:";
    for (int level : stuck) out << ' ' << level;
    out << "\n";
  }
  return stuck.empty() ? 0 : 1;
}

}  // namespace serpentine
