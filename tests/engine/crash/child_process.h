// Runs a program to its end and keeps what it printed and how it ended.
#pragma once

#include <string>
#include <vector>

namespace vqtest {

struct ChildResult {
    bool started = false;
    int pid = 0;
    int status = 0;  // as waitpid reports it
    std::string out;
    std::string err;

    bool diedOfSignal(int signal) const;
    bool exitedWith(int code) const;
    // "exit 0", "signal 11 (Segmentation fault)", ... for failure messages.
    std::string describe() const;
    // Lines of standard output that start with `prefix`, with the prefix cut off.
    std::vector<std::string> linesAfter(const std::string& prefix) const;
};

ChildResult runProgram(const std::vector<std::string>& argv);

}  // namespace vqtest
