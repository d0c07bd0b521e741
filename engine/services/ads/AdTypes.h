#pragma once
// Plain records of the ads SDK: errors, requests, sizes, rewards, paid values, response information,
// and the consent module's request parameters and statuses.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace eng::ads {

// An error answer. "No error" is an empty std::optional<AdError>.
struct AdError {
  int code = 0;
  std::string message;
  // "<message> (code <code>)", the text the game logs after its own prefix.
  std::string ToString() const;
};
using LoadAdError = AdError;
using FormError = AdError;

// A default ad request; the simulated network reads nothing from it, a real adapter would add keywords.
struct AdRequest {};

enum class AdPosition { Top, Bottom };

// Banner size in density-independent points; the standard banner is 320 x 50.
struct AdSize {
  int width = 320;
  int height = 50;
  static AdSize Banner() { return {320, 50}; }
};

// What a paid event carries: the value in micros of the currency, and the currency's code.
struct AdValue {
  long long value = 0;
  std::string currencyCode;
};

struct Reward {
  std::string type;
  double amount = 0;
};

// Which network served the advertisement and under which response id.
struct ResponseInfo {
  std::string responseId;
  std::string adapterClassName;
  std::string ToString() const;
};

// The start-up answer of the SDK; the game reads nothing from it.
struct InitializationStatus {
  std::vector<std::string> readyAdapters;
};

// --- consent module

enum class DebugGeography { Disabled, EEA, NotEEA };

struct ConsentDebugSettings {
  DebugGeography debugGeography = DebugGeography::Disabled;
  std::vector<std::string> testDeviceHashedIds;  // 32 upper-case hexadecimal digits each
};

struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;
  std::optional<ConsentDebugSettings> consentDebugSettings;  // none: a release request
};

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
enum class PrivacyOptionsRequirementStatus { Unknown, NotRequired, Required };

const char* ConsentStatusName(ConsentStatus s);
const char* PrivacyOptionsRequirementStatusName(PrivacyOptionsRequirementStatus s);

// One handler slot of an ad event. The SDK invokes it on its own worker thread while the game may
// attach or clear the handler on the main thread, so the slot is guarded; the handler runs outside the
// lock (it may attach handlers itself).
template <class... Args>
class AdEvent {
 public:
  AdEvent() = default;
  AdEvent(const AdEvent&) = delete;
  AdEvent& operator=(const AdEvent&) = delete;
  AdEvent& operator=(std::function<void(Args...)> fn) {
    std::lock_guard lock(mutex_);
    fn_ = std::move(fn);
    return *this;
  }
  void Clear() { *this = nullptr; }
  bool HasHandler() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(fn_);
  }
  void Invoke(const Args&... args) const {
    std::function<void(Args...)> fn;
    {
      std::lock_guard lock(mutex_);
      fn = fn_;
    }
    if (fn) fn(args...);
  }

 private:
  mutable std::mutex mutex_;
  std::function<void(Args...)> fn_;
};

}  // namespace eng::ads
