// The phone's entry (game/app/PhoneMain.cpp) in a window on a virtual display: what SDL's Android
// port would start, with resources as relative names read through SDL's RWops, the data and
// crash folders where the phone's internal storage would be, the whole screen, and the end of the
// game ending the process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop_fixture.h"

namespace {

using desktoptest::readFile;
using desktoptest::RunResult;

TEST(PhoneEntry, StartsFromRelativeResourceNamesFullscreenAndTheBackKeyEndsTheProcess) {
    desktoptest::TempDir tmp;
    desktoptest::VirtualDisplay display;
    std::string error;
    ASSERT_TRUE(display.start(error)) << error;
    const std::vector<std::string> env{"DISPLAY=" + display.name(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=",
                                       "XDG_DATA_HOME=" + tmp.file("xdg"), "SDL_AUDIODRIVER=none-such"};
    const std::string log = tmp.file("phone.err");
    desktoptest::Child phone;
    ASSERT_TRUE(phone.start({VQ_PHONE_ENTRY_BIN, VQ_TEST_RES_DIR}, env, tmp.file("phone.out"), log));
    ASSERT_TRUE(desktoptest::waitForText(log, "phone: MainMenu enters", 60)) << readFile(log);

    auto xdotool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        const RunResult r = desktoptest::run(args, env, 30, tmp.path());
        EXPECT_EQ(r.exitCode, 0) << "xdotool " << args[1] << ": " << r.err;
        return r.out.substr(0, r.out.find('\n'));
    };
    const std::string window = xdotool({"search", "--sync", "--classname", "^velquar_phone_entry$"});
    ASSERT_FALSE(window.empty());
    // The whole screen of the display (1280 x 1024), not the design size a desktop window takes.
    EXPECT_NE(readFile(log).find("desktop: window 1280x1024"), std::string::npos) << readFile(log);

    // The back key on the main menu ends the game, and SDL_main the process, with 0.
    ASSERT_TRUE(desktoptest::setInputFocus(display.name(), std::stoul(window)));
    // A loaded machine may take the key before the menu listens: it is pressed again.
    int code = -1;
    bool ended = false;
    for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
        xdotool({"key", "Escape"});
        ended = phone.wait(6, code);
    }
    ASSERT_TRUE(ended) << readFile(log);
    EXPECT_EQ(code, 0) << "99: SDL_main returned instead of ending the process\n" << readFile(log);

    const std::string text = readFile(log);
    EXPECT_EQ(desktoptest::countOf(text, "not found"), 0) << "every resource read by its relative name:\n" << text;
    EXPECT_NE(text.find("desktop: data folder " + tmp.file("xdg") + "/velquar/"), std::string::npos) << text;
    EXPECT_TRUE(desktoptest::fileExists(tmp.file("xdg") + "/velquar/crashes")) << "the crash folder is made";
}

}  // namespace
