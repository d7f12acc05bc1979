#pragma once
// The alerts that tell the player a network action could not be done: one
// "Dismiss" button, no delegate, the tag given so the scene can tell it apart
// from its other alerts. Texts are keys of the localized string table.
#include <string>

void showDismissAlert(const std::string& titleKey, const std::string& messageKey, int tag);

// "Connection Failed": an outside page or a network action cannot be reached.
void showConnectionFailedAlert(int tag);
