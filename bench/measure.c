/* bench_measure: runs one program and writes what it cost.
 *
 * Usage: bench_measure RESULT_FILE PROGRAM [ARGUMENT]...
 *
 * Writes "WALL_SECONDS CPU_SECONDS MAX_RSS_KIB EXIT_STATUS\n" to RESULT_FILE
 * and exits 0 once the program has run, whatever it returned. A child
 * inherits the high-water mark of its parent's resident set across exec, so
 * a child of the large runner would report the runner's size; started from
 * this small process, the figure is the program's own. */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double seconds(struct timeval tv) { return (double)tv.tv_sec + (double)tv.tv_usec / 1e6; }

/* Nothing useful is left to do when a diagnostic cannot be written. */
static int fail(const char* what) {
  (void)fprintf(stderr, "bench_measure: %s: %s\n", what, strerror(errno));
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    (void)fprintf(stderr, "usage: %s RESULT_FILE PROGRAM [ARGUMENT]...\n", argv[0]);
    return 2;
  }

  struct timespec start = {0};
  struct timespec end = {0};
  (void)clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) return fail("fork");
  if (child == 0) {
    execvp(argv[2], argv + 2);
    (void)fail(argv[2]);
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {0};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return fail("wait4");
  }
  (void)clock_gettime(CLOCK_MONOTONIC, &end);

  /* Opened only now, so that the child holds no copy of it. */
  FILE* result = fopen(argv[1], "w");
  if (result == NULL) return fail(argv[1]);
  const double wall =
      (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const int written =
      fprintf(result, "%.6f %.6f %ld %d\n", wall, seconds(usage.ru_utime) + seconds(usage.ru_stime),
              usage.ru_maxrss, exit_status);
  if (fclose(result) != 0 || written < 0) return fail(argv[1]);
  return 0;
}
