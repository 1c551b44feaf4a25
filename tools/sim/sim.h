// The sim itself: the game launched on the headless platform as a host launches it, the engine's
// and the game's hooks turned into event lines, and the commands that drive it.
//
// Threads: everything runs on the thread that made the Sim. Events that arrive on other threads
// (the game-services plug-in's notifications and what they log or ask of the host) are queued and
// printed at the one fixed point where the sim waits for that work: before each frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/commands.h"
#include "driver/json_out.h"
#include "host.h"
#include "vq/math.h"

namespace vq {
class Application;
class HeadlessPlatform;
class Renderer;
}  // namespace vq

namespace sim {

using driver::Json;

struct Options {
    std::uint32_t seed = 1;
    std::string dataDir;  // "" : a fresh temporary folder, removed at exit
    std::string resDir = VQ_SIM_RES_DIR;
    std::string script;   // "" : standard input
    std::string crashDir; // "" : no crash handler; else dumps and session logs go there
    bool jvm = true;
    std::string hostJar = VQ_SIM_HOST_JAR;
    // --autoplay MODE --games N
    std::string autoplay;
    int games = 10;
    double capSeconds = 300;  // --cap S: a bot game longer than this is quit through the pause popup
    std::string recordPath;   // --record FILE: the bot's input as a script the desktop plays
};

class Sim {
public:
    explicit Sim(Options options);
    ~Sim();
    Sim(const Sim&) = delete;
    Sim& operator=(const Sim&) = delete;

    // Seeds, folders, host, hooks, launch, then 2 frames. False with a reason on failure.
    bool start(std::string& whyNot);
    // The startup events and the ready line.
    void printReady();

    // Events are printed (the default) or dropped (the bot prints only its own lines).
    void setEventsPrinted(bool on) { eventsPrinted_ = on; }

    // Runs one command line; false once the run is over (quit, end of the application).
    bool runLine(const std::string& line);
    // Reads and runs commands until the input ends or the run is over.
    void runScript(std::FILE* in);

    // --- What commands and the bot do ---
    // Frames; each waits for the plug-in's work first. Stops early when the application ends.
    void stepFrames(long long n);
    void touch(int phase, vq::Vec2 location, int id = 0);  // 0 down, 1 move, 2 up, 3 cancel
    void tap(vq::Vec2 location);
    void swipe(vq::Vec2 from, vq::Vec2 to, long long moves);
    // A tap at the centre of the topmost visible button named `name`; false if there is none.
    bool click(const std::string& name);
    bool ended() const { return ended_; }
    const Options& options() const { return options_; }

    // Prints one event line now (main thread) or queues it (other threads).
    void emit(Json event);
    // Answers of commands and the bot's lines.
    void print(const Json& line);

private:
    Json execute(const driver::Command& c);
    // Waits for the plug-in and prints what other threads queued meanwhile.
    void settle();
    // After every frame and every input: waits for the store's writer, then notes an ended game.
    void finishStep();
    void installHooks();
    void removeHooks();

    // --record: every touch as a script line, after a `step` for the frames since the last one.
    void record(int phase, vq::Vec2 location, int id);
    std::FILE* record_ = nullptr;
    unsigned long long recordedFrame_ = 0;
    Options options_;
    std::thread::id mainThread_;
    std::unique_ptr<vq::HeadlessPlatform> platform_;
    vq::Application* app_ = nullptr;
    std::unique_ptr<vq::Renderer> renderer_;
    Host host_;
    bool tempData_ = false;
    bool eventsPrinted_ = true;
    bool ended_ = false;      // the game asked the engine to end the application
    bool quit_ = false;
    long long commandsRun_ = 0;  // commands parsed and run (not skipped or bad lines)
    std::mutex queueMutex_;
    std::vector<Json> queued_;  // events from other threads, without their frame yet
};

}  // namespace sim
