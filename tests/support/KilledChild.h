#pragma once
// Kill tests: a child process does work that reports each finished step, and is killed (SIGKILL)
// somewhere in the next one.

#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kx::test {

// A child process doing work that reports each finished step (a committed transaction, a written
// archive) with one byte on a pipe, killed by the parent after a number of steps plus a short,
// varying spin, so that the kill lands anywhere in the next step.
class TKilledChild {
public:
    using TReport = std::function<void()>;

    // Forks, runs work in the child and kills it once stepsBeforeKill steps were reported (or the work
    // ended). Returns the number of steps the child reported before it died.
    static int Run(const std::function<void(const TReport&)>& work, int stepsBeforeKill, int spinMicros) {
        int fds[2];
        if (pipe(fds) != 0)
            ADD_FAILURE() << "pipe";
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int status = 0;
            try {
                work([fd = fds[1]] {
                    const char step = 1;
                    if (write(fd, &step, 1) != 1)
                        _exit(4);
                });
            } catch (...) {
                status = 3;
            }
            _exit(status); // no exit handlers: the parent's objects are not the child's to close
        }
        close(fds[1]);
        int reported = 0;
        char step = 0;
        while (reported < stepsBeforeKill && read(fds[0], &step, 1) == 1)
            ++reported;
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spinMicros);
        while (std::chrono::steady_clock::now() < until) {
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // Steps reported between the last read and the kill were committed too.
        while (read(fds[0], &step, 1) == 1)
            ++reported;
        close(fds[0]);
        EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "the child failed by itself: " << status;
        return reported;
    }
};

} // namespace kx::test
