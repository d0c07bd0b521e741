#pragma once
// The settings popup's second card: its "Accessibility" row turns the popup's card over to the reduced
// motion, larger interface and left-handed choices (same card, same close button); Back turns it back.
// Every opening of the popup starts on the first card.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace eng {
class Button;
class GameObject;
class Text;
}  // namespace eng

class AccessibilityCard : public eng::Behaviour<AccessibilityCard> {
 public:
  // Paths below the popup's "Content/Board".
  static constexpr const char* kEntryPath = "AccessibilityEntry";
  static constexpr const char* kCardPath = "AccessibilityButtons";

  // The popup's first card as its mode has it (the switches, and the settings or pause buttons).
  void ShowMain();
  // The accessibility card, its rows showing the stored choices.
  void ShowAccessibility();
  bool IsShowingAccessibility() const { return showing_; }
  // The rows' pictures and texts from the store.
  void Refresh();

  void OnReducedMotionClicked();
  void OnInterfaceScaleClicked();
  void OnLeftHandedClicked();

 protected:
  void Start() override;  // wires the rows

 private:
  eng::GameObject* BoardChild(const char* path) const;
  void SetSwitch(const char* row, bool on) const;
  bool showing_ = false;
};
