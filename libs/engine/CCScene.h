#pragma once
// The root node of a screen: sized to the director's window, anchored at its
// centre, and placed by its origin.
#include "CCNode.h"

class CCScene : public CCNode {
public:
    // Autoreleased; nullptr when init() refuses.
    static CCScene* node();

    bool init() override;

    // Scene transitions answer true: the director then leaves the entering
    // and leaving callbacks of the scenes it switches between to them.
    virtual bool isTransitionScene() const { return false; }

protected:
    ~CCScene() override = default;
};
