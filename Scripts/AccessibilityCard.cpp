/*
 * Swaps a popup between its main card and an accessibility card by switching objects below
 * Content/Board on and off. Start wires the buttons; ShowMain and ShowAccessibility do the swap
 * and keep showing_ in step with it. A click on a choice writes through a11y and then calls
 * Refresh, which reads the values back, so the rows show what was stored rather than what was
 * asked for.
 */
#include "AccessibilityCard.h"

#include <string>

#include "AccessibilitySettings.h"
#include "PauseSettingUI.h"
#include "ScreenSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

namespace {
void SetActive(eng::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}
}  // namespace

eng::GameObject* AccessibilityCard::BoardChild(const char* path) const {
  eng::Transform* t = transform()->Find(std::string("Content/Board/") + path);
  return t ? t->gameObject() : nullptr;
}

void AccessibilityCard::Start() {
  // A missing object or Button is skipped. Clearing the listeners first leaves one handler per
  // button, so a single click cannot toggle a choice twice and cancel itself.
  auto wire = [this](const char* path, auto handler) {
    eng::GameObject* go = BoardChild(path);
    if (auto* button = go ? go->GetComponent<eng::Button>() : nullptr) {
      button->onClick.RemoveAllListeners();
      button->onClick.AddListener(handler);
    }
  };
  wire(kEntryPath, [this] {
    screens::PlayButtonClick();
    ShowAccessibility();
  });
  wire("AccessibilityButtons/ReducedMotion", [this] { OnReducedMotionClicked(); });
  wire("AccessibilityButtons/InterfaceScale", [this] { OnInterfaceScaleClicked(); });
  wire("AccessibilityButtons/LeftHanded", [this] { OnLeftHandedClicked(); });
  wire("AccessibilityButtons/Back", [this] {
    screens::PlayButtonClick();
    ShowMain();
  });
  Refresh();
}

void AccessibilityCard::ShowMain() {
  showing_ = false;
  auto* popup = GetComponent<PauseSettingUI>();
  // Without a PauseSettingUI on this object the popup counts as the settings one.
  const bool pause = popup && popup->IsPauseMode();
  SetActive(BoardChild(kCardPath), false);
  SetActive(BoardChild("ToggleButtons"), true);
  SetActive(BoardChild(kEntryPath), true);
  SetActive(BoardChild("SettingButtonGroup"), !pause);
  SetActive(BoardChild("PauseButtonGroup"), pause);
  if (eng::GameObject* title = BoardChild("Top/titleText"))
    if (auto* text = title->GetComponent<eng::Text>()) text->text = pause ? "Pause" : "Settings";
}

void AccessibilityCard::ShowAccessibility() {
  showing_ = true;
  // Both button groups go off whatever the mode is; ShowMain works out again which one comes back.
  for (const char* path : {"ToggleButtons", kEntryPath, "SettingButtonGroup", "PauseButtonGroup"})
    SetActive(BoardChild(path), false);
  SetActive(BoardChild(kCardPath), true);
  if (eng::GameObject* title = BoardChild("Top/titleText"))
    if (auto* text = title->GetComponent<eng::Text>()) text->text = "Accessibility";
  Refresh();
}

// On and Off are sibling objects given opposite states: ("LeftHanded", true) activates
// AccessibilityButtons/LeftHanded/On and deactivates AccessibilityButtons/LeftHanded/Off.
void AccessibilityCard::SetSwitch(const char* row, bool on) const {
  const std::string base = std::string(kCardPath) + "/" + row;
  SetActive(BoardChild((base + "/On").c_str()), on);
  SetActive(BoardChild((base + "/Off").c_str()), !on);
}

void AccessibilityCard::Refresh() {
  SetSwitch("ReducedMotion", a11y::ReducedMotion());
  SetSwitch("LeftHanded", a11y::LeftHanded());
  if (eng::GameObject* value = BoardChild("AccessibilityButtons/InterfaceScale/Value"))
    if (auto* text = value->GetComponent<eng::Text>()) text->text = std::to_string(a11y::InterfaceScalePercent()) + " %";
}

void AccessibilityCard::OnReducedMotionClicked() {
  screens::PlayButtonClick();
  a11y::SetReducedMotion(!a11y::ReducedMotion());
  eng::Log::Info("Reduced motion {0}", a11y::ReducedMotion() ? "on" : "off");
  Refresh();
}

void AccessibilityCard::OnInterfaceScaleClicked() {
  screens::PlayButtonClick();
  // Steps from the validated current value: 100 gives 125, 125 gives 150, and 150 goes round to
  // 100.
  a11y::SetInterfaceScalePercent(a11y::NextInterfaceScale(a11y::InterfaceScalePercent()));
  eng::Log::Info("Interface scale {0} %", a11y::InterfaceScalePercent());
  Refresh();
}

void AccessibilityCard::OnLeftHandedClicked() {
  screens::PlayButtonClick();
  a11y::SetLeftHanded(!a11y::LeftHanded());
  eng::Log::Info("Left-handed {0}", a11y::LeftHanded() ? "on" : "off");
  Refresh();
}
