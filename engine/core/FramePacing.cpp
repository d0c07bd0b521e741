#include "engine/core/FramePacing.h"

#include <algorithm>
#include <limits>

namespace eng {

bool FramePacing::BusyNow() {
  bool world = redrawRequested_ || changes_.changes != changesAtFrameStart_;
  bool busy = world;
  // Every source is asked, so each sees one call per frame.
  for (size_t i = 0; i < busySources_.size(); ++i)
    if (busySources_[i].busy()) {
      busy = true;
      if (!busySources_[i].interfaceOnly) world = true;
    }
  lastFrameInterfaceOnly_ = busy && !world;
  return busy;
}

int FramePacing::AddBusySource(std::function<bool()> busy, bool interfaceOnly) {
  int id = nextBusySourceId_++;
  busySources_.push_back(BusySource{id, std::move(busy), interfaceOnly});
  return id;
}

void FramePacing::RemoveBusySource(int id) {
  busySources_.erase(
      std::remove_if(busySources_.begin(), busySources_.end(), [id](const BusySource& s) { return s.id == id; }),
      busySources_.end());
}

void FramePacing::WakeAt(double gameTime) {
  if (!time_.held && gameTime > time_.time) {
    wakeTimes_.push_back(gameTime);
    return;
  }
  // Due now: this frame or the next is drawn. Game time stands still while held, so a later time would
  // never come; the frames keep coming while held (FramePacer). A time already come (or not a number)
  // is kept like any other wake-up, so a loop asleep runs the next frame for it.
  redrawRequested_ = true;
  if (!time_.held) wakeTimes_.push_back(time_.time);
}

double FramePacing::NextWakeTime() const {
  double next = std::numeric_limits<double>::infinity();
  for (double t : wakeTimes_) next = std::min(next, t);
  return next;
}

void FramePacing::BeginFrame() {
  if (wakeTimes_.empty()) return;
  // Wake-up times that have come: this frame is drawn for them.
  size_t before = wakeTimes_.size();
  wakeTimes_.erase(std::remove_if(wakeTimes_.begin(), wakeTimes_.end(), [&](double t) { return t <= time_.time; }),
                   wakeTimes_.end());
  if (wakeTimes_.size() != before) redrawRequested_ = true;
}

bool FramePacing::DecideDraw() {
  lastFrameBusy_ = BusyNow();
  redrawRequested_ = false;  // asked for from here on (a scene switch after rendering): the next frame draws
  if (!lastFrameBusy_ && drawOnlyWhenBusy_) return false;
  ++framesDrawn_;
  return true;
}

}  // namespace eng
