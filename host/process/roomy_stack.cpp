#include "host/process/roomy_stack.hpp"

#include <pthread.h>
#include <signal.h>

#include <cstddef>
#include <exception>

namespace duelsort {
namespace {

// Pages that are never touched cost nothing.
constexpr std::size_t kRoomyStack = std::size_t{1024} * 1024;

struct Job {
  const std::function<void()>* work;
  std::exception_ptr failure;
};

void* run_job(void* argument) {
  auto* job = static_cast<Job*>(argument);
  try {
    (*job->work)();
  } catch (...) {
    job->failure = std::current_exception();
  }
  return nullptr;
}

// A thread that starts with every signal blocked, so that the handlers run on the caller's.
bool start_thread(pthread_t& thread, Job& job) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  bool started = false;
  if (pthread_attr_setstacksize(&attributes, kRoomyStack) == 0 &&
      pthread_sigmask(SIG_SETMASK, &all, &previous) == 0) {
    started = pthread_create(&thread, &attributes, run_job, &job) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  pthread_attr_destroy(&attributes);
  return started;
}

}  // namespace

void run_on_roomy_stack(const std::function<void()>& work) {
  Job job{&work, nullptr};
  pthread_t thread;
  if (!start_thread(thread, job)) return work();
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace duelsort
