/*
 * Runs a program with fork and execv, gathers its output through two pipes until both reach their
 * end, and then collects its exit status. The status is kept in waitpid's raw form and decoded by
 * the query methods.
 */
#include "child_process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace vqtest {

bool ChildResult::diedOfSignal(int signal) const {
    return started && WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

bool ChildResult::exitedWith(int code) const {
    // A status of 0 decodes as exit code 0, so without the started check a program that never ran
    // would look successful.
    return started && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

std::string ChildResult::describe() const {
    if (!started) return "not started";
    std::ostringstream s;
    if (WIFEXITED(status)) s << "exit " << WEXITSTATUS(status);
    if (WIFSIGNALED(status)) s << "signal " << WTERMSIG(status) << " (" << strsignal(WTERMSIG(status)) << ")";
    s << "\n--- stdout:\n" << out << "--- stderr:\n" << err.substr(0, 4000);
    return s.str();
}

std::vector<std::string> ChildResult::linesAfter(const std::string& prefix) const {
    std::vector<std::string> found;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line.substr(prefix.size()));
    }
    return found;
}

ChildResult runProgram(const std::vector<std::string>& argv) {
    ChildResult result;
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps the original pipe ends out of the new program, while the copies made by
    // dup2 lose the flag and stay open.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit avoids running the parent's exit handlers in the
        // forked copy.
        _exit(127);
    }
    // While the parent holds a write end, read never reports the end of the output and the loop
    // below would hang.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    // Both pipes at once, so that a chatty stderr (a sanitizer report) cannot block the child.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Waiting before the pipes are drained could block forever on a child stuck writing to a full
    // pipe.
    waitpid(pid, &result.status, 0);
    result.started = true;
    result.pid = pid;
    return result;
}

}  // namespace vqtest
