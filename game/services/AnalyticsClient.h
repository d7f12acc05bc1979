#pragma once
// The analytics client the game's wrappers send their events through. One
// shared client per process; by default the Linux file client.
#include <string>

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;

    // The application key is a credential: clients never write it anywhere.
    virtual void startSession(const std::string& apiKey) = 0;
    virtual void logEvent(const std::string& name) = 0;

    // The client in use (a FileAnalyticsClient over the caches folder unless set).
    static AnalyticsClient& shared();
    // Not owned; nullptr restores the default client.
    static void setShared(AnalyticsClient* client);
};
