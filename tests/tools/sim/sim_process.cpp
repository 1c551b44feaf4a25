/*
 * Runs a program as a child process on pipes and turns the JSON lines it prints into values. run
 * and runCommand feed a whole script and collect output until the child closes it; a Session stays
 * open, and each send writes one line and reads events up to the first line that is not one. Both
 * ways share spawn, waitFor and readFile, and standard error goes to a file that is read back only
 * once the child has ended. The Session constructor consumes the start-up reply, so that the first
 * send gets the answer to its own command.
 */
#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "emulator.h"

namespace simtest {
namespace {

// The sim of this build with `args`, as a command line.
std::vector<std::string> simCommand(const std::vector<std::string>& args) {
    std::vector<std::string> command{VQ_SIM_BIN};
    command.insert(command.end(), args.begin(), args.end());
    return testsupport::builtProgram(command);
}

// Starts `command` with its standard input and output on pipes and its standard error in a file.
int spawn(std::vector<std::string> command, int& in, int& out, const std::string& errFile) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe");
    // argv points into the strings of `command`, which is taken by value so that they are writable
    // and live until execv. execv finds the end of the list by the null pointer.
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2);
        close(toChild[0]);
        // If the child kept this write end, its own standard input would never reach its end.
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and buffered output copied
        // from the test process.
        _exit(127);
    }
    close(toChild[0]);
    // While the parent held this write end, reading the child's output would never report its end.
    close(fromChild[1]);
    in = toChild[1];
    out = fromChild[0];
    return pid;
}

int waitFor(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Death by a signal becomes 128 plus its number, as in a shell: signal 9 gives 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

Json parseLine(const std::string& line) {
    // The false turns parse exceptions off, so a line that is not JSON comes back discarded.
    Json j = Json::parse(line, nullptr, false);
    return j.is_discarded() ? Json(nullptr) : j;
}

}  // namespace

Output run(const std::vector<std::string>& args, const std::string& script) {
    return runCommand(simCommand(args), script);
}

Output runCommand(const std::vector<std::string>& command, const std::string& script) {
    TempDir dir;
    const std::string errFile = dir.path() + "/stderr";
    int in = -1, out = -1;
    const int pid = spawn(command, in, out, errFile);
    // Writes the script and reads the output at the same time, so that neither pipe fills up.
    signal(SIGPIPE, SIG_IGN);
    // poll promises room for some bytes only. A blocking write of a longer script could wait for a
    // child that is itself stuck on output nobody reads.
    fcntl(in, F_SETFL, fcntl(in, F_GETFL) | O_NONBLOCK);
    Output result;
    std::size_t written = 0;
    bool inOpen = true;
    if (script.empty()) {
        close(in);
        inOpen = false;
    }
    char buf[65536];
    for (;;) {
        // poll skips a negative descriptor, so once the input is closed only the output is
        // watched.
        pollfd fds[2] = {{out, POLLIN, 0}, {inOpen ? in : -1, POLLOUT, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (inOpen && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(in, script.data() + written, script.size() - written);
            if (n > 0) written += std::size_t(n);
            // EAGAIN and EINTR mean try again. Another error, such as EPIPE from a child that quit
            // early, ends the writing, but its output is still read.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written >= script.size()) {
                close(in);
                inOpen = false;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = read(out, buf, sizeof buf);
            if (n > 0) result.out.append(buf, std::size_t(n));
            else if (n == 0 || errno != EINTR) break;
        }
    }
    if (inOpen) close(in);
    close(out);
    result.exitCode = waitFor(pid);
    result.err = readFile(errFile);
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        result.lines.push_back(parseLine(line));
        // text and lines grow together, so index i is the same printed line in both.
        result.text.push_back(std::move(line));
    }
    return result;
}

Session::Session(const std::vector<std::string>& args) {
    char pattern[] = "/tmp/velquar-sim-stderr-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    errFile_ = pattern;
    signal(SIGPIPE, SIG_IGN);
    pid_ = spawn(simCommand(args), in_, out_, errFile_);
    startup_ = readReply();
}

Session::~Session() {
    finish();
    unlink(errFile_.c_str());
}

// One read may bring several lines or a part of one; what follows the first newline waits in
// buffer_ for the next call.
bool Session::readLine(std::string& line) {
    for (;;) {
        const std::size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        char buf[65536];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n > 0) buffer_.append(buf, std::size_t(n));
        else if (n < 0 && errno == EINTR) continue;
        else return false;
    }
}

Reply Session::readReply() {
    Reply r;
    std::string line;
    while (readLine(line)) {
        Json j = parseLine(line);
        if (j.is_object() && j.contains("event")) {
            r.events.push_back(std::move(j));
            continue;
        }
        r.answer = std::move(j);
        return r;
    }
    return r;
}

Reply Session::send(const std::string& command) {
    // After finish there is no pipe left, and the caller gets an empty reply with a null answer.
    if (in_ < 0) return {};
    const std::string line = command + "\n";
    if (write(in_, line.data(), line.size()) != ssize_t(line.size())) return {};
    return readReply();
}

int Session::finish() {
    if (pid_ < 0) return exitCode_;
    // The order matters: closing the input lets the sim end, reading to the end keeps it from
    // blocking on a full pipe, and only then is it waited for.
    if (in_ >= 0) close(in_);
    in_ = -1;
    std::string line;
    while (readLine(line)) trailing_.push_back(parseLine(line));
    close(out_);
    exitCode_ = waitFor(pid_);
    pid_ = -1;
    err_ = readFile(errFile_);
    return exitCode_;
}

Json Session::tree() { return send("tree").answer["tree"]; }

std::vector<Json> nodesNamed(const Json& tree, const std::string& name) {
    std::vector<Json> out;
    collect(tree, [&](const Json& n) { return n["name"] == name; }, out);
    return out;
}

std::vector<Json> nodesOfClass(const Json& tree, const std::string& cls) {
    std::vector<Json> out;
    collect(tree, [&](const Json& n) { return n["class"] == cls; }, out);
    return out;
}

}  // namespace simtest
