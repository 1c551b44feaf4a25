#include "screens/EntryScene.h"

#include "core/Utils.h"
#include "gameplay/VfxContainer.h"
#include "screens/MainMenu.h"
#include "services/HostBridge.h"
#include "services/LocalDataSaveManager.h"
#include "services/SoundManager.h"
#include "vq/layout.h"

void EntryScene::prefetchFirstFrame() {
    vq::LayoutLoader& loader = vq::LayoutLoader::instance();
    loader.prefetch(std::string(CLASS_NAME) + ".csb");
    loader.prefetch(std::string(MainMenu::CLASS_NAME) + ".csb");
}

void EntryScene::onEnter() {
    vq::Node::onEnter();
    LocalDataSaveManager::getInstance()->init();
    VfxContainer::getInstance()->loadParticles();
    SoundManager::getInstance()->loadSounds();
    removeSplashScreen();
    // A plain replacement: the splash layout is never faded, it is only up until the next frame.
    core::Utils::transition(MainMenu::createScene());
}
