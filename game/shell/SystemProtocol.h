#pragma once
// The build and tear-down of a reusable scene: scenes are made once at launch
// and build their content each time they enter.
class SystemProtocol {
public:
    virtual ~SystemProtocol() = default;
    // Builds the scene's content; the scene sends it to itself on entry.
    virtual void loadSystem() = 0;
    // Optional.
    virtual void unloadSystem() {}
};
