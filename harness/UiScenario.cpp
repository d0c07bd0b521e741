/*
 * Gives scenario scripts a view of the live interface and a way to press it. The dump walks down
 * from the canvases and writes the screens it finds showing to JSON, with their texts and buttons.
 * The step and the checks look up one object by its path and answer with a pass flag and a message
 * saying what was found. A wrong argument count throws instead, so a malformed script line is kept
 * apart from a failed expectation. Steps that read positions run the layout first.
 */
#include "UiScenario.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "Scenario.h"
#include "Scripts/BasePanel.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIService.h"

namespace serpentine {

namespace {

using nlohmann::json;
using CR = ScenarioRunner::CheckResult;

// Climbs from the object to its root, putting each parent's name in front, so a button comes out
// as "Canvas/ButtonBar/Start".
std::string PathOf(const eng::GameObject* go) {
  std::string path = go->name();
  for (eng::Transform* t = go->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
  return path;
}

// A canvas group counts only when its direct parent carries the canvas; a group deeper down is
// taken as part of some screen.
bool IsScreen(const eng::GameObject* go) {
  if (go->GetComponent<BasePanel>()) return true;
  eng::Transform* parent = go->transform()->parent();
  return go->GetComponent<eng::CanvasGroup>() && parent && parent->gameObject()->GetComponent<eng::Canvas>();
}

// Walks depth first, so an outer screen lands in the array before the screens nested in it. An
// inactive object ends its branch, while one that is merely not visible is left out and its
// children are still tried.
void Collect(eng::UIService& ui, eng::GameObject* go, json& screens) {
  if (!go->activeInHierarchy()) return;
  if (IsScreen(go) && ui.IsVisible(go)) {
    json s = {{"path", PathOf(go)}, {"alpha", ui.EffectiveAlpha(go)}};
    if (auto* g = go->GetComponent<eng::CanvasGroup>()) {
      s["blocksRaycasts"] = g->blocksRaycasts;
      s["interactable"] = g->interactable;
    }
    // Only x is reported, so a screen scaled unevenly shows just its horizontal scale.
    if (auto* rt = go->GetComponent<eng::RectTransform>()) s["scale"] = rt->localScale().x;
    json texts = json::array(), buttons = json::array();
    // The search covers the whole subtree: a text inside a nested screen is listed under the outer
    // screen as well.
    for (eng::Text* t : go->GetComponentsInChildren<eng::Text>())
      if (t->enabled() && ui.IsVisible(t->gameObject()))
        texts.push_back({{"path", PathOf(t->gameObject())}, {"text", t->text}});
    for (eng::Button* b : go->GetComponentsInChildren<eng::Button>())
      if (ui.IsVisible(b->gameObject()))
        buttons.push_back({{"path", PathOf(b->gameObject())}, {"interactable", b->IsInteractable()}});
    s["texts"] = texts;
    s["buttons"] = buttons;
    screens.push_back(s);
  }
  eng::Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) Collect(ui, t->GetChild(i)->gameObject(), screens);
}

// Whether a graphic belongs to the object's subtree.
bool Under(const eng::GameObject* go, const eng::Graphic* g) {
  // Starts at the graphic's own object, so a graphic sitting directly on the target counts as
  // under it.
  for (eng::Transform* t = g->transform(); t; t = t->parent())
    if (t->gameObject() == go) return true;
  return false;
}

}  // namespace

json DumpScreens(eng::Engine& engine) {
  json screens = json::array();
  eng::UIService* ui = engine.services().Find<eng::UIService>();
  // Without an interface service the dump is an empty array, not an error.
  if (!ui) return screens;
  ui->Layout();
  for (eng::Canvas* c : engine.tree().FindObjectsOfType<eng::Canvas>()) Collect(*ui, c->gameObject(), screens);
  return screens;
}

void InstallUiScenario(ScenarioRunner& runner, eng::Engine& engine) {
  runner.AddStep("tap-ui", [&engine, &runner](const std::vector<std::string>& a) {
    if (a.size() != 1) throw std::invalid_argument("usage: tap-ui PATH");
    eng::GameObject* go = FindScenarioObject(engine, a[0], true);
    if (!go) return CR{false, "no such object"};
    if (!go->activeInHierarchy()) return CR{false, "it inactive"};
    auto* rt = go->GetComponent<eng::RectTransform>();
    if (!rt) return CR{false, "no rect transform on it"};
    eng::UIService& ui = eng::UIService::Get();
    // The centre is read from the screen rectangle next, so pending layout changes have to be
    // applied before it.
    ui.Layout();
    eng::Vector2 p = rt->screenRect().center();
    // The tap goes where a player's finger would: whatever is on top there gets it.
    eng::Graphic* top = ui.Raycast(p);
    if (!top) return CR{false, "nothing taking taps at its centre"};
    // A hit on a child, such as a button's label, is accepted. Anything else means the target is
    // covered, and the message names what covers it.
    if (!Under(go, top)) return CR{false, PathOf(top->gameObject()) + " on top at its centre"};
    runner.TapScreen(p.x, p.y);
    return CR{true, ""};
  }, "tap-ui PATH");

  runner.AddCheck("text", [&engine](const std::vector<std::string>& a) {
    if (a.size() != 2) throw std::invalid_argument("usage: text PATH \"TEXT\"");
    eng::GameObject* go = FindScenarioObject(engine, a[0], true);
    if (!go) return CR{false, "no such object"};
    eng::Text* t = go->GetComponent<eng::Text>();
    // The object's own text wins; a button path without one falls back to a text below it.
    if (!t) t = go->GetComponentInChildren<eng::Text>(true);
    if (!t) return CR{false, "no text on it"};
    // The comparison is exact, including case and spaces. The message carries the text found,
    // whether the check passes or not.
    return CR{t->text == a[1], "\"" + t->text + "\""};
  }, "text PATH \"TEXT\"");

  // Shared by both checks, which each keep their own copy. A missing object fails "hidden" as well
  // as "visible", so a mistyped path cannot pass as hidden.
  auto visibility = [&engine](const std::vector<std::string>& a, bool wantVisible) {
    if (a.size() != 1) throw std::invalid_argument(wantVisible ? "usage: visible PATH" : "usage: hidden PATH");
    eng::GameObject* go = FindScenarioObject(engine, a[0], true);
    if (!go) return CR{false, "no such object"};
    eng::UIService& ui = eng::UIService::Get();
    float alpha = ui.EffectiveAlpha(go);
    std::string found = !go->activeInHierarchy() ? "inactive" : alpha > 0 ? "visible, opacity " + std::to_string(alpha)
                                                                            : "opacity 0";
    // Any opacity above zero counts as visible: at 0.3, halfway through a fade, "visible" passes
    // and "hidden" fails.
    return CR{(alpha > 0) == wantVisible, found};
  };
  runner.AddCheck("visible", [visibility](const std::vector<std::string>& a) { return visibility(a, true); },
                  "visible PATH");
  runner.AddCheck("hidden", [visibility](const std::vector<std::string>& a) { return visibility(a, false); },
                  "hidden PATH");
}

}  // namespace serpentine
