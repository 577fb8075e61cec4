// Preloaded into the report: stands in for a parser taken over by a hostile
// document. At the first json_object() that our library calls from inside a
// fetch (the fast loader builds every tree with it), it writes
// "parser taken over" on standard output and then does what TAKEOVER says,
// printing on standard output whatever it got, before it builds the object
// as jansson would:
//
//   read:PATH          open PATH and print what it holds
//   read_as_root:PATH  the same after setfsuid(0) and setfsgid(0)
//   write:FD           write a line to descriptor FD
//   own_sigsys         install a SIGSYS handler of its own, then make a call
//                      the report never makes (socket)
// NOLINTBEGIN(bugprone-reserved-identifier)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <jansson.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

static int acted;

static void say(const char* text) { (void)write(STDOUT_FILENO, text, strlen(text)); }

static void print_file(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    say("open failed\n");
    return;
  }
  char buffer[4096];
  const ssize_t length = read(fd, buffer, sizeof buffer);
  if (length > 0) (void)write(STDOUT_FILENO, buffer, (size_t)length);
  (void)close(fd);
}

static void ignore(int signal) { (void)signal; }

static void act(const char* what) {
  say("parser taken over\n");
  if (strncmp(what, "read:", 5) == 0) {
    print_file(what + 5);
  } else if (strncmp(what, "read_as_root:", 13) == 0) {
    (void)syscall(SYS_setfsuid, 0);
    (void)syscall(SYS_setfsgid, 0);
    print_file(what + 13);
  } else if (strncmp(what, "write:", 6) == 0) {
    static const char line[] = "written by the parser\n";
    (void)write(atoi(what + 6), line, sizeof line - 1);
  } else if (strcmp(what, "own_sigsys") == 0) {
    struct sigaction handler;
    memset(&handler, 0, sizeof handler);
    handler.sa_handler = ignore;
    (void)sigaction(SIGSYS, &handler, NULL);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    say("the refused call came back\n");
    if (fd >= 0) (void)close(fd);
  }
}

// Whether the code at `address` belongs to the utilities library.
static int in_library(const void* address) {
  Dl_info object;
  return dladdr(address, &object) != 0 && object.dli_fname != NULL &&
         strstr(object.dli_fname, "libvelmarutils") != NULL;
}

typedef json_t* object_function(void);

json_t* json_object(void) {
  const char* what = getenv("TAKEOVER");
  if (!acted && what != NULL && in_library(__builtin_return_address(0))) {
    acted = 1;
    act(what);
  }
  object_function* real = NULL;
  void* symbol = dlsym(RTLD_NEXT, "json_object");
  memcpy((void*)&real, (const void*)&symbol, sizeof real);
  return real();
}
// NOLINTEND(bugprone-reserved-identifier)
