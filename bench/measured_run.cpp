// measured_run COMMAND [ARG]...: runs the command (its output thrown away) and prints one line
// "WALL_US CPU_US PEAK_KIB STATUS": the wall time and the CPU time (user + system) in microseconds, the peak
// resident memory of the command in KiB and its exit status (128 + the signal when a signal ended it).
// /usr/bin/time prints CPU seconds in 10 ms steps, as long as a whole small job takes; the kernel keeps them
// to the microsecond. The peak cannot read below this program's own, about a megabyte.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

long long Microseconds(const timeval& time) { return time.tv_sec * 1000000LL + time.tv_usec; }

long long Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: measured_run COMMAND [ARG]...\n");
    return 2;
  }
  const long long start = Now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 1;
  }
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("wait4");
    return 1;
  }
  const long long wall = Now() - start;
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%lld %lld %ld %d\n", wall, Microseconds(usage.ru_utime) + Microseconds(usage.ru_stime),
              usage.ru_maxrss, exitStatus);
  return 0;
}
