#pragma once
// The first level's hint overlay: a hand pointing at the snake that can leave first. Shown when level 1
// is built, switched off at the first snake set running; once switched off it stays unseen for the run.
#include "BasePanel.h"

class TutorialPanel : public eng::Behaviour<TutorialPanel, BasePanel> {
 public:
  TutorialPanel() { wantsUpdate_ = false; }
  void Show() override { BasePanel::Show(); }
  // Deactivates the panel's object at once (no fade).
  void Hide() override;
  // Fades the hand out with the board it points into, leaving the panel on, so the next build of level 1
  // shows it again (quitting level 1 to the home screen before any tap must not leave the hand over home).
  // The fade starts from the opacity the panel has now: a panel already unseen (every level but the
  // first) stays unseen, so its hand does not flash up and probe every snake of the board being cleared.
  void FadeOutWithBoard();
};
