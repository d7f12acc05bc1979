#pragma once
// The "Connection Failed" alert that scenes show when an outside page or a
// network action cannot be reached: one "Dismiss" button, no delegate, the tag
// given so the scene can tell it apart from its other alerts.
void showConnectionFailedAlert(int tag);
