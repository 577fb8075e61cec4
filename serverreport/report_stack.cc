#include "report_stack.h"

#include <pthread.h>
#include <sys/resource.h>

#include "out_of_memory.h"

namespace {

class thread_attributes {
 public:
  thread_attributes() {
    if (pthread_attr_init(&attributes_) != 0) die_out_of_memory();
  }
  thread_attributes(const thread_attributes&) = delete;
  thread_attributes& operator=(const thread_attributes&) = delete;
  thread_attributes(thread_attributes&&) = delete;
  thread_attributes& operator=(thread_attributes&&) = delete;
  ~thread_attributes() { (void)pthread_attr_destroy(&attributes_); }
  pthread_attr_t* get() { return &attributes_; }

 private:
  pthread_attr_t attributes_{};
};

struct report_call {
  int (*report)();
  int status;
};

void* run_call(void* argument) {
  auto* call = static_cast<report_call*>(argument);
  call->status = call->report();
  return nullptr;
}

bool main_stack_may_grow_to(size_t bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return false;
  return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= bytes;
}

}  // namespace

int run_on_report_stack(int (*report)()) {
  // Once a second thread exists, the C library takes a lock in every
  // allocation and every stdio call, paid for nothing where the main
  // thread's stack may grow as far as the report's.
  if (main_stack_may_grow_to(report_stack_bytes)) return report();
  // Running on the main thread below that would print every ordinary
  // installation, but end a deep document in a stack fault: a silent death,
  // where the report promises a line on standard error. A thread fails to
  // start only when its stack cannot be mapped or the system has no task
  // left, so the report says it ran out.
  thread_attributes attributes;
  report_call call{report, 1};
  pthread_t thread{};
  if (pthread_attr_setstacksize(attributes.get(), report_stack_bytes) != 0 ||
      pthread_create(&thread, attributes.get(), run_call, &call) != 0)
    die_out_of_memory();
  // Fails only for a thread that cannot be joined, which this one can.
  (void)pthread_join(thread, nullptr);
  return call.status;
}
