#pragma once
// What a node needs of the grid effect it may carry: the node draws itself
// through the grid while the grid is active. The grid meshes themselves
// (capture texture, vertices, projection switching) live in their own classes.
#include "foundation/NSObject.h"

class CCNode;

class CCGridBase : public NSObject {
public:
    virtual bool active() const = 0;
    // Turning a grid off puts the director's current projection back.
    virtual void setActive(bool active) = 0;
    // Sent by CCNode::visit after its matrix push and before its transform:
    // switch to the grid's projection and start capturing.
    virtual void beforeDraw() = 0;
    // Sent after the node and its children are drawn, before the matrix pop:
    // stop capturing and draw the captured picture through the mesh.
    virtual void afterDraw(CCNode* target) = 0;
};
