#pragma once
#include "core/MainLoop.h"

namespace tamberlyne::core {

// MainLoop over the default GLib main context.
class GLibMainLoop final : public MainLoop {
 public:
  void post(Job job) override;
  TimerHandle postAfter(std::chrono::milliseconds delay, Job job) override;
};

}  // namespace tamberlyne::core
