#pragma once
// Keyboard and switch play. Tab (Shift+Tab back) moves a visible focus ring over the standing snakes and
// then the buttons of the screen on top (in a level: the snakes, then the HUD's buttons; over a popup: the
// popup's buttons); the arrow keys move it to the nearest standing snake in their direction; Enter or Space
// sends the focused snake or presses the focused button; Escape closes the popup on top. Each move of the
// focus is announced for a screen reader ("blue snake, facing left, free").
//
// The developer keys keep their meaning: the left and right arrows step through the levels as long as no
// focus is shown (press Tab first to steer with them).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class BasePanel;
class SnakeManager;
namespace eng {
class Button;
class RectTransform;
}  // namespace eng

class KeyboardNavigator : public eng::Behaviour<KeyboardNavigator> {
 public:
  eng::Ref<eng::RectTransform> ring;  // the focus ring, on a canvas of its own over every screen

  static KeyboardNavigator* Existing();
  // Whether the arrow keys steer the focus this frame (the developer keys leave them alone then).
  static bool ArrowKeysTaken();

  bool HasFocus() const { return focusSnake_ || focusButton_; }
  SnakeManager* FocusedSnake() const { return focusSnake_.get(); }
  eng::Button* FocusedButton() const { return focusButton_.get(); }
  // What the focus is on, as announced ("" without a focus).
  std::string FocusDescription() const;

  void Update() override;
  void OnDestroy() override;
  void RemapRefs(const eng::RefRemap& remap) override;

 private:
  struct Target {
    eng::Ref<SnakeManager> snake;
    eng::Ref<eng::Button> button;
  };
  BasePanel* TopScreen() const;
  std::vector<SnakeManager*> StandingSnakes() const;
  std::vector<Target> Targets() const;
  void Step(int by);
  void StepToward(eng::Vector2 direction);
  void Activate();
  void CloseTopPopup();
  void Focus(SnakeManager* snake, eng::Button* button);
  void Clear();
  void KeepFocusValid();
  void PlaceRing();
  std::string Describe(SnakeManager* snake) const;

  eng::Ref<SnakeManager> focusSnake_;
  eng::Ref<eng::Button> focusButton_;
  eng::Ref<BasePanel> focusScreen_;
  eng::Vector2 lastFocusPoint_{0, 0};  // the focused snake's head on screen, last seen  // the screen that was on top when the focus was set
  static eng::Ref<KeyboardNavigator> instance_;
};
