/*
 * Hands out one lazily made instance whose event call discards the name it is given.
 */
#include "services/AnalyticsManager.h"

AnalyticsManager* AnalyticsManager::instance = nullptr;

AnalyticsManager* AnalyticsManager::getInstance() {
    if (!instance) instance = new AnalyticsManager();
    return instance;
}

void AnalyticsManager::fireEvent(std::string /*eventName*/) {}
