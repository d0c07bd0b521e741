#pragma once
// The screen registry: one reference to each of the game's screens. Screens register themselves on their
// first frame (or the scene sets them); the game manager, the board and the screens reach each other
// through it. It owns none of them and does nothing per frame. A screen not built (or not registered)
// reads as null, and callers skip their step.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class HomeUI;
class GameUI;
class WinUI;
class CoinUI;
class TimeOutUI;
class LevelFailUI;
class LifeOutUI;
class PauseSettingUI;
class MoreHintUI;
class ToastUI;
class TutorialPanel;
class CoinOfferUI;

class UIManager : public eng::Behaviour<UIManager> {
 public:
  UIManager() { wantsUpdate_ = false; }

  // --- fields, in declaration order (the scene may set them)
  eng::Ref<::HomeUI> homeUI;
  eng::Ref<::GameUI> gameUI;
  eng::Ref<::WinUI> winUI;
  eng::Ref<::CoinUI> coinUI;
  eng::Ref<::TimeOutUI> timeOutUI;
  eng::Ref<::LevelFailUI> levelFailUI;
  eng::Ref<::LifeOutUI> lifeOutUI;
  eng::Ref<::PauseSettingUI> pauseSettingUI;
  eng::Ref<::MoreHintUI> moreHintUI;
  eng::Ref<::ToastUI> toastUI;
  eng::Ref<::TutorialPanel> tutorialPanel;
  eng::Ref<::CoinOfferUI> coinOfferUI;  // the purse's "+" offer

  // --- read-only properties, named after the screens
  ::HomeUI* HomeUI() const { return homeUI.get(); }
  ::GameUI* GameUI() const { return gameUI.get(); }
  ::WinUI* WinUI() const { return winUI.get(); }
  ::CoinUI* CoinUI() const { return coinUI.get(); }
  ::TimeOutUI* TimeOutUI() const { return timeOutUI.get(); }
  ::LevelFailUI* LevelFailUI() const { return levelFailUI.get(); }
  ::LifeOutUI* LifeOutUI() const { return lifeOutUI.get(); }
  ::PauseSettingUI* PauseSettingUI() const { return pauseSettingUI.get(); }
  ::MoreHintUI* MoreHintUI() const { return moreHintUI.get(); }
  ::ToastUI* ToastUI() const { return toastUI.get(); }
  ::TutorialPanel* TutorialPanel() const { return tutorialPanel.get(); }
  ::CoinOfferUI* CoinOfferUI() const { return coinOfferUI.get(); }

  // --- setters (none for the toast: it comes from the scene only). Templates so this header needs no
  // screen's definition; each is instantiated where the screen's type is complete.
  template <class T> void SetHomeUI(T* ui) { homeUI = ui; }
  template <class T> void SetGameUI(T* ui) { gameUI = ui; }
  template <class T> void SetWinUI(T* ui) { winUI = ui; }
  template <class T> void SetCoinUI(T* ui) { coinUI = ui; }
  template <class T> void SetTimeOutUI(T* ui) { timeOutUI = ui; }
  template <class T> void SetLevelFailUI(T* ui) { levelFailUI = ui; }
  template <class T> void SetLifeOutUI(T* ui) { lifeOutUI = ui; }
  template <class T> void SetPauseSettingUI(T* ui) { pauseSettingUI = ui; }
  template <class T> void SetMoreHintUI(T* ui) { moreHintUI = ui; }
  template <class T> void SetTutorialPanel(T* ui) { tutorialPanel = ui; }
  template <class T> void SetCoinOfferUI(T* ui) { coinOfferUI = ui; }
};
