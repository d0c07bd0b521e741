/*
 * Passes loads and shows of both full-screen formats to the current engine's ad network, and wraps
 * each load callback so that the network's base-class pointer reaches the caller as its own type.
 * Destroy sets a flag, which the network tests before it fires an event.
 */
#include "engine/services/ads/FullScreenAd.h"

#include "engine/core/Engine.h"
#include "engine/services/ads/SimulatedAdNetwork.h"

namespace eng::ads {

void FullScreenAd::Destroy() {
  // The network takes a showing of a destroyed advertisement down at the next frame's start.
  destroyed_.store(true);
}

void InterstitialAd::Load(const std::string& unitId, const AdRequest&, LoadCallback callback) {
  SimulatedAdNetwork::Get().LoadFullScreen(
      AdFormat::Interstitial, unitId,
      [callback = std::move(callback)](std::shared_ptr<FullScreenAd> ad, std::optional<LoadAdError> error) {
        // The cast holds because LoadFullScreen builds an InterstitialAd for this format; on an
        // error the pointer is null and stays null.
        if (callback) callback(std::static_pointer_cast<InterstitialAd>(std::move(ad)), std::move(error));
      });
}

void InterstitialAd::Show() { SimulatedAdNetwork::Get().Show(shared_from_this(), nullptr); }

void RewardedAd::Load(const std::string& unitId, const AdRequest&, LoadCallback callback) {
  SimulatedAdNetwork::Get().LoadFullScreen(
      AdFormat::Rewarded, unitId,
      [callback = std::move(callback)](std::shared_ptr<FullScreenAd> ad, std::optional<LoadAdError> error) {
        if (callback) callback(std::static_pointer_cast<RewardedAd>(std::move(ad)), std::move(error));
      });
}

void RewardedAd::Show(std::function<void(Reward)> userEarnedReward) {
  SimulatedAdNetwork::Get().Show(shared_from_this(), std::move(userEarnedReward));
}

}  // namespace eng::ads
