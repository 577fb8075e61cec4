// Preloaded into the report: the process that opens its documents is lost
// at its OPENER_LOSS_AT-th request (counting from 1), as OPENER_LOSS says:
//
//   exit     it ends, as one killed or out of memory would
//   refused  it makes a call its filter does not allow (getuid), for which
//            the kernel kills it
//
// The report itself is left alone: only the opener, a child forked from the
// process that loaded the shim, acts.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

static int in_child;
static long requests;

static void note_child(void) { in_child = 1; }

__attribute__((constructor)) static void arm(void) { (void)pthread_atfork(NULL, NULL, note_child); }

typedef ssize_t recvmsg_function(int, struct msghdr*, int);

ssize_t recvmsg(int socket, struct msghdr* message, int flags) {
  const char* loss = getenv("OPENER_LOSS");
  const char* at = getenv("OPENER_LOSS_AT");
  if (loss != NULL && at != NULL && in_child && ++requests == atol(at)) {
    // A refused call that came back would leave the opener serving on.
    if (strcmp(loss, "refused") == 0)
      (void)syscall(SYS_getuid);
    else
      _exit(0);
  }
  recvmsg_function* real = NULL;
  void* symbol = dlsym(RTLD_NEXT, "recvmsg");
  memcpy((void*)&real, (const void*)&symbol, sizeof real);
  return real(socket, message, flags);
}
// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
