#pragma once
// Short spoken-style lines for players who use a screen reader: what a sighted player sees change (a level
// starting, a bump, a clear, the keyboard focus moving), said once per event, never every frame. In the
// browser each line goes into an ARIA live region that screen readers read out; everywhere the last lines
// are kept for the scenario dump and the log.
#include <string>

namespace announcer {

void Announce(const std::string& text);
// The last line said ("" before any).
const std::string& Last();
// How many lines were said since the start (so a repeated line still counts as new).
int Count();

// "1 minute 5 seconds", "45 seconds", "2 minutes".
std::string SpokenTime(int seconds);

}  // namespace announcer
