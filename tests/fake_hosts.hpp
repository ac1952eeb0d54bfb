// What the services are wired to at run time, for unit tests: hosts that show nothing and keep
// what they were asked to do.
#pragma once

#include <vector>

#include "host/screen.hpp"

namespace duelsort {

// A display that shows nothing but keeps every screen presented and counts the bells.
class RecordingDisplay final : public Display {
 public:
  void present(const ScreenState& screen) override { frames.push_back(screen); }
  void bell(const ScreenState&) override { ++bells; }

  // The cursor shape of each screen presented, in order.
  std::vector<CursorShape> shapes() const {
    std::vector<CursorShape> shapes;
    for (const ScreenState& frame : frames) shapes.push_back(frame.cursor);
    return shapes;
  }

  std::vector<ScreenState> frames;
  int bells = 0;
};

}  // namespace duelsort
