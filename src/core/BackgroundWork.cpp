#include "core/BackgroundWork.h"

#include "core/ExceptionBoundary.h"
#include "core/Logger.h"

namespace tamberlyne::core {
namespace {

BackgroundWork::ThreadStarter gThreadStarter;

}  // namespace

void BackgroundWork::setThreadStarterForTesting(ThreadStarter starter) { gThreadStarter = std::move(starter); }

BackgroundWork::~BackgroundWork() {
  self_.reset();  // results already posted find their owner gone
  joinAll();
}

void BackgroundWork::start(std::function<MainLoop::Job()> work,
                           std::function<MainLoop::Job(const std::string&)> failure) {
  const std::uint64_t run = nextRun_++;
  // Taken here, on the main thread: the worker never reads the process's main loop setting.
  MainLoop& loop = mainLoop();
  // The body never lets anything out of its thread, where it would end the process: work that throws fails.
  std::function<void()> body = [&loop, work = std::move(work), failure, self = std::weak_ptr<BackgroundWork*>(self_),
                                run, generation = generation_]() mutable noexcept {
    try {
      MainLoop::Job job;
      try {
        job = work();
      } catch (...) {
        reportCaughtException(ExceptionBoundary::workerThread);
        job = failure(textOfCaughtException());
      }
      loop.post([self, run, generation, job = std::move(job)] {
        if (auto owner = self.lock()) (*owner)->deliver(run, generation, job);
      });
    } catch (...) {
      reportCaughtException(ExceptionBoundary::workerThread);
    }
  };
  // The slot exists before the thread does: a thread that has started is always held, and joined.
  auto& thread = threads_[run];
  try {
    thread = gThreadStarter ? gThreadStarter(std::move(body)) : std::thread(std::move(body));
  } catch (const std::exception& error) {
    threads_.erase(run);
    TB_LOG_ERROR(std::string("BackgroundWork: cannot start a thread - ") + error.what());
    post(failure(error.what()));
  }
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
