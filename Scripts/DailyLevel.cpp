#include "DailyLevel.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <set>
#include <vector>

namespace daily {

// --- dates ----------------------------------------------------------------------------------------------
// Civil-date arithmetic on integers only (days from 1970-01-01), so every platform agrees.

int64_t DayNumber(Date date) {
  const int64_t y = static_cast<int64_t>(date.year) - (date.month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (date.month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date FromDayNumber(int64_t dayNumber) {
  const int64_t z = dayNumber + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

std::optional<Date> ParseDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](size_t from, size_t count, int& out) {
    out = 0;
    for (size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  Date date;
  if (!number(0, 4, date.year) || !number(5, 2, date.month) || !number(8, 2, date.day)) return std::nullopt;
  if (date.year < 1970 || date.month < 1 || date.month > 12 || date.day < 1) return std::nullopt;
  // A day past the month's end comes back as another date.
  if (FromDayNumber(DayNumber(date)) != date) return std::nullopt;
  return date;
}

std::string FormatDate(Date date) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
  return buffer;
}

namespace {
std::optional<int64_t>& TodayOverride() {
  static std::optional<int64_t> value;
  return value;
}
}  // namespace

int64_t Today() {
  if (TodayOverride()) return *TodayOverride();
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
}

void SetToday(std::optional<int64_t> dayNumber) { TodayOverride() = dayNumber; }

// --- the check ------------------------------------------------------------------------------------------

namespace {

struct Cell {
  int x = 0;
  int y = 0;
  bool operator==(const Cell&) const = default;
};

int Sign(int v) { return (v > 0) - (v < 0); }

// The cells ahead of a head in direction (dx, dy) up to the border, and for a diagonal line the 2 x 2
// blocks it crosses (by their lower-left cell), the one between the head and the first cell included.
void ExitLine(int w, int h, Cell head, int dx, int dy, std::vector<Cell>& cells, std::vector<Cell>& crossings) {
  cells.clear();
  crossings.clear();
  Cell c = head;
  while (true) {
    const Cell next{c.x + dx, c.y + dy};
    const bool inside = next.x >= 0 && next.x < w && next.y >= 0 && next.y < h;
    if (dx != 0 && dy != 0 && inside) crossings.push_back({std::min(c.x, next.x), std::min(c.y, next.y)});
    if (!inside) break;
    cells.push_back(next);
    c = next;
  }
}

// Rounds of peeling: each round removes every snake whose way out is clear of the snakes still there.
// Returns the number of rounds, or -1 when a round frees none.
int Peel(const std::vector<std::vector<int>>& blockedBy) {
  const size_t n = blockedBy.size();
  std::vector<char> gone(n, 0);
  size_t left = n;
  int rounds = 0;
  std::vector<size_t> freed;
  while (left > 0) {
    freed.clear();
    for (size_t i = 0; i < n; ++i) {
      if (gone[i]) continue;
      const bool clear = std::none_of(blockedBy[i].begin(), blockedBy[i].end(), [&](int j) { return !gone[j]; });
      if (clear) freed.push_back(i);
    }
    if (freed.empty()) return -1;
    for (size_t i : freed) gone[i] = 1;
    left -= freed.size();
    ++rounds;
  }
  return rounds;
}

std::string At(Cell c) { return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }

}  // namespace

BoardCheck CheckLevelClearable(const LevelData& level) {
  BoardCheck result;
  auto fail = [&](std::string why) {
    result.why = std::move(why);
    return result;
  };
  if (!level.size) return fail("the level has no size");
  const int w = level.size->x;
  const int h = level.size->y;
  if (w < 1 || h < 1 || w > kMaxGridSize || h > kMaxGridSize)
    return fail("grid size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range");
  if (level.arrows.empty()) return fail("the level has no snakes");

  const auto index = [h](Cell c) { return static_cast<size_t>(c.x) * static_cast<size_t>(h) + static_cast<size_t>(c.y); };
  std::vector<int> occupant(static_cast<size_t>(w) * static_cast<size_t>(h), -1);
  std::vector<int> crossedBy(occupant.size(), -1);
  std::vector<std::vector<Cell>> bodies(level.arrows.size());

  for (size_t i = 0; i < level.arrows.size(); ++i) {
    const Arrow& arrow = level.arrows[i];
    const std::string name = "snake " + std::to_string(i);
    if (arrow.nodes.size() < 2) return fail(name + " has fewer than 2 nodes");
    for (const GridPosition& p : arrow.nodes)
      if (p.x < 0 || p.x >= w || p.y < 0 || p.y >= h) return fail(name + " has a node outside the grid at " + At({p.x, p.y}));
    std::vector<Cell>& cells = bodies[i];
    cells.push_back({arrow.nodes[0].x, arrow.nodes[0].y});
    for (size_t k = 1; k < arrow.nodes.size(); ++k) {
      const Cell a{arrow.nodes[k - 1].x, arrow.nodes[k - 1].y};
      const Cell b{arrow.nodes[k].x, arrow.nodes[k].y};
      const int dx = b.x - a.x;
      const int dy = b.y - a.y;
      if (dx == 0 && dy == 0) return fail(name + " repeats the node " + At(a));
      if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy))
        return fail(name + "'s stretch from " + At(a) + " to " + At(b) + " is neither straight nor at 45 degrees");
      const int steps = std::max(std::abs(dx), std::abs(dy));
      for (int s = 1; s <= steps; ++s) cells.push_back({a.x + Sign(dx) * s, a.y + Sign(dy) * s});
    }
    for (size_t k = 0; k < cells.size(); ++k) {
      int& owner = occupant[index(cells[k])];
      if (owner >= 0)
        return fail(owner == static_cast<int>(i) ? name + " covers " + At(cells[k]) + " twice"
                                                 : name + " lies on snake " + std::to_string(owner) + "'s cell " + At(cells[k]));
      owner = static_cast<int>(i);
      if (k > 0 && cells[k].x != cells[k - 1].x && cells[k].y != cells[k - 1].y) {
        const Cell block{std::min(cells[k].x, cells[k - 1].x), std::min(cells[k].y, cells[k - 1].y)};
        int& crosser = crossedBy[index(block)];
        if (crosser >= 0) return fail(name + "'s diagonal crosses snake " + std::to_string(crosser) + "'s at " + At(block));
        crosser = static_cast<int>(i);
      }
    }
  }

  std::vector<std::vector<int>> blockedBy(bodies.size());
  std::vector<Cell> line;
  std::vector<Cell> crossings;
  for (size_t i = 0; i < bodies.size(); ++i) {
    const std::vector<Cell>& cells = bodies[i];
    const Cell head = cells.back();
    const Cell neck = cells[cells.size() - 2];
    ExitLine(w, h, head, Sign(head.x - neck.x), Sign(head.y - neck.y), line, crossings);
    std::vector<int>& hits = blockedBy[i];
    for (const Cell& c : line)
      if (int j = occupant[index(c)]; j >= 0) hits.push_back(j);
    for (const Cell& c : crossings)
      if (int j = crossedBy[index(c)]; j >= 0) hits.push_back(j);
    if (std::find(hits.begin(), hits.end(), static_cast<int>(i)) != hits.end())
      return fail("snake " + std::to_string(i) + "'s way out runs over its own body");
  }
  result.peelDepth = Peel(blockedBy);
  if (result.peelDepth < 0) {
    result.peelDepth = 0;
    return fail("the snakes block one another: no order sends them all out");
  }
  result.clearable = true;
  return result;
}

// --- the builder ----------------------------------------------------------------------------------------

namespace {

// A small random source of the daily board's own (SplitMix64): integer only, the same on every platform.
class DailyRandom {
 public:
  explicit DailyRandom(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // An integer in [lo, hi); lo when the range is empty.
  int Range(int lo, int hi) { return hi <= lo ? lo : lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo)); }
  template <size_t N>
  size_t Weighted(const std::array<int, N>& weights) {
    int total = 0;
    for (int wgt : weights) total += wgt;
    int pick = Range(0, total);
    for (size_t i = 0; i < N; ++i) {
      if (pick < weights[i]) return i;
      pick -= weights[i];
    }
    return N - 1;
  }

 private:
  uint64_t state_;
};

constexpr std::array<Cell, 4> kAxes = {{{0, 1}, {0, -1}, {-1, 0}, {1, 0}}};
// The colour types the shipped levels use: the seven Okabe-Ito colours and white (grey is the template's).
constexpr std::array<int, 8> kColours = {1, 2, 3, 4, 5, 6, 7, 9};

enum class Shape { Straight, L, Zigzag, Stairs, Hook, Spiral, Hug, Wander };
// Shares of the shapes, as the shipped levels of the middle of the road mix them.
constexpr std::array<int, 8> kShapeWeights = {300, 300, 160, 95, 125, 66, 110, 145};
constexpr Cell kHugStep{99, 99};  // a planned step decided while growing: along the neighbours' outline

Cell Neg(Cell d) { return {-d.x, -d.y}; }
Cell Perpendicular(Cell d, bool left) { return left ? Cell{-d.y, d.x} : Cell{d.y, -d.x}; }

struct Candidate {
  std::vector<Cell> body;  // tail first
};

class Builder {
 public:
  Builder(int w, int h, DailyRandom& rng) : w_(w), h_(h), rng_(rng), occupant_(static_cast<size_t>(w * h), -1) {}

  const std::vector<std::vector<Cell>>& Snakes() const { return snakes_; }

  bool Inside(Cell c) const { return c.x >= 0 && c.x < w_ && c.y >= 0 && c.y < h_; }
  bool Free(Cell c) const { return Inside(c) && occupant_[Index(c)] < 0; }

  // Every (cell, direction) whose way out is clear of all snakes and whose cell behind is free: the
  // places a new head can go. One sweep per direction from the far border inwards.
  std::vector<std::pair<Cell, Cell>> ClearHeads() const {
    std::vector<std::pair<Cell, Cell>> heads;
    std::vector<char> clear(occupant_.size(), 0);
    for (const Cell d : kAxes) {
      for (int i = 0; i < w_; ++i) {
        const int x = d.x > 0 ? w_ - 1 - i : i;
        for (int j = 0; j < h_; ++j) {
          const int y = d.y > 0 ? h_ - 1 - j : j;
          const Cell c{x, y};
          const Cell next{x + d.x, y + d.y};
          const bool ok = !Inside(next) || (occupant_[Index(next)] < 0 && clear[Index(next)]);
          clear[Index(c)] = ok;
          if (!ok || occupant_[Index(c)] >= 0) continue;
          if (!Free({x - d.x, y - d.y})) continue;
          heads.push_back({c, d});
        }
      }
    }
    return heads;
  }

  std::optional<Candidate> Propose(const std::vector<std::pair<Cell, Cell>>& heads, int length) {
    for (int attempt = 0; attempt < 12; ++attempt) {
      // Of a few heads, the one deepest inside: snakes placed early leave last, so the board fills from
      // the middle outwards and no empty pocket gets walled in.
      std::pair<Cell, Cell> best = heads[static_cast<size_t>(rng_.Range(0, static_cast<int>(heads.size())))];
      int bestDepth = Depth(best.first);
      for (int k = 0; k < 5; ++k) {
        const auto& other = heads[static_cast<size_t>(rng_.Range(0, static_cast<int>(heads.size())))];
        if (const int depth = Depth(other.first); depth > bestDepth) {
          best = other;
          bestDepth = depth;
        }
      }
      const Shape shape = static_cast<Shape>(rng_.Weighted(kShapeWeights));
      Candidate c{Grow(best.first, best.second, shape, length)};
      if (c.body.size() >= 2) return c;
    }
    return std::nullopt;
  }

  // How many placed snakes' ways out a body would lie across.
  int BlocksCount(const std::vector<Cell>& body) const {
    int n = 0;
    for (const std::vector<Cell>& line : lines_)
      if (std::any_of(line.begin(), line.end(), [&](Cell c) { return std::find(body.begin(), body.end(), c) != body.end(); })) ++n;
    return n;
  }

  void Place(std::vector<Cell> body) {
    const int i = static_cast<int>(snakes_.size());
    for (const Cell c : body) occupant_[Index(c)] = i;
    lines_.push_back(LineOf(body));
    snakes_.push_back(std::move(body));
  }

 private:
  size_t Index(Cell c) const { return static_cast<size_t>(c.x) * static_cast<size_t>(h_) + static_cast<size_t>(c.y); }

  int Depth(Cell c) const {
    return 100 * std::min({c.x, w_ - 1 - c.x, c.y, h_ - 1 - c.y}) + rng_.Range(0, 200);
  }

  std::vector<Cell> LineOf(const std::vector<Cell>& body) const {
    const Cell head = body.back();
    const Cell neck = body[body.size() - 2];
    std::vector<Cell> line;
    std::vector<Cell> crossings;
    ExitLine(w_, h_, head, Sign(head.x - neck.x), Sign(head.y - neck.y), line, crossings);
    return line;
  }

  // The steps from the head backwards; the first is always against the head's facing, so the last
  // stretch of the snake points where its head looks.
  std::vector<Cell> Plan(Cell d, Shape shape, int length) {
    const Cell b = Neg(d);
    const Cell e = Perpendicular(d, rng_.Range(0, 2) == 0);
    std::vector<Cell> steps;
    auto repeat = [&](Cell step, int count) { steps.insert(steps.end(), static_cast<size_t>(std::max(0, count)), step); };
    switch (shape) {
      case Shape::Straight:
        repeat(b, length);
        break;
      case Shape::L:
        repeat(b, rng_.Range(1, std::max(1, length - 2) + 1));
        repeat(e, length);
        break;
      case Shape::Zigzag: {
        const int a = rng_.Range(1, 3);
        const int c = rng_.Range(1, 4);
        Cell side = e;
        while (static_cast<int>(steps.size()) < length) {
          repeat(b, a);
          repeat(side, c);
          side = Neg(side);
        }
        break;
      }
      case Shape::Stairs: {
        const int a = rng_.Range(1, 3);
        while (static_cast<int>(steps.size()) < length) {
          repeat(b, a);
          repeat(e, 1);
        }
        break;
      }
      case Shape::Hook:
        repeat(b, rng_.Range(2, std::max(2, length / 2) + 1));
        repeat(e, rng_.Range(1, 3));
        repeat(d, length);
        break;
      case Shape::Spiral: {
        // Inward: each run turns the same way and is one shorter every second turn.
        std::vector<int> runs = {rng_.Range(3, 5), rng_.Range(2, 4)};
        int sum = runs[0] + runs[1];
        while (sum < length) {
          runs.push_back(std::max(1, runs[runs.size() - 2] - 1));
          sum += runs.back();
        }
        const Cell dirs[4] = {b, e, d, Neg(e)};
        for (size_t i = 0; i < runs.size(); ++i) repeat(dirs[i % 4], runs[i]);
        break;
      }
      case Shape::Hug:
        repeat(b, 1);
        repeat(kHugStep, length);
        break;
      case Shape::Wander: {
        // A walk that keeps going straight more often than it turns.
        Cell cur = b;
        repeat(b, 1);
        for (int i = 0; i < length; ++i) {
          if (rng_.Range(0, 100) < 35) cur = Perpendicular(cur, rng_.Range(0, 2) == 0);
          repeat(cur, 1);
        }
        break;
      }
    }
    return steps;
  }

  // A step to a free neighbour that touches as many other snakes' cells as possible, so the body follows
  // the outline of its neighbours; none when no such neighbour touches a snake.
  std::optional<Cell> HugStep(const std::vector<Cell>& body, const std::vector<Cell>& forbidden) {
    const Cell cur = body.back();
    // The step that led here, if any: going on straight is preferred a little.
    const Cell prev = body.size() > 1 ? Cell{cur.x - body[body.size() - 2].x, cur.y - body[body.size() - 2].y} : Cell{0, 0};
    std::optional<Cell> best;
    int bestScore = -1;
    for (const Cell s : kAxes) {
      const Cell n{cur.x + s.x, cur.y + s.y};
      if (!Usable(n, body, forbidden)) continue;
      int touch = 0;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          if ((dx || dy) && Inside({n.x + dx, n.y + dy}) && occupant_[Index({n.x + dx, n.y + dy})] >= 0) ++touch;
      const int score = 100 * touch + (prev == s ? 50 : 0) + rng_.Range(0, 90);
      if (touch > 0 && score > bestScore) {
        best = s;
        bestScore = score;
      }
    }
    return best;
  }

  bool Usable(Cell c, const std::vector<Cell>& body, const std::vector<Cell>& forbidden) const {
    return Free(c) && std::find(body.begin(), body.end(), c) == body.end() &&
           std::find(forbidden.begin(), forbidden.end(), c) == forbidden.end();
  }

  // Cells from the head backwards, following the shape's plan and stopping early where the way is taken
  // or where the body would lie on its own way out; returned tail first.
  std::vector<Cell> Grow(Cell head, Cell d, Shape shape, int length) {
    std::vector<Cell> forbidden;
    {
      std::vector<Cell> crossings;
      ExitLine(w_, h_, head, d.x, d.y, forbidden, crossings);
    }
    std::vector<Cell> body = {head};
    for (Cell step : Plan(d, shape, length)) {
      if (static_cast<int>(body.size()) >= length) break;
      if (step == kHugStep) {
        const std::optional<Cell> hug = HugStep(body, forbidden);
        if (!hug) break;
        step = *hug;
      }
      const Cell next{body.back().x + step.x, body.back().y + step.y};
      if (!Usable(next, body, forbidden)) break;
      body.push_back(next);
    }
    std::reverse(body.begin(), body.end());
    return body;
  }

  int w_;
  int h_;
  DailyRandom& rng_;
  std::vector<int> occupant_;
  std::vector<std::vector<Cell>> snakes_;
  std::vector<std::vector<Cell>> lines_;
};

int PickLength(DailyRandom& rng, int cap) {
  if (rng.Range(0, 100) < 10) return rng.Range(7, std::min(14, std::max(7, cap)) + 1);
  static constexpr std::array<int, 5> kWeights = {2, 4, 4, 2, 1};
  return 2 + static_cast<int>(rng.Weighted(kWeights));
}

std::vector<std::vector<Cell>> Build(int w, int h, DailyRandom& rng) {
  Builder builder(w, h, rng);
  const int fillPercent = rng.Range(60, 76);
  const int blockBias = rng.Range(50, 101);
  const int target = w * h * fillPercent / 100;
  int filled = 0;
  int misses = 0;
  while (filled < target && misses < 8) {
    const auto heads = builder.ClearHeads();
    if (heads.empty()) break;
    const int length = PickLength(rng, std::max(w, h));
    std::optional<Candidate> chosen;
    int chosenScore = -1;
    for (int choice = 0; choice < 4; ++choice) {
      std::optional<Candidate> c = builder.Propose(heads, length);
      if (!c) continue;
      const int score = blockBias * builder.BlocksCount(c->body) + rng.Range(0, 150);
      if (score > chosenScore) {
        chosen = std::move(c);
        chosenScore = score;
      }
    }
    if (!chosen) {
      ++misses;
      continue;
    }
    filled += static_cast<int>(chosen->body.size());
    builder.Place(std::move(chosen->body));
  }
  return builder.Snakes();
}

// The ends of a snake and every cell where its direction changes.
std::vector<GridPosition> Compress(const std::vector<Cell>& cells) {
  std::vector<GridPosition> nodes = {{cells.front().x, cells.front().y}};
  for (size_t i = 1; i + 1 < cells.size(); ++i) {
    const Cell d0{cells[i].x - cells[i - 1].x, cells[i].y - cells[i - 1].y};
    const Cell d1{cells[i + 1].x - cells[i].x, cells[i + 1].y - cells[i].y};
    if (!(d0 == d1)) nodes.push_back({cells[i].x, cells[i].y});
  }
  nodes.push_back({cells.back().x, cells.back().y});
  return nodes;
}

// Colours so that touching snakes differ: greedy over the snakes, most-touching first, each taking a
// colour its neighbours do not have (spread over the colours least used so far).
std::vector<int> SpreadColours(int w, int h, const std::vector<std::vector<Cell>>& snakes, DailyRandom& rng) {
  std::vector<int> occupant(static_cast<size_t>(w * h), -1);
  for (size_t i = 0; i < snakes.size(); ++i)
    for (const Cell c : snakes[i]) occupant[static_cast<size_t>(c.x * h + c.y)] = static_cast<int>(i);
  std::vector<std::set<int>> touching(snakes.size());
  for (size_t i = 0; i < snakes.size(); ++i)
    for (const Cell c : snakes[i])
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
          const int x = c.x + dx;
          const int y = c.y + dy;
          if ((!dx && !dy) || x < 0 || x >= w || y < 0 || y >= h) continue;
          if (const int j = occupant[static_cast<size_t>(x * h + y)]; j >= 0 && j != static_cast<int>(i)) touching[i].insert(j);
        }
  std::vector<size_t> order(snakes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return touching[a].size() > touching[b].size(); });
  std::vector<int> colours(snakes.size(), 0);
  std::array<int, kColours.size()> used{};
  for (const size_t i : order) {
    std::vector<size_t> options;
    for (size_t k = 0; k < kColours.size(); ++k)
      if (std::none_of(touching[i].begin(), touching[i].end(), [&](int j) { return colours[static_cast<size_t>(j)] == kColours[k]; }))
        options.push_back(k);
    if (options.empty())
      for (size_t k = 0; k < kColours.size(); ++k) options.push_back(k);
    int low = used[options.front()];
    for (const size_t k : options) low = std::min(low, used[k]);
    std::vector<size_t> picks;
    for (const size_t k : options)
      if (used[k] <= low + 1) picks.push_back(k);
    const size_t pick = picks[static_cast<size_t>(rng.Range(0, static_cast<int>(picks.size())))];
    colours[i] = kColours[pick];
    ++used[pick];
  }
  return colours;
}

uint64_t SeedFor(int64_t dayNumber, int attempt) {
  DailyRandom mix(static_cast<uint64_t>(dayNumber) * 0x100000001B3ULL ^ 0x5E59E47D41117ULL);
  uint64_t seed = mix.Next();
  for (int i = 0; i < attempt; ++i) seed = mix.Next();
  return seed;
}

// Seconds on the countdown: a minute to look, then five seconds a snake, in tens, within the shipped range.
int TimeLimitFor(int snakes) {
  const int seconds = (60 + 5 * snakes + 9) / 10 * 10;
  return std::clamp(seconds, kMinTimeLimit, kMaxTimeLimit);
}

// The last resort, never needed by the days tried: rows of straight snakes each looking out of its own
// row, so every one of them is free.
LevelData FallbackLevel(int64_t dayNumber) {
  LevelData level;
  level.size = GridSize{kMinWidth, kMinHeight + 1};
  for (int row = 0; row <= kMinHeight; ++row) {
    Arrow arrow;
    arrow.nodes = {{kMinWidth - 2, row}, {1, row}};
    arrow.color = kColours[static_cast<size_t>(row) % kColours.size()];
    level.arrows.push_back(arrow);
  }
  level.timeLimit = TimeLimitFor(static_cast<int>(level.arrows.size()));
  level.name = "Daily " + FormatDate(FromDayNumber(dayNumber));
  return level;
}

}  // namespace

LevelData MakeDailyLevel(int64_t dayNumber) {
  for (int attempt = 0; attempt < 32; ++attempt) {
    DailyRandom rng(SeedFor(dayNumber, attempt));
    const int w = rng.Range(kMinWidth, kMaxWidth + 1);
    const int h = std::clamp(w * 3 / 2 + rng.Range(0, 3), kMinHeight, kMaxHeight);
    const std::vector<std::vector<Cell>> snakes = Build(w, h, rng);
    const int count = static_cast<int>(snakes.size());
    if (count < kMinSnakes || count > kMaxSnakes) continue;
    LevelData level;
    level.size = GridSize{w, h};
    level.name = "Daily " + FormatDate(FromDayNumber(dayNumber));
    level.timeLimit = TimeLimitFor(count);
    const std::vector<int> colours = SpreadColours(w, h, snakes, rng);
    for (size_t i = 0; i < snakes.size(); ++i) level.arrows.push_back(Arrow{Compress(snakes[i]), colours[i]});
    if (CheckLevelClearable(level).clearable) return level;
  }
  return FallbackLevel(dayNumber);
}

}  // namespace daily
