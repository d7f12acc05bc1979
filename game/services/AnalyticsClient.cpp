/*
 * Returns the client given to setShared, or else a FileAnalyticsClient that is built on its first
 * use.
 */
#include "services/AnalyticsClient.h"

#include "services/FileAnalyticsClient.h"

namespace {
AnalyticsClient* gClient = nullptr;
}

AnalyticsClient& AnalyticsClient::shared() {
    if (gClient) return *gClient;
    static FileAnalyticsClient fileClient;
    return fileClient;
}

void AnalyticsClient::setShared(AnalyticsClient* client) { gClient = client; }
