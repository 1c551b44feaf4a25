// A clean engine for one game test: headless platform and view, no running scene, a temporary
// folder on the search path that also holds the settings file, the log and play requests caught.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "screens/InGamePopups.h"
#include "services/LocalDataSaveManager.h"
#include "vq/audio.h"
#include "vq/base.h"
#include "vq/director.h"
#include "vq/files.h"
#include "vq/label.h"
#include "vq/log.h"
#include "vq/platform.h"
#include "vq/store.h"
#include "vq/view.h"

namespace gametest {

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        vq::Director::instance().reset();
        vq::FileUtils::instance().reset();
        platform = std::make_unique<vq::HeadlessPlatform>();
        vq::Director::instance().setView(std::make_unique<vq::HeadlessView>(vq::Size{480, 800}));

        std::string pattern =
            (std::filesystem::temp_directory_path() / "velquar-game-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        vq::FileUtils::instance().addSearchPath(dir);
        vq::FileUtils::instance().setWritablePath(dir);
        vq::SettingsStore::instance().open(dir + "/settings.vqs");
        LocalDataSaveManager::getInstance()->init();
        screens::installInGamePopups();  // as the application does at launch

        vq::setLogHook([this](const std::string& line) { logLines.push_back(line); });
        vq::setPlayHook([this](const std::string& file) { plays.push_back(file); });
    }

    void TearDown() override {
        vq::Label::setDefaultFont("");  // the application sets one at launch
        vq::setLogHook({});
        vq::setPlayHook({});
        vq::Director::instance().reset();
        vq::autorelease_pool::drain();
        vq::SettingsStore::instance().close();
        vq::FileUtils::instance().reset();
        platform.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Writes a file into the temporary folder (found through the search path).
    void writeFile(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name) << text;
    }

    int countLog(const std::string& part) const {
        int n = 0;
        for (const auto& line : logLines) n += line.find(part) != std::string::npos;
        return n;
    }

    std::unique_ptr<vq::HeadlessPlatform> platform;
    std::string dir;
    std::vector<std::string> logLines;
    std::vector<std::string> plays;
};

}  // namespace gametest
