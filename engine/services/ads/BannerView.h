#pragma once
// A banner advertisement of the ads SDK. Made with its unit identifier, size and position; loads one
// advertisement at a time, shows and hides, and reports its events. Call on the main thread; the event
// handlers are invoked on the SDK's worker thread.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/ads/AdTypes.h"

namespace eng::ads {

class BannerView : public std::enable_shared_from_this<BannerView> {
 public:
  // A new banner, shown by default once an advertisement has loaded into it.
  static std::shared_ptr<BannerView> Create(std::string unitId, AdSize size, AdPosition position);
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  // Takes the banner off the screen for good; no event fires after this.
  void Destroy();
  // Of the loaded advertisement; none before the first load answered.
  std::optional<ResponseInfo> GetResponseInfo() const { return responseInfo_; }

  const std::string& unitId() const { return unitId_; }
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }
  bool loaded() const { return responseInfo_.has_value(); }
  bool hidden() const { return hidden_; }
  bool destroyed() const { return destroyed_.load(); }
  int creative() const { return creative_; }

  AdEvent<> OnBannerAdLoaded;
  AdEvent<LoadAdError> OnBannerAdLoadFailed;
  AdEvent<AdValue> OnAdPaid;
  AdEvent<> OnAdImpressionRecorded;
  AdEvent<> OnAdClicked;
  AdEvent<> OnAdFullScreenContentOpened;
  AdEvent<> OnAdFullScreenContentClosed;

 private:
  friend class SimulatedAdNetwork;
  BannerView(std::string unitId, AdSize size, AdPosition position);
  std::string unitId_;
  AdSize size_;
  AdPosition position_;
  bool hidden_ = false;
  bool impressionRecorded_ = false;
  int creative_ = 0;
  std::optional<ResponseInfo> responseInfo_;
  std::atomic<bool> destroyed_{false};
};

}  // namespace eng::ads
