#include "TutorialPanel.h"

#include "engine/core/GameObject.h"

void TutorialPanel::Hide() { gameObject()->SetActive(false); }
