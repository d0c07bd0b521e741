/*
 * Update runs in a fixed order: drop or move a focus that no longer fits the game, act on at most
 * one key press, then place the ring, so the ring shows the focus as that key left it. The focus
 * is a snake or a button, kept with the screen that was on top when it was set; a change of top
 * screen ends it. Candidates are gathered afresh for every step, so no list has to be kept in sync
 * with the board. Focus sets and announces a new focus, while Clear ends one silently.
 */
#include "KeyboardNavigator.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "AccessibilityCard.h"
#include "Announcer.h"
#include "BasePanel.h"
#include "BoardManager.h"
#include "GameManager.h"
#include "GameUI.h"
#include "CoinOfferUI.h"
#include "CoinUI.h"
#include "HomeUI.h"
#include "LevelData.h"
#include "LevelFailUI.h"
#include "LifeOutUI.h"
#include "MoreHintUI.h"
#include "PauseSettingUI.h"
#include "ScreenSupport.h"
#include "SnakeManager.h"
#include "SnakeTypeDatabase.h"
#include "SnakeTypeSO.h"
#include "TimeOutUI.h"
#include "UIManager.h"
#include "WinUI.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

// Filled by the first Update that finds it empty, so Existing returns null until a navigator has
// run one frame.
eng::Ref<KeyboardNavigator> KeyboardNavigator::instance_;

namespace {

constexpr float kRingPadding = 10;  // pixels around a focused button

// A panel counts only while it is active, visible and open to input; null or a missing CanvasGroup
// means not shown. A screen that LevelFailUI::DimIn is fading in has interactable off, so
// TopScreen passes over it.
bool Shown(BasePanel* panel) {
  eng::CanvasGroup* group = panel ? panel->canvasGroup.get() : nullptr;
  return group && panel->gameObject()->activeInHierarchy() && group->blocksRaycasts && group->interactable &&
         group->alpha > 0;
}

// The direction a snake's head looks: from its head node toward its way out.
eng::Vector2 Facing(const SnakeManager& snake) {
  // The last two path points give the direction. Fewer than two, or two that coincide, give a zero
  // vector, which FacingName turns into an empty string.
  const auto& path = snake.GetMovePath();
  if (path.size() < 2) return {0, 0};
  const eng::Vector3 a = path[path.size() - 2];
  const eng::Vector3 b = path.back();
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  return len > 0 ? eng::Vector2{dx / len, dy / len} : eng::Vector2{0, 0};
}

std::string FacingName(eng::Vector2 d) {
  // 0.38 is just under the sine of 22.5 degrees, so the circle falls into eight nearly equal
  // sectors: (0.71, 0.71) reads "up right", while (0.96, 0.28) reads "right".
  const char* vertical = d.y > 0.38f ? "up" : (d.y < -0.38f ? "down" : "");
  const char* horizontal = d.x > 0.38f ? "right" : (d.x < -0.38f ? "left" : "");
  if (*vertical && *horizontal) return std::string(vertical) + " " + horizontal;
  return *vertical ? vertical : horizontal;
}

eng::Vector2 HeadOnScreen(const SnakeManager& snake) {
  eng::Camera* camera = eng::Camera::main();
  SnakeBodySegment* head = snake.GetHead();
  // The fallback looks like a real point in the screen's corner, so a caller that must tell them
  // apart checks the head first, as StandingSnakes does.
  if (!camera || !head) return {0, 0};
  const eng::Vector3 s = camera->WorldToScreenPoint(head->transform()->position());
  return {s.x, s.y};
}

std::string ButtonName(eng::Button& button) {
  // The button's own words ("Play Level 2", "Next + 40"), else its name.
  std::string words;
  for (eng::Text* text : button.gameObject()->GetComponentsInChildren<eng::Text>())
    if (text && text->gameObject()->activeInHierarchy() && !text->text.empty()) words += (words.empty() ? "" : " ") + text->text;
  if (!words.empty()) return words + " button";
  std::string name = button.gameObject()->name();
  // "RestartBtn" becomes "Restart"; a name that is just "Btn" stays whole, so something is left to
  // say.
  if (name.size() > 3 && name.compare(name.size() - 3, 3, "Btn") == 0) name.resize(name.size() - 3);
  // "ZoomIn" -> "Zoom in"
  std::string spoken;
  for (size_t i = 0; i < name.size(); ++i) {
    // The cast matters for bytes above 127: a negative char passed to the cctype functions is
    // undefined behaviour.
    if (i > 0 && std::isupper(static_cast<unsigned char>(name[i]))) spoken += ' ';
    spoken += static_cast<char>(i > 0 ? std::tolower(static_cast<unsigned char>(name[i])) : name[i]);
  }
  return spoken + " button";
}

}  // namespace

KeyboardNavigator* KeyboardNavigator::Existing() { return instance_.get(); }

bool KeyboardNavigator::ArrowKeysTaken() {
  KeyboardNavigator* nav = Existing();
  return nav && nav->HasFocus();
}

void KeyboardNavigator::OnDestroy() {
  // Only the registered navigator unregisters itself, so destroying a second one leaves the first
  // reachable.
  if (instance_.raw() == this) instance_.reset();
}

void KeyboardNavigator::RemapRefs(const eng::RefRemap& remap) {
  remap(ring);
  remap(focusSnake_);
  remap(focusButton_);
  remap(focusScreen_);
}

BasePanel* KeyboardNavigator::TopScreen() const {
  UIManager* ui = screens::Registry();
  if (!ui) return nullptr;
  // Popups first (the later built lie on top), then the full screens.
  BasePanel* order[] = {ui->CoinOfferUI(), ui->PauseSettingUI(), ui->MoreHintUI(), ui->TimeOutUI(), ui->LifeOutUI(),
                        ui->LevelFailUI(), ui->WinUI(),          ui->GameUI(),     ui->HomeUI()};
  // The first match wins: with the pause popup shown over a level, GameUI is not returned, and its
  // snakes and buttons drop out of Targets.
  for (BasePanel* panel : order)
    if (Shown(panel)) return panel;
  return nullptr;
}

std::vector<SnakeManager*> KeyboardNavigator::StandingSnakes() const {
  std::vector<SnakeManager*> out;
  GameManager* gm = GameManager::Existing();
  BoardManager* board = gm ? gm->GetBoardManager() : nullptr;
  // Outside of play the list is empty, which also takes the snakes out of Tab and arrow steering.
  if (!board || !gm->IsPlaying()) return out;
  for (const auto& ref : board->GetSnakes())
    if (SnakeManager* s = ref.get(); s && !s->isMoving && s->GetHead()) out.push_back(s);
  // Reading order: top to bottom, then left to right, by the heads on screen.
  std::stable_sort(out.begin(), out.end(), [](SnakeManager* a, SnakeManager* b) {
    const eng::Vector2 pa = HeadOnScreen(*a), pb = HeadOnScreen(*b);
    // Screen y grows upward, so the larger y comes first.
    if (std::fabs(pa.y - pb.y) > 1) return pa.y > pb.y;
    return pa.x < pb.x;
  });
  return out;
}

std::vector<KeyboardNavigator::Target> KeyboardNavigator::Targets() const {
  // Each entry fills one of its two references and leaves the other empty; Step hands both to
  // Focus as they are.
  std::vector<Target> out;
  BasePanel* top = TopScreen();
  if (!top) return out;
  UIManager* ui = screens::Registry();
  if (ui && top == ui->GameUI())
    for (SnakeManager* s : StandingSnakes()) out.push_back({eng::Ref<SnakeManager>(s), {}});
  std::vector<eng::GameObject*> holders = {top->gameObject()};
  // The coin purse's buttons belong to the screens it stands on.
  if (ui && (top == ui->HomeUI() || top == ui->WinUI()) && ui->CoinUI()) holders.push_back(ui->CoinUI()->gameObject());
  // The current level's node on the road does what the play button does: the keys reach play alone.
  const eng::Button* sameAsPlay = ui && ui->HomeUI() ? ui->HomeUI()->CurrentNodeBtn() : nullptr;
  // Buttons that are inactive or not interactable are left out, so Tab does not stop on something
  // that cannot be pressed. The screen's own buttons come before the purse's.
  for (eng::GameObject* holder : holders)
    for (eng::Button* b : holder->GetComponentsInChildren<eng::Button>())
      if (b && b != sameAsPlay && b->gameObject()->activeInHierarchy() && b->IsInteractable())
        out.push_back({{}, eng::Ref<eng::Button>(b)});
  return out;
}

void KeyboardNavigator::Focus(SnakeManager* snake, eng::Button* button) {
  // Stored while the snake still exists, because KeepFocusValid needs the point after the snake
  // has gone.
  if (snake) lastFocusPoint_ = HeadOnScreen(*snake);
  // Both references are overwritten, so moving to a button drops the snake and the other way
  // round. HasFocus and the ring rely on one of them being empty.
  focusSnake_ = snake;
  focusButton_ = button;
  focusScreen_ = TopScreen();
  // Comes last because FocusDescription reads the references just stored.
  announcer::Announce(FocusDescription());
}

void KeyboardNavigator::Clear() {
  focusSnake_.reset();
  focusButton_.reset();
  focusScreen_.reset();
}

std::string KeyboardNavigator::Describe(SnakeManager* snake) const {
  // Stays "a" when no colour type is found, so the phrase still reads "a snake, facing up, free".
  std::string colour = "a";
  GameManager* gm = GameManager::Existing();
  BoardManager* board = gm ? gm->GetBoardManager() : nullptr;
  const std::string& name = snake->gameObject()->name();
  const LevelData* level = board ? board->GetLevelData() : nullptr;
  // Snakes are named "Snake_<index>" after their place in the level's list.
  if (level && board->snakeTypeDatabase && name.rfind("Snake_", 0) == 0) {
    // "Snake_12" gives 12. A negative number would turn into a huge size_t and fail the range
    // check below.
    const size_t index = static_cast<size_t>(std::atoi(name.c_str() + 6));
    if (index < level->arrows.size())
      if (const SnakeTypeSO* type = board->snakeTypeDatabase->GetSnakeTypeByColorID(level->arrows[index].color)) {
        colour = type->typeName;
        std::transform(colour.begin(), colour.end(), colour.begin(), [](unsigned char c) { return std::tolower(c); });
      }
  }
  bool blocked = false;
  if (board) {
    // Recalculated before the read, so the spoken state fits the board at this moment. Without a
    // board the snake is called free.
    board->CalculateObstacleCountsForAllSnakes();
    blocked = snake->obstacleCount > 0;
  }
  return colour + " snake, facing " + FacingName(Facing(*snake)) + ", " + (blocked ? "blocked" : "free");
}

std::string KeyboardNavigator::FocusDescription() const {
  if (SnakeManager* s = focusSnake_.get()) return Describe(s);
  if (eng::Button* b = focusButton_.get()) return ButtonName(*b);
  return "";
}

void KeyboardNavigator::Step(int by) {
  const std::vector<Target> targets = Targets();
  if (targets.empty()) return;
  int at = -1;
  // The focus is searched for by pointer because the list is rebuilt on each press and positions
  // shift. A focused snake that is moving is not in the list, so at stays -1.
  for (size_t i = 0; i < targets.size(); ++i)
    if ((focusSnake_ && targets[i].snake.get() == focusSnake_.get()) ||
        (focusButton_ && targets[i].button.get() == focusButton_.get()))
      at = static_cast<int>(i);
  const int n = static_cast<int>(targets.size());
  // Without a match, Tab starts at the first target and Shift+Tab at the last. Otherwise the index
  // wraps: with 5 targets, going back from 0 gives (-1 % 5 + 5) % 5 = 4. The added n is needed
  // because % keeps the negative sign.
  const int next = at < 0 ? (by > 0 ? 0 : n - 1) : ((at + by) % n + n) % n;
  Focus(targets[static_cast<size_t>(next)].snake.get(), targets[static_cast<size_t>(next)].button.get());
}

void KeyboardNavigator::StepToward(eng::Vector2 dir) {
  const std::vector<SnakeManager*> snakes = StandingSnakes();
  if (snakes.empty()) return;
  SnakeManager* from = focusSnake_.get();
  // With no focus, or with a button focused, the direction is ignored and the first snake in
  // reading order is taken.
  if (!from) {
    Focus(snakes.front(), nullptr);
    return;
  }
  const eng::Vector2 origin = HeadOnScreen(*from);
  SnakeManager* best = nullptr;
  float bestScore = 0;
  for (SnakeManager* s : snakes) {
    if (s == from) continue;
    const eng::Vector2 p = HeadOnScreen(*s);
    const float dx = p.x - origin.x, dy = p.y - origin.y;
    // dir has length 1, so this is the distance in pixels along it, and across below is the
    // sideways distance.
    const float along = dx * dir.x + dy * dir.y;
    // Drops heads behind or level with the origin, which would otherwise win with a small or
    // negative score.
    if (along <= 0.5f) continue;
    const float across = std::fabs(dx * dir.y - dy * dir.x);
    // Steering right, a head at offset (100, 0) scores 100 and one at (60, 30) scores 60 + 2 * 30
    // = 120, so the first wins although the second is closer.
    const float score = along + 2 * across;  // the nearest in that direction, straight ahead preferred
    if (!best || score < bestScore) {
      best = s;
      bestScore = score;
    }
  }
  // With nothing in that direction the focus stays put and nothing is announced.
  if (best) Focus(best, nullptr);
}

void KeyboardNavigator::Activate() {
  if (SnakeManager* s = focusSnake_.get()) {
    GameManager* gm = GameManager::Existing();
    // The focus stays on the sent snake; KeepFocusValid moves it on once the board no longer lists
    // that snake.
    if (BoardManager* board = gm ? gm->GetBoardManager() : nullptr) board->SendSnake(s);
    return;
  }
  if (eng::Button* b = focusButton_.get()) {
    b->Press();
    // A press that changed screens leaves the focus for the next Tab.
    if (TopScreen() != focusScreen_.get()) Clear();
  }
}

void KeyboardNavigator::CloseTopPopup() {
  BasePanel* top = TopScreen();
  UIManager* ui = screens::Registry();
  // Escape acts on popups only; the game, home and win screens ignore it.
  if (!top || !ui || top == ui->GameUI() || top == ui->HomeUI() || top == ui->WinUI()) return;
  // An open accessibility card goes back to the popup's main card first, so closing the popup
  // itself takes another Escape.
  if (auto* card = top->GetComponent<AccessibilityCard>(); card && card->IsShowingAccessibility()) {
    screens::PlayButtonClick();
    card->ShowMain();
    Clear();
    return;
  }
  for (eng::Button* b : top->gameObject()->GetComponentsInChildren<eng::Button>()) {
    const std::string& name = b->gameObject()->name();
    // The names must match exactly; a popup without such an active button ignores Escape.
    if (b->gameObject()->activeInHierarchy() && (name == "Close" || name == "CloseBtn" || name == "closeBtn")) {
      b->Press();
      Clear();
      return;
    }
  }
}

void KeyboardNavigator::KeepFocusValid() {
  if (!HasFocus()) return;
  // Checked before the rest, since a snake or button may still exist underneath a popup that has
  // just opened.
  if (focusScreen_.get() != TopScreen()) {
    Clear();
    return;
  }
  if (focusButton_) {
    eng::Button* b = focusButton_.get();
    // A button that merely stops being interactable keeps the focus; the next Step does not find
    // it and starts from an end of the list.
    if (!b || !b->gameObject()->activeInHierarchy()) Clear();
    return;
  }
  SnakeManager* s = focusSnake_.get();
  GameManager* gm = GameManager::Existing();
  BoardManager* board = gm ? gm->GetBoardManager() : nullptr;
  const bool onBoard = s && board &&
                       std::any_of(board->GetSnakes().begin(), board->GetSnakes().end(),
                                   [s](const eng::Ref<SnakeManager>& r) { return r.get() == s; });
  if (onBoard) {
    // A snake that runs or slides back after a bump keeps the focus until it has left the board.
    lastFocusPoint_ = HeadOnScreen(*s);
    return;
  }
  // The focused snake has left: the focus moves on to the standing snake nearest to where it was.
  const std::vector<SnakeManager*> snakes = StandingSnakes();
  // No snake is left standing, or play has ended, so there is nowhere to move on to.
  if (snakes.empty()) {
    Clear();
    return;
  }
  const eng::Vector2 origin = lastFocusPoint_;
  SnakeManager* best = snakes.front();
  // Negative means none measured yet. Squared distances are enough for comparing.
  float bestDist = -1;
  for (SnakeManager* c : snakes) {
    const eng::Vector2 p = HeadOnScreen(*c);
    const float d = (p.x - origin.x) * (p.x - origin.x) + (p.y - origin.y) * (p.y - origin.y);
    if (bestDist < 0 || d < bestDist) {
      best = c;
      bestDist = d;
    }
  }
  Focus(best, nullptr);
}

void KeyboardNavigator::PlaceRing() {
  eng::RectTransform* rect = ring.get();
  if (!rect) return;
  eng::Rect box{};
  bool show = false;
  if (SnakeManager* s = focusSnake_.get()) {
    GameManager* gm = GameManager::Existing();
    BoardManager* board = gm ? gm->GetBoardManager() : nullptr;
    eng::Camera* camera = eng::Camera::main();
    if (camera && board && s->GetHead()) {
      const eng::Vector3 c = s->GetHead()->transform()->position();
      // The box reaches 0.65 of a node spacing to each side of the head, 1.3 across. Projecting
      // its corners makes the ring follow the camera's zoom.
      const float half = board->GetNodeSpacing() * 0.65f;
      const eng::Vector3 lo = camera->WorldToScreenPoint({c.x - half, c.y - half, 0});
      const eng::Vector3 hi = camera->WorldToScreenPoint({c.x + half, c.y + half, 0});
      box = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
      show = true;
    }
  } else if (eng::Button* b = focusButton_.get()) {
    if (auto* r = b->gameObject()->GetComponent<eng::RectTransform>()) {
      const eng::Rect s = r->screenRect();
      box = {s.x - kRingPadding, s.y - kRingPadding, s.width + 2 * kRingPadding, s.height + 2 * kRingPadding};
      show = true;
    }
  }
  if (rect->gameObject()->activeSelf() != show) rect->gameObject()->SetActive(show);
  if (!show) return;
  float scale = 1;
  // Climbs to the root, so the outermost canvas decides the scale. The box is in pixels but the
  // ring is laid out in canvas units: at scale 2, a 300 pixel wide button plus padding is 320
  // pixels, or 160 units.
  for (eng::Transform* t = rect->transform(); t; t = t->parent())
    if (auto* canvas = t->gameObject()->GetComponent<eng::Canvas>()) scale = canvas->scaleFactor();
  if (scale <= 0) scale = 1;
  const eng::Vector2 pos{box.x / scale, box.y / scale};
  const eng::Vector2 size{box.width / scale, box.height / scale};
  // Written only on a change, so a ring at rest touches nothing.
  if (rect->anchoredPosition.x != pos.x || rect->anchoredPosition.y != pos.y) rect->anchoredPosition = pos;
  if (rect->sizeDelta.x != size.x || rect->sizeDelta.y != size.y) rect->sizeDelta = size;
}

void KeyboardNavigator::Update() {
  if (!instance_) instance_ = this;
  const bool shift = eng::Inputs::GetKey(eng::KeyCode::LeftShift) || eng::Inputs::GetKey(eng::KeyCode::RightShift);
  // Has to precede the keys: otherwise Enter could act on a focus from a screen no longer on top,
  // and the left and right arrows would steer for a focus that has ended.
  KeepFocusValid();
  if (eng::Inputs::GetKeyDown(eng::KeyCode::Tab)) {
    Step(shift ? -1 : 1);
  } else if (eng::Inputs::GetKeyDown(eng::KeyCode::Escape)) {
    CloseTopPopup();
  } else if (eng::Inputs::GetKeyDown(eng::KeyCode::Return) || eng::Inputs::GetKeyDown(eng::KeyCode::Space)) {
    Activate();
  } else {
    // Up and down always steer; left and right only once a focus is shown (else they are developer keys).
    const bool steering = HasFocus();
    if (eng::Inputs::GetKeyDown(eng::KeyCode::UpArrow)) StepToward({0, 1});
    else if (eng::Inputs::GetKeyDown(eng::KeyCode::DownArrow)) StepToward({0, -1});
    else if (steering && eng::Inputs::GetKeyDown(eng::KeyCode::LeftArrow)) StepToward({-1, 0});
    else if (steering && eng::Inputs::GetKeyDown(eng::KeyCode::RightArrow)) StepToward({1, 0});
  }
  PlaceRing();
}
