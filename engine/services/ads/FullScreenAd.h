#pragma once
// Full-screen advertisements of the ads SDK: the interstitial and the rewarded advertisement. Each is
// loaded with a unit identifier and answers once with the advertisement or an error; a loaded one can
// be shown once. Call on the main thread; load answers, event handlers and the reward callback are
// invoked on the SDK's worker thread.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/ads/AdTypes.h"

namespace eng::ads {

enum class AdFormat;

class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
 public:
  virtual ~FullScreenAd() = default;
  FullScreenAd(const FullScreenAd&) = delete;
  FullScreenAd& operator=(const FullScreenAd&) = delete;

  // Loaded, not shown yet and not destroyed.
  bool CanShowAd() const { return !shown_ && !destroyed_.load(); }
  // Releases the advertisement; no event fires after this. A showing on screen is taken down.
  void Destroy();
  std::optional<ResponseInfo> GetResponseInfo() const { return responseInfo_; }

  AdFormat format() const { return format_; }
  const std::string& unitId() const { return unitId_; }
  bool shown() const { return shown_; }
  bool destroyed() const { return destroyed_.load(); }

  AdEvent<AdValue> OnAdPaid;
  AdEvent<> OnAdImpressionRecorded;
  AdEvent<> OnAdClicked;
  AdEvent<> OnAdFullScreenContentOpened;
  AdEvent<> OnAdFullScreenContentClosed;
  AdEvent<AdError> OnAdFullScreenContentFailed;

 protected:
  FullScreenAd(AdFormat format, std::string unitId, ResponseInfo info)
      : format_(format), unitId_(std::move(unitId)), responseInfo_(std::move(info)) {}

 private:
  friend class SimulatedAdNetwork;
  AdFormat format_;
  std::string unitId_;
  std::optional<ResponseInfo> responseInfo_;
  bool shown_ = false;
  std::atomic<bool> destroyed_{false};
};

class InterstitialAd final : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd>, std::optional<LoadAdError>)>;
  // Answers once: the advertisement and no error, or no advertisement and the error.
  static void Load(const std::string& unitId, const AdRequest& request, LoadCallback callback);
  void Show();

 private:
  friend class SimulatedAdNetwork;
  using FullScreenAd::FullScreenAd;
};

class RewardedAd final : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<RewardedAd>, std::optional<LoadAdError>)>;
  static void Load(const std::string& unitId, const AdRequest& request, LoadCallback callback);
  // userEarnedReward is called once when the showing has run to its end; never when it is closed early.
  void Show(std::function<void(Reward)> userEarnedReward);

 private:
  friend class SimulatedAdNetwork;
  using FullScreenAd::FullScreenAd;
};

}  // namespace eng::ads
