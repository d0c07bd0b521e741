/*
 * Plays an ad network inside the engine: requests decide their outcome when called, then wait in
 * pending_ until their simulated latency has passed. At a frame's start the due ones are taken
 * out; their commit parts change state on the main thread, then their deliver parts run on a
 * worker thread while the main thread waits, or on the main thread under Emscripten. A form or a
 * showing occupies the screen one at a time, and while one is up the game's input is blocked. The
 * overlay mirrors this state and calls back with the user's taps.
 */
#include "engine/services/ads/SimulatedAdNetwork.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/UIService.h"
#include "engine/services/ads/AdsOverlay.h"
#include "engine/services/ads/BannerView.h"
#include "engine/services/ads/FullScreenAd.h"

namespace eng::ads {

namespace {
constexpr const char* kConsentFile = "consent.txt";
constexpr const char* kConsentKey = "ConsentGiven";
constexpr const char* kAdapter = "SimulatedHouseAdapter";
constexpr double kOneFrame = 1.0 / 60.0;
constexpr double kShowingFrame = 1.0 / 30.0;  // how often a showing's countdown and bar move

// Accepts exactly 32 characters, digits and upper-case A to F; the same identifier in lower case
// is refused.
bool IsHashedDeviceId(std::string_view id) {
  if (id.size() != 32) return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

struct FailureEntry {
  Failure failure;
  const char* name;
};
// Both directions of the name lookup read this table, so a new Failure needs a row here or it gets
// an empty name and cannot be parsed. A name must not contain a comma, since ParseFailures splits
// on it.
constexpr FailureEntry kFailures[] = {
    {Failure::ConsentUpdate, "consent-update"}, {Failure::ConsentSilent, "consent-silent"},
    {Failure::ConsentForm, "consent-form"},     {Failure::PrivacyForm, "privacy-form"},
    {Failure::BannerLoad, "banner"},            {Failure::InterstitialLoad, "interstitial"},
    {Failure::RewardedLoad, "rewarded"},        {Failure::Show, "show"},
};
}  // namespace

// ---------------------------------------------------------------- names and identifiers

std::string AdError::ToString() const { return message + " (code " + std::to_string(code) + ")"; }

std::string ResponseInfo::ToString() const {
  return "{ ResponseId: " + responseId + ", Adapter: " + adapterClassName + " }";
}

// The switch has no default, so a compiler can warn when a new enumerator lacks a case; the return
// after it serves values outside the enumeration.
const char* ConsentStatusName(ConsentStatus s) {
  switch (s) {
    case ConsentStatus::Unknown: return "Unknown";
    case ConsentStatus::NotRequired: return "NotRequired";
    case ConsentStatus::Required: return "Required";
    case ConsentStatus::Obtained: return "Obtained";
  }
  return "Unknown";
}

const char* PrivacyOptionsRequirementStatusName(PrivacyOptionsRequirementStatus s) {
  switch (s) {
    case PrivacyOptionsRequirementStatus::Unknown: return "Unknown";
    case PrivacyOptionsRequirementStatus::NotRequired: return "NotRequired";
    case PrivacyOptionsRequirementStatus::Required: return "Required";
  }
  return "Unknown";
}

const char* AdFormatName(AdFormat f) {
  switch (f) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
  }
  return "banner";
}

const char* TestUnitId(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return kTestBannerUnitId;
    case AdFormat::Interstitial: return kTestInterstitialUnitId;
    case AdFormat::Rewarded: return kTestRewardedUnitId;
  }
  return kTestBannerUnitId;
}

// Accepts the format's own test identifier, or the prefix followed by digits, a slash and digits.
// For "simnet-pub-12/34" the rest is "12/34", the slash is at 2 and both sides are digits. The
// prefixed form is accepted for whichever format is asked.
bool IsServedUnitId(AdFormat format, std::string_view unitId) {
  if (unitId == TestUnitId(format)) return true;
  constexpr std::string_view kPrefix = "simnet-pub-";
  if (unitId.substr(0, kPrefix.size()) != kPrefix) return false;
  std::string_view rest = unitId.substr(kPrefix.size());
  size_t slash = rest.find('/');
  // Empty sides have to be refused here, because all_of is true for an empty range. A second slash
  // needs no test: it lands in the right-hand part and fails as a non-digit.
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == rest.size()) return false;
  auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
  };
  return digits(rest.substr(0, slash)) && digits(rest.substr(slash + 1));
}

const char* FailureName(Failure f) {
  for (const auto& e : kFailures)
    if (e.failure == f) return e.name;
  return "";
}

std::optional<Failure> FailureFromName(std::string_view name) {
  for (const auto& e : kFailures)
    if (name == e.name) return e.failure;
  return std::nullopt;
}

// Splits at commas and skips empty items, so "banner,,show" gives two failures. At an unknown name
// it stops, copies that name to bad when bad is not null, and returns false; out then keeps the
// items read before it.
bool ParseFailures(std::string_view list, std::set<Failure>* out, std::string* bad) {
  out->clear();
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    if (item.empty()) continue;
    auto f = FailureFromName(item);
    if (!f) {
      if (bad) *bad = std::string(item);
      return false;
    }
    out->insert(*f);
  }
  return true;
}

// The list must never be empty: NextCreative and the overlay take an index modulo its size.
const std::vector<HouseAd>& HouseAds() {
  static const std::vector<HouseAd> ads = {
      {"Knot Garden", "Untangle the vines. 600 calm levels.", "Play free", "4.8", 0x5BBF7A},
      {"Lantern Tides", "Guide every lantern home.", "Try it", "4.6", 0xF2A541},
      {"Pebble Post", "Sort the mail before the tide.", "Install", "4.7", 0x5DA9E9},
  };
  return ads;
}

// ---------------------------------------------------------------- service

SimulatedAdNetwork::SimulatedAdNetwork() : rng_(config_.seed), mainThread_(std::this_thread::get_id()) {
  if (Engine::HasCurrent()) {
    engine_ = &Engine::Current();
    // Starting from the present time keeps the first frame's step from counting the time before
    // the network was made.
    lastTime_ = engine_->time().unscaledTime;
    engine_->services().Get<UIService>();
  }
}

SimulatedAdNetwork::~SimulatedAdNetwork() {
  {
    // Setting the flag under the mutex means the worker cannot test it, miss the change and then
    // sleep through the notification. A callback already running is finished before join returns.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

SimulatedAdNetwork& SimulatedAdNetwork::Get() { return Engine::Current().services().Get<SimulatedAdNetwork>(); }

// Replaces all settings, including failures switched on by SetFailure, and seeds the generator
// again, so the same seed and the same loads give the same fills. Draws lie in [0, 1) and fill
// when below fillRate: 0 never fills and 1 does each time. Answers already pending keep their
// outcome and due time.
void SimulatedAdNetwork::Configure(NetworkConfig config) {
  config_ = std::move(config);
  config_.fillRate = std::clamp(config_.fillRate, 0.0, 1.0);
  config_.latency = std::max(0.0, config_.latency);
  rng_.seed(config_.seed);
}

void SimulatedAdNetwork::SetFailure(Failure f, bool on) {
  if (on)
    config_.failures.insert(f);
  else
    config_.failures.erase(f);
}

// Queues one answer in two parts, either of which may be null: commit changes network state on the
// main thread, deliver calls the user's code afterwards. With delay 0.5 at time 10 it falls due at
// 10.5; equal due times are settled by the sequence number. The consent flag marks answers that
// HoldConsentAnswers can keep back.
void SimulatedAdNetwork::Schedule(double delay, bool consent, std::function<void()> commit,
                                  std::function<void()> deliver) {
  double now = engine_ ? engine_->time().unscaledTime : 0;
  pending_.push_back({now + delay, nextSeq_++, consent, std::move(commit), std::move(deliver)});
  // A window that sleeps between frames still wakes for the answer (at least one frame later).
  if (engine_) engine_->pacing().WakeAt(engine_->time().time + std::max(delay, kOneFrame));
}

size_t SimulatedAdNetwork::pendingAnswers() const { return pending_.size(); }

void SimulatedAdNetwork::HoldConsentAnswers(bool hold) { holdConsent_ = hold; }

void SimulatedAdNetwork::ReleaseConsentAnswers() {
  holdConsent_ = false;
  // Answers that were held past their time come due now, not at their old time.
  double now = engine_ ? engine_->time().unscaledTime : 0;
  // An answer due at 3 and released at 5 moves to 5, while one due at 7 stays at 7.
  for (auto& p : pending_)
    if (p.consent) p.due = std::max(p.due, now);
}

void SimulatedAdNetwork::EnsureWorker() {
  if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
}

// Runs queued callbacks one at a time, with the mutex released during each so that the callback
// cannot block those who need the lock.
void SimulatedAdNetwork::WorkerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !ready_.empty(); });
    if (stop_) return;
    auto fn = std::move(ready_.front());
    ready_.pop_front();
    // Set before the lock is released: the queue may already be empty while its last callback
    // still runs, and Deliver must not take that for finished.
    busy_ = true;
    lock.unlock();
    if (fn) fn();
    deliveries_.fetch_add(1);
    if (std::this_thread::get_id() == mainThread_) deliveriesOnMain_.fetch_add(1);
    lock.lock();
    busy_ = false;
    if (ready_.empty()) done_.notify_all();
  }
}

// The order matters. Advance comes first, so a reward earned in this step is delivered in the same
// frame; CoverTheGame comes last, so a form opened by a commit in Deliver blocks the game's input
// from its first frame.
void SimulatedAdNetwork::OnBeginFrame() {
  if (!engine_) return;
  double now = engine_->time().unscaledTime;
  // Clamped so that a clock set back cannot take time off a showing.
  double dt = std::max(0.0, now - lastTime_);
  lastTime_ = now;
  Advance(dt);
  if (!pending_.empty()) Deliver(now);
  CoverTheGame();
}

void SimulatedAdNetwork::OnEndFrame() {
  // Written each frame in both directions, so the hold also ends once the form or showing has
  // gone.
  if (engine_) engine_->time().held = modalOpen();
}

void SimulatedAdNetwork::CoverTheGame() {
  bool modal = modalOpen();
  // Also the frame after one closes: the release that closed it belongs to the overlay, not the game.
  if (modal || blockedLastFrame_) engine_->input().BlockForFrame();
  // Stores whether something is open, not whether input was blocked, which limits the extra
  // blocking to one frame: closed during frame 10, still blocked in 11, free in 12.
  blockedLastFrame_ = modal;
  // A showing moves on its own (countdown, progress bar): it keeps frames coming while it is up.
  if (showing_) engine_->pacing().WakeAt(engine_->time().time + kShowingFrame);
  if (modal != modalLastFrame_) engine_->pacing().RequestRedraw();
  modalLastFrame_ = modal;
  if (!overlay_ && (modal || visibleBanner())) overlay_ = AdsOverlay::Create();
}

// Takes the due answers out of pending_ before running them. A commit may call Schedule, as a
// banner's impression does, and that new entry then waits safely in pending_ for a later frame.
void SimulatedAdNetwork::Deliver(double now) {
  std::vector<Pending> due;
  // Entries to keep go to the front: those not yet due, and consent answers while they are held.
  auto keep = std::partition(pending_.begin(), pending_.end(),
                             [&](const Pending& p) { return p.due > now || (p.consent && holdConsent_); });
  std::move(keep, pending_.end(), std::back_inserter(due));
  pending_.erase(keep, pending_.end());
  if (due.empty()) return;
  // partition does not preserve order, so due time and then sequence number restore the order of
  // the requests.
  std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  // State the game can read back changes here, on the main thread; the answers go to the worker.
  for (auto& p : due)
    if (p.commit) p.commit();
#ifdef __EMSCRIPTEN__
  // A page has no threads: the answers are delivered here, in the order the worker would deliver them.
  for (auto& p : due) {
    if (!p.deliver) continue;
    p.deliver();
    deliveries_.fetch_add(1);
    deliveriesOnMain_.fetch_add(1);
  }
  return;
#endif
  EnsureWorker();
  // The lock is held until the wait below, so the worker starts on the batch once it is complete.
  std::unique_lock lock(mutex_);
  for (auto& p : due)
    if (p.deliver) ready_.push_back(std::move(p.deliver));
  wake_.notify_all();
  // The main thread stands still until the batch has run, so callbacks do not overlap with the
  // frame. A callback must therefore not wait for the main thread, or neither would go on.
  done_.wait(lock, [&] { return ready_.empty() && !busy_; });
}

// Adds the frame's time to the showing and grants the reward once when the duration is reached.
// With a rewardedDuration of 5 and steps of 0.5, that is the tenth step. The showing then stays up
// until it is closed.
void SimulatedAdNetwork::Advance(double dt) {
  if (!showing_) return;
  if (showing_->ad->destroyed()) {  // destroyed while on screen: taken down without a closed event
    showing_.reset();
    return;
  }
  showing_->elapsed += dt;
  if (showing_->format == AdFormat::Rewarded && !showing_->rewardEarned &&
      showing_->elapsed >= config_.rewardedDuration) {
    showing_->rewardEarned = true;
    auto ad = showing_->ad;
    auto callback = showing_->rewardCallback;
    // A delay of 0 makes this due at the present frame time, and Deliver runs next. The copies of
    // ad and callback do not depend on the showing staying open.
    Schedule(0, false, nullptr, [ad, callback] {
      if (callback && !ad->destroyed()) callback(Reward{"coins", 1});
    });
  }
}

// ---------------------------------------------------------------- consent

KeyValueStore& SimulatedAdNetwork::consentStore() {
  if (!consentStore_) consentStore_ = std::make_unique<KeyValueStore>(engine_ ? engine_->config().dataDir : "", kConsentFile);
  return *consentStore_;
}

// Three results: nothing stored yet, consent given, or consent refused. Test the optional for
// whether the user has answered, and its value for what the answer was. The cast is there because
// the store is created on first use.
std::optional<bool> SimulatedAdNetwork::storedConsent() const {
  auto& store = const_cast<SimulatedAdNetwork*>(this)->consentStore();
  if (!store.HasKey(kConsentKey)) return std::nullopt;
  return store.GetInt(kConsentKey) == 1;
}

// Obtained means that the user has answered, not that the answer was yes, so this is also true
// after a refusal; storedConsent tells the two apart.
bool SimulatedAdNetwork::CanRequestAds() const {
  return consentStatus_ == ConsentStatus::Obtained || consentStatus_ == ConsentStatus::NotRequired;
}

// Clears the saved choice and the statuses in memory. Until the next successful consent update
// CanRequestAds is false, and no consent form is shown, since Unknown is not Required.
void SimulatedAdNetwork::ResetConsent() {
  consentStore().DeleteKey(kConsentKey);
  consentStore().Save();
  consentStatus_ = ConsentStatus::Unknown;
  privacyStatus_ = PrivacyOptionsRequirementStatus::Unknown;
}

// Changes the stored choice alone; the consent status follows at the next successful update.
void SimulatedAdNetwork::SetStoredConsent(std::optional<bool> consent) {
  if (consent)
    consentStore().SetInt(kConsentKey, *consent ? 1 : 0);
  else
    consentStore().DeleteKey(kConsentKey);
  consentStore().Save();
}

void SimulatedAdNetwork::RequestConsentInfoUpdate(const ConsentRequestParameters& params,
                                                  std::function<void(std::optional<FormError>)> answer) {
  lastConsentRequest_ = params;
  if (Fails(Failure::ConsentSilent)) return;  // the answer never comes
  std::optional<FormError> error;
  ConsentRegion region = config_.region;
  if (params.consentDebugSettings) {
    // Each invalid identifier overwrites the error, so the last one in the list is reported.
    for (const auto& id : params.consentDebugSettings->testDeviceHashedIds)
      if (!IsHashedDeviceId(id)) error = FormError{1, "Invalid hashed test device identifier: " + id};
    // A debug geography takes precedence over the configured region.
    if (params.consentDebugSettings->debugGeography == DebugGeography::EEA) region = ConsentRegion::EEA;
    if (params.consentDebugSettings->debugGeography == DebugGeography::NotEEA) region = ConsentRegion::Elsewhere;
  }
  // An invalid identifier is reported ahead of the simulated failure. With either error there is
  // no commit, so the statuses from an earlier update stay in force.
  if (!error && Fails(Failure::ConsentUpdate)) error = FormError{2, "Consent information could not be updated"};
  bool underAge = params.tagForUnderAgeOfConsent;
  std::function<void()> commit;
  if (!error)
    commit = [this, region, underAge] {
      bool eea = region == ConsentRegion::EEA;
      // The privacy status depends on the region alone. The consent status looks first at whether
      // an answer is stored, a refusal included, and gives Obtained. Without one, an adult in the
      // EEA gets Required; a child there, or a user elsewhere, gets NotRequired.
      privacyStatus_ = eea ? PrivacyOptionsRequirementStatus::Required : PrivacyOptionsRequirementStatus::NotRequired;
      // A child is never asked: ads for them are limited instead.
      if (storedConsent())
        consentStatus_ = ConsentStatus::Obtained;
      else
        consentStatus_ = eea && !underAge ? ConsentStatus::Required : ConsentStatus::NotRequired;
    };
  Schedule(config_.latency, true, std::move(commit), [answer = std::move(answer), error] {
    if (answer) answer(error);
  });
}

void SimulatedAdNetwork::LoadAndShowConsentFormIfRequired(std::function<void(std::optional<FormError>)> answer) {
  if (Fails(Failure::ConsentForm)) {
    Schedule(config_.latency, true, nullptr, [answer = std::move(answer)] {
      if (answer) answer(FormError{5, "Consent form could not be loaded"});
    });
    return;
  }
  // Tested at the time of the call, so an update still pending does not count: request the form
  // from the update's answer, when its commit has already run.
  if (consentStatus_ != ConsentStatus::Required) {
    Schedule(config_.latency, true, nullptr, [answer = std::move(answer)] {
      if (answer) answer(std::nullopt);
    });
    return;
  }
  // The form "loads", then stays on screen until the user answers it (AnswerForm).
  auto shared = std::make_shared<std::function<void(std::optional<FormError>)>>(std::move(answer));
  // Shared by the two parts below. Commit either moves the answer into the form or sets this flag;
  // deliver goes by the flag, because a moved-from function has no dependable state.
  auto busyError = std::make_shared<bool>(false);
  Schedule(
      config_.latency, true,
      [this, shared, busyError] {
        // Checked here and not at the call, since another form or showing may have opened during
        // the latency.
        if (form_ || showing_) {
          *busyError = true;
          return;
        }
        form_ = OpenForm{FormKind::Consent, std::move(*shared)};
      },
      [shared, busyError] {
        if (*busyError && *shared) (*shared)(FormError{4, "Another form or advertisement is on screen"});
      });
}

// Opens the form within the call, without the latency that the consent form has; errors do wait
// for the latency. When several apply, the simulated failure is reported first, then "not
// required", then a busy screen.
void SimulatedAdNetwork::ShowPrivacyOptionsForm(std::function<void(std::optional<FormError>)> answer) {
  std::optional<FormError> error;
  if (Fails(Failure::PrivacyForm))
    error = FormError{6, "Privacy options form could not be shown"};
  else if (privacyStatus_ != PrivacyOptionsRequirementStatus::Required)
    error = FormError{7, "Privacy options are not required"};
  else if (form_ || showing_)
    error = FormError{4, "Another form or advertisement is on screen"};
  if (error) {
    Schedule(config_.latency, false, nullptr, [answer = std::move(answer), error] {
      if (answer) answer(error);
    });
    return;
  }
  form_ = OpenForm{FormKind::PrivacyOptions, std::move(answer)};
  if (engine_) engine_->pacing().WakeAt(engine_->time().time + kOneFrame);  // drawn in the next frame
}

// Takes the choice from either kind of form and is ignored when none is open, as on a second tap.
// The choice is saved and the status set before the answer is queued, so the caller's callback
// reads the new values.
void SimulatedAdNetwork::AnswerForm(bool consent) {
  if (!form_) return;
  consentStore().SetInt(kConsentKey, consent ? 1 : 0);
  consentStore().Save();
  consentStatus_ = ConsentStatus::Obtained;
  // Moved out first, because the reset destroys the form together with its answer.
  auto answer = std::move(form_->answer);
  form_.reset();
  Schedule(0, false, nullptr, [answer = std::move(answer)] {
    if (answer) answer(std::nullopt);
  });
}

// A consent form cannot be left this way. The caller gets the same answer without error as after a
// choice, but the stored consent is unchanged.
void SimulatedAdNetwork::DismissForm() {
  if (!form_ || form_->kind != FormKind::PrivacyOptions) return;
  auto answer = std::move(form_->answer);
  form_.reset();
  Schedule(0, false, nullptr, [answer = std::move(answer)] {
    if (answer) answer(std::nullopt);
  });
}

// ---------------------------------------------------------------- start and loads

void SimulatedAdNetwork::Start(std::function<void(InitializationStatus)> answer) {
  ++startRequests_;
  Schedule(config_.latency, false, nullptr, [answer = std::move(answer)] {
    if (answer) answer(InitializationStatus{{kAdapter}});
  });
}

// Goes round the house advertisements, 0, 1, 2, 0 with three of them. Banner loads and full-screen
// showings share the one counter.
int SimulatedAdNetwork::NextCreative() {
  return creativeCounter_++ % static_cast<int>(HouseAds().size());
}

// The list holds weak pointers, so registering does not keep a banner alive.
void SimulatedAdNetwork::RegisterBanner(const std::shared_ptr<BannerView>& banner) { banners_.push_back(banner); }

// Also clears out entries whose banner has already gone.
void SimulatedAdNetwork::UnregisterBanner(const BannerView* banner) {
  banners_.erase(std::remove_if(banners_.begin(), banners_.end(),
                                [&](const std::weak_ptr<BannerView>& w) {
                                  auto s = w.lock();
                                  return !s || s.get() == banner;
                                }),
                 banners_.end());
}

// Searches from the newest registration back, so a later banner covers an earlier one, and hiding
// the later one brings the earlier back.
std::shared_ptr<BannerView> SimulatedAdNetwork::visibleBanner() const {
  for (auto it = banners_.rbegin(); it != banners_.rend(); ++it)
    if (auto b = it->lock(); b && b->loaded() && !b->hidden() && !b->destroyed()) return b;
  return nullptr;
}

// Called both by Show and by a load's commit, because either can be the step that puts the banner
// on screen. The flag limits it to once for each banner, also across further loads.
void SimulatedAdNetwork::RecordBannerImpression(const std::shared_ptr<BannerView>& banner) {
  // The first time a loaded banner is on screen counts as its impression.
  if (banner->destroyed() || banner->hidden_ || !banner->loaded() || banner->impressionRecorded_) return;
  banner->impressionRecorded_ = true;
  // When called from a load's commit, this entry waits for a later frame, so the loaded event
  // comes before the impression.
  Schedule(0, false, nullptr, [banner] {
    if (banner->destroyed()) return;
    banner->OnAdImpressionRecorded.Invoke();
    banner->OnAdPaid.Invoke(AdValue{1200, "USD"});
  });
}

// Decides the outcome now and reports it after the latency. The checks run in order and the random
// draw comes last, so a simulated failure or an invalid identifier uses up no random number.
void SimulatedAdNetwork::LoadBanner(const std::shared_ptr<BannerView>& banner) {
  loads_.push_back({AdFormat::Banner, banner->unitId()});
  std::optional<LoadAdError> error;
  std::uniform_real_distribution<double> draw(0.0, 1.0);
  if (Fails(Failure::BannerLoad))
    error = LoadAdError{0, "Internal error (simulated load failure)"};
  else if (!IsServedUnitId(AdFormat::Banner, banner->unitId()))
    error = LoadAdError{1, "Invalid ad unit id: " + banner->unitId()};
  else if (draw(rng_) >= config_.fillRate)
    error = LoadAdError{3, "No fill"};
  ResponseInfo info{"simnet-" + std::to_string(++responseCounter_), kAdapter};
  // Taken for failed loads too, so a failure still moves the rotation on.
  int creative = NextCreative();
  std::function<void()> commit;
  // A failed load has no commit, so an advertisement loaded earlier stays in the banner.
  if (!error)
    commit = [this, banner, info, creative] {
      if (banner->destroyed()) return;
      banner->responseInfo_ = info;
      banner->creative_ = creative;
      RecordBannerImpression(banner);
    };
  Schedule(config_.latency, false, std::move(commit), [banner, error] {
    if (banner->destroyed()) return;
    if (error)
      banner->OnBannerAdLoadFailed.Invoke(*error);
    else
      banner->OnBannerAdLoaded.Invoke();
  });
}

void SimulatedAdNetwork::LoadFullScreen(
    AdFormat format, std::string unitId,
    std::function<void(std::shared_ptr<FullScreenAd>, std::optional<LoadAdError>)> answer) {
  loads_.push_back({format, unitId});
  std::optional<LoadAdError> error;
  std::uniform_real_distribution<double> draw(0.0, 1.0);
  Failure failure = format == AdFormat::Rewarded ? Failure::RewardedLoad : Failure::InterstitialLoad;
  if (Fails(failure))
    error = LoadAdError{0, "Internal error (simulated load failure)"};
  else if (!IsServedUnitId(format, unitId))
    error = LoadAdError{1, "Invalid ad unit id: " + unitId};
  else if (draw(rng_) >= config_.fillRate)
    error = LoadAdError{3, "No fill"};
  // Built at once but handed over after the latency. The concrete class must match the format,
  // because the Load wrappers cast the pointer back without a check. The constructors are not
  // public, which rules out make_shared.
  std::shared_ptr<FullScreenAd> ad;
  if (!error) {
    ResponseInfo info{"simnet-" + std::to_string(++responseCounter_), kAdapter};
    if (format == AdFormat::Rewarded)
      ad = std::shared_ptr<FullScreenAd>(new RewardedAd(format, std::move(unitId), std::move(info)));
    else
      ad = std::shared_ptr<FullScreenAd>(new InterstitialAd(format, std::move(unitId), std::move(info)));
  }
  Schedule(config_.latency, false, nullptr, [answer = std::move(answer), ad, error] {
    if (answer) answer(ad, error);
  });
}

// Tests for destruction at delivery and not when queued, so an advertisement destroyed in between
// stays silent. The captured pointer keeps the object alive until then.
void SimulatedAdNetwork::FireEvent(const std::shared_ptr<FullScreenAd>& ad, std::function<void(FullScreenAd&)> fire) {
  Schedule(0, false, nullptr, [ad, fire = std::move(fire)] {
    if (!ad->destroyed()) fire(*ad);
  });
}

void SimulatedAdNetwork::Show(const std::shared_ptr<FullScreenAd>& ad, std::function<void(Reward)> rewardCallback) {
  std::optional<AdError> error;
  if (ad->destroyed())
    return;
  else if (ad->shown())
    error = AdError{8, "The advertisement has already been shown"};
  else if (showing_ || form_)
    error = AdError{4, "Another form or advertisement is on screen"};
  else if (Fails(Failure::Show))
    error = AdError{9, "Internal error (simulated show failure)"};
  // On these errors shown_ is left as it was, so an advertisement refused for a busy screen can be
  // shown later.
  if (error) {
    FireEvent(ad, [error](FullScreenAd& a) { a.OnAdFullScreenContentFailed.Invoke(*error); });
    return;
  }
  ad->shown_ = true;
  if (engine_) engine_->pacing().RequestRedraw();
  Showing s;
  s.format = ad->format();
  s.ad = ad;
  s.creative = NextCreative();
  s.rewardCallback = std::move(rewardCallback);
  showing_ = std::move(s);
  long long value = ad->format() == AdFormat::Rewarded ? 25000 : 12000;
  // Queued as one entry, which keeps the three events in this order with no other callback between
  // them.
  FireEvent(ad, [value](FullScreenAd& a) {
    a.OnAdFullScreenContentOpened.Invoke();
    a.OnAdImpressionRecorded.Invoke();
    a.OnAdPaid.Invoke(AdValue{value, "USD"});
  });
}

bool SimulatedAdNetwork::closeAvailable() const {
  if (!showing_) return false;
  if (showing_->format == AdFormat::Rewarded) return true;  // closable at once, but without the reward
  return showing_->elapsed >= config_.interstitialCloseDelay;
}

// Counts down to the reward for a rewarded showing and to the close button for an interstitial.
// With 3.2 of 5 seconds elapsed it returns 1.8, which the overlay rounds up to 2.
double SimulatedAdNetwork::secondsLeft() const {
  if (!showing_) return 0;
  double total = showing_->format == AdFormat::Rewarded ? config_.rewardedDuration : config_.interstitialCloseDelay;
  return std::max(0.0, total - showing_->elapsed);
}

void SimulatedAdNetwork::CloseShowing() {
  if (!closeAvailable()) return;
  // Copied before the reset, which destroys the showing's own pointer. The reward callback goes
  // with it, so closing before the duration is reached gives no reward.
  auto ad = showing_->ad;
  showing_.reset();
  FireEvent(ad, [](FullScreenAd& a) { a.OnAdFullScreenContentClosed.Invoke(); });
}

// The showing stays open and its countdown goes on.
void SimulatedAdNetwork::ClickShowing() {
  if (!showing_) return;
  FireEvent(showing_->ad, [](FullScreenAd& a) { a.OnAdClicked.Invoke(); });
}

void SimulatedAdNetwork::ClickBanner() {
  // Resolved at the moment of the click; the queued events belong to this banner even if another
  // becomes visible before they are delivered.
  auto banner = visibleBanner();
  if (!banner) return;
  Schedule(0, false, nullptr, [banner] {
    if (banner->destroyed()) return;
    banner->OnAdClicked.Invoke();
    banner->OnAdFullScreenContentOpened.Invoke();
    banner->OnAdFullScreenContentClosed.Invoke();
  });
}

}  // namespace eng::ads
