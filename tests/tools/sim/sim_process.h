// velquar-sim as a child process, for black-box tests: commands go in on its standard input, JSON
// lines come out. Either a whole script at once (run) or a live session that sends one command
// and reads the events and the answer it printed (Session).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "temp_dir.h"

namespace simtest {

using Json = nlohmann::json;

using TempDir = testsupport::TempDir;

struct Output {
    int exitCode = -1;
    std::string out;  // standard output, as printed
    std::string err;  // standard error
    std::vector<std::string> text;  // every line of standard output, as printed
    std::vector<Json> lines;        // the same, parsed (null for a line that is not JSON)
};

// Runs the sim with `args` to the end of `script` (fed on standard input).
Output run(const std::vector<std::string>& args, const std::string& script);
// The same for any program: `command` is its path and arguments, as execv takes them.
Output runCommand(const std::vector<std::string>& command, const std::string& script);

// What one command printed: the events before its answer, then the answer.
struct Reply {
    std::vector<Json> events;
    Json answer;
};

class Session {
public:
    explicit Session(const std::vector<std::string>& args = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The events of start-up and the ready line.
    const Reply& startup() const { return startup_; }
    // Sends one command and reads up to its answer (a null answer if the sim ended first).
    Reply send(const std::string& command);
    // Closes the sim's input and waits for it; returns its exit code. Lines printed after the last
    // answer are kept in trailing().
    int finish();
    const std::vector<Json>& trailing() const { return trailing_; }
    const std::string& err() const { return err_; }

    // The "tree" answer's tree.
    Json tree();
    // The sim's process id while it runs (-1 once finished), for a test that kills it.
    int pid() const { return pid_; }

private:
    Reply readReply();
    bool readLine(std::string& line);

    int pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string errFile_;
    std::string buffer_;
    Reply startup_;
    std::vector<Json> trailing_;
    std::string err_;
    int exitCode_ = -1;
};

// The nodes of a tree (a "tree" answer) for which pred holds, in drawing order.
template <class Pred>
void collect(const Json& node, Pred pred, std::vector<Json>& out) {
    if (pred(node)) out.push_back(node);
    for (const Json& child : node["children"]) collect(child, pred, out);
}
std::vector<Json> nodesNamed(const Json& tree, const std::string& name);
std::vector<Json> nodesOfClass(const Json& tree, const std::string& cls);

}  // namespace simtest
