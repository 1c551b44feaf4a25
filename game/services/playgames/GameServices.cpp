// The local game-services plug-in. One worker thread handles the calls in order and delivers the
// notifications; the bests are guarded by the state's mutex because tools read them from the main
// thread. The state is made once and never destroyed: the worker may still run at process exit.
#include "services/playgames/GameServices.h"

#include <pthread.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "services/playgames/LeaderboardOverlay.h"
#include "vq/director.h"
#include "vq/files.h"
#include "vq/log.h"

namespace playgames {
namespace {

constexpr const char* kStoreFile = "leaderboards.txt";

struct State {
    std::mutex mutex;
    std::condition_variable wake;  // work queued
    std::condition_variable idle;  // queue drained
    std::deque<std::function<void()>> queue;
    bool busy = false;
    bool started = false;
    std::thread worker;
    std::thread::id workerId;

    GameServicesListener* listener = nullptr;
    GameServices::SubmitHook hook;
    std::map<std::string, long> best;
    std::string path;
};

State& state() {
    static State* s = new State();
    return *s;
}

void workerLoop() {
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return !s.queue.empty(); });
        std::function<void()> task = std::move(s.queue.front());
        s.queue.pop_front();
        s.busy = true;
        lock.unlock();
        task();
        lock.lock();
        s.busy = false;
        if (s.queue.empty()) s.idle.notify_all();
    }
}

// Call with the mutex held.
void startLocked(State& s) {
    if (s.started) return;
    s.started = true;
    s.worker = std::thread(workerLoop);
    pthread_setname_np(s.worker.native_handle(), "playgames");
    s.workerId = s.worker.get_id();
    s.worker.detach();
}

void post(std::function<void()> task) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    startLocked(s);
    s.queue.push_back(std::move(task));
    s.wake.notify_one();
}

GameServicesListener* currentListener() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.listener;
}

// A name that fits the file's line format: "<score> <name>".
bool storableName(const std::string& name) {
    return !name.empty() && name.find_first_of("\r\n") == std::string::npos;
}

// The file's bound, the settings file's own: a few lines per leaderboard never come near it.
constexpr std::size_t kMaxStoreBytes = 4u << 20;

// The whole file, or false with one log line if it is larger than the bound (a file of hundreds
// of megabytes is no list of bests, and must not take the memory to find out).
bool readStore(std::ifstream& in, std::string& text) {
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxStoreBytes) {
            vq::log("playgames: %s: too large (over %zu bytes); no stored bests are read", kStoreFile,
                    kMaxStoreBytes);
            return false;
        }
    }
    return true;
}

// Reads the bests; a broken line gives one log line for the file and is skipped.
std::map<std::string, long> loadBests(const std::string& path) {
    std::map<std::string, long> best;
    std::ifstream file(path, std::ios::binary);
    if (!file) return best;  // nothing stored yet
    std::string content;
    if (!readStore(file, content)) return best;
    std::istringstream in(content);
    std::string line;
    int number = 0;
    int firstBad = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const char* text = line.c_str();
        char* end = nullptr;
        errno = 0;
        long long score = std::strtoll(text, &end, 10);
        bool ok = end != text && errno == 0 && *end == ' ' && storableName(std::string(end + 1));
        if (!ok) {
            if (!firstBad) firstBad = number;
            continue;
        }
        std::string name(end + 1);
        auto it = best.find(name);
        if (it == best.end() || it->second < score) best[name] = static_cast<long>(score);
    }
    if (firstBad) vq::log("playgames: %s: line %d: not \"<score> <name>\", skipped", kStoreFile, firstBad);
    return best;
}

// Writes a new file beside the old one and renames it over, so a crash never leaves half a file.
void saveBests(const std::string& path, const std::map<std::string, long>& best) {
    if (path.empty()) return;
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << "# best score of each leaderboard: <score> <name>\n";
        for (const auto& [name, score] : best) out << score << ' ' << name << '\n';
        out.flush();
        if (!out) {
            vq::log("playgames: %s: cannot write %s", kStoreFile, temp.c_str());
            std::remove(temp.c_str());
            return;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        vq::log("playgames: %s: cannot replace it: %s", kStoreFile, std::strerror(errno));
        std::remove(temp.c_str());
    }
}

}  // namespace

void GameServices::setListener(GameServicesListener* listener) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.listener = listener;
}

void GameServices::init() {
    // The writable folder is the engine's (main thread); the file is read here, once.
    const std::string path = vq::FileUtils::instance().writablePath() + kStoreFile;
    std::map<std::string, long> stored = loadBests(path);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.path = path;
    for (const auto& [name, score] : stored) {
        auto it = s.best.find(name);
        if (it == s.best.end() || it->second < score) s.best[name] = score;
    }
    startLocked(s);
}

void GameServices::signin(bool /*showLoginUI*/) {
    post([] {
        if (GameServicesListener* l = currentListener()) l->onConnectionStatusChanged(kStatusConnected);
    });
}

void GameServices::submitScore(const std::string& leaderboardName, long score) {
    GameServices::SubmitHook hook;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        hook = s.hook;
    }
    if (hook) hook(leaderboardName, score);
    post([leaderboardName, score] {
        State& s = state();
        bool newBest = false;
        std::map<std::string, long> snapshot;
        std::string path;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            auto it = s.best.find(leaderboardName);
            newBest = it == s.best.end() || it->second < score;
            if (newBest && storableName(leaderboardName)) {
                s.best[leaderboardName] = score;
                snapshot = s.best;
                path = s.path;
            }
        }
        if (!path.empty()) saveBests(path, snapshot);
        if (GameServicesListener* l = currentListener())
            l->onScoreSubmitted(leaderboardName, score, newBest, newBest, newBest);
    });
}

void GameServices::showAllLeaderboards() {
    // Through the queue, so that the list shows every submission made before.
    post([] {
        std::vector<std::pair<std::string, long>> entries = bestScores();
        vq::Director::instance().runOnMainThread(
            [entries = std::move(entries)] { LeaderboardOverlay::show(entries); });
    });
}

void GameServices::waitIdle() {
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.started || std::this_thread::get_id() == s.workerId) return;
    s.idle.wait(lock, [&] { return s.queue.empty() && !s.busy; });
}

void GameServices::setSubmitHook(SubmitHook hook) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.hook = std::move(hook);
}

std::vector<std::pair<std::string, long>> GameServices::bestScores() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return {s.best.begin(), s.best.end()};
}

std::string GameServices::storePath() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.path;
}

void GameServices::reset() {
    waitIdle();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.listener = nullptr;
    s.hook = nullptr;
    s.best.clear();
    s.path.clear();
}

}  // namespace playgames
