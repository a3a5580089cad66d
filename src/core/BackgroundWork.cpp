#include "core/BackgroundWork.h"

namespace tamberlyne::core {

BackgroundWork::~BackgroundWork() {
  self_.reset();  // results already posted find their owner gone
  joinAll();
}

void BackgroundWork::start(std::function<MainLoop::Job()> work) {
  const std::uint64_t run = nextRun_++;
  // Taken here, on the main thread: the worker never reads the process's main loop setting.
  MainLoop& loop = mainLoop();
  threads_.emplace(run, std::thread([&loop, work = std::move(work), self = std::weak_ptr<BackgroundWork*>(self_),
                                     run, generation = generation_]() mutable {
                     loop.post([self, run, generation, job = work()] {
                       if (auto owner = self.lock()) (*owner)->deliver(run, generation, job);
                     });
                   }));
}

void BackgroundWork::post(MainLoop::Job job) {
  mainLoop().post([self = std::weak_ptr<BackgroundWork*>(self_), generation = generation_, job = std::move(job)] {
    if (auto owner = self.lock(); owner && (*owner)->generation_ == generation) job();
  });
}

void BackgroundWork::deliver(std::uint64_t run, std::uint64_t generation, const MainLoop::Job& job) {
  if (auto thread = threads_.find(run); thread != threads_.end()) {
    thread->second.join();  // it has posted this result: nothing is left for it to do
    threads_.erase(thread);
  }
  if (generation == generation_) job();
}

void BackgroundWork::dropAll() {
  ++generation_;
  joinAll();
}

void BackgroundWork::waitForWork() { joinAll(); }

void BackgroundWork::joinAll() {
  for (auto& [run, thread] : threads_) thread.join();
  threads_.clear();
}

}  // namespace tamberlyne::core
