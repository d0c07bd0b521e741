/*
 * Creates one object carrying the advertising controller and writes its Android and iOS
 * identifiers pair by pair. The settings are assigned after AddComponent returns, so the
 * controller's constructor runs without them. The caller gets the object, not the component.
 */
#include "AdsSetup.h"

#include "Scripts/AdsControl.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

eng::GameObject* CreateAdsControlObject() {
  eng::GameObject* go = eng::CreateGameObject("AdsControl");
  auto* ads = go->AddComponent<AdsControl>();
  ads->useTestAds = false;
  ads->Android_AppID = "simnet-pub-4810290117~2043";
  ads->IOS_AppID = "simnet-pub-4810290117~2044";
  ads->Android_Banner_Key = "simnet-pub-4810290117/3001";
  ads->IOS_Banner_Key = "simnet-pub-4810290117/3101";
  ads->Android_Interestital_Key = "simnet-pub-4810290117/3002";
  ads->IOS_Interestital_Key = "simnet-pub-4810290117/3102";
  ads->Android_RW_Key = "simnet-pub-4810290117/3003";
  ads->IOS_RW_Key = "simnet-pub-4810290117/3103";
  ads->enableConsentDebugging = false;
  return go;
}
