// The analytics entry point. No backend stands behind it and nothing in the game fires an event
// yet; fireEvent accepts any name and does nothing. Made on first use, never destroyed.
#pragma once

#include <string>

class AnalyticsManager {
public:
    static AnalyticsManager* getInstance();
    void fireEvent(std::string eventName);

private:
    AnalyticsManager() = default;
    static AnalyticsManager* instance;
};
