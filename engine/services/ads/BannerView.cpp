/*
 * Forwards a banner's calls to the current engine's ad network, which holds the banner weakly, so
 * the caller has to keep the pointer that Create returns.
 */
#include "engine/services/ads/BannerView.h"

#include "engine/core/Engine.h"
#include "engine/services/ads/SimulatedAdNetwork.h"

namespace eng::ads {

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position)
    : unitId_(std::move(unitId)), size_(size), position_(position) {}

BannerView::~BannerView() = default;

std::shared_ptr<BannerView> BannerView::Create(std::string unitId, AdSize size, AdPosition position) {
  std::shared_ptr<BannerView> banner(new BannerView(std::move(unitId), size, position));
  SimulatedAdNetwork::Get().RegisterBanner(banner);
  return banner;
}

void BannerView::LoadAd(const AdRequest&) {
  if (destroyed_) return;
  SimulatedAdNetwork::Get().LoadBanner(shared_from_this());
}

void BannerView::Show() {
  if (destroyed_) return;
  hidden_ = false;
  // Ignored while no advertisement is loaded; the load's commit then records the impression
  // itself.
  SimulatedAdNetwork::Get().RecordBannerImpression(shared_from_this());
}

void BannerView::Hide() { hidden_ = true; }

void BannerView::Destroy() {
  // The exchange lets one call alone go on to unregister, however often Destroy is called.
  if (destroyed_.exchange(true)) return;
  if (Engine::HasCurrent()) SimulatedAdNetwork::Get().UnregisterBanner(this);
}

}  // namespace eng::ads
