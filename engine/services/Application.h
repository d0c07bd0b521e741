#pragma once
// Application services: the target frame rate, the application identifier, opening an address.
#include <string>
#include <string_view>
#include <vector>

namespace eng::Application {
int targetFrameRate();
void SetTargetFrameRate(int fps);
const std::string& identifier();
void SetIdentifier(std::string id);
// Opens an http(s), mailto or market address with the system's opener (never through a shell).
// Refuses anything else or anything with spaces or control characters; false when refused.
bool OpenURL(std::string_view url);
// Whether OpenURL may start the system opener (off in headless runs and tests: addresses are only
// recorded and logged).
void SetExternalOpenerEnabled(bool on);
// Every address accepted so far, for tests and scenario checks.
const std::vector<std::string>& openedUrls();
bool IsAcceptableUrl(std::string_view url);
}  // namespace eng::Application
