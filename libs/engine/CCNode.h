#pragma once
// The element of the scene graph. A node has a position, anchor point, size,
// scale, rotation, skew and depth in its parent's space, children ordered by
// z-order (sorted lazily at the next visit), a tag, a visibility flag, an
// optional camera and grid effect, the program its drawing subclass uses, and
// hooks into the shared scheduler and action manager.
//
// Walks over the children (visit, onEnter, onExit, cleanup, removing all
// children) tolerate callbacks that add or remove children: removed nodes are
// skipped, added ones are reached, and a node removed while any walk is in
// progress is released through the autorelease pool rather than at once, so a
// node that removes itself from inside its own callback stays alive until the
// callback has returned.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "Support/CCArray.h"
#include "ccGLStateCache.h"
#include "ccMacros.h"
#include "ccTypes.h"
#include "foundation/CGGeometry.h"

class CCAction;
class CCCamera;
class CCGridBase;
class GLProgram;
class UITouch;

// Stamp source for orderOfArrival: starts at 1, each stamp takes the value and increments it.
extern uint32_t ccGlobalOrderOfArrival;

class CCNode : public NSObject {
public:
    // Autoreleased; nullptr when init() refuses.
    static CCNode* node();

    CCNode() = default;
    virtual bool init();

    // Every node starts on a cache line, so that the fields a move or an
    // action writes (its first 64 bytes) are one line, not two.
    static void* operator new(size_t size) { return ::operator new(size, std::align_val_t{64}); }
    static void operator delete(void* node) { ::operator delete(node, std::align_val_t{64}); }

    // --- geometry
    float rotation() const { return rotation_; }
    virtual void setRotation(float degrees);
    float scaleX() const { return scaleX_; }
    virtual void setScaleX(float s);
    float scaleY() const { return scaleY_; }
    virtual void setScaleY(float s);
    // Both scales; asking while they differ is a precondition failure (scaleX is answered).
    virtual float scale() const;
    virtual void setScale(float s);
    CGPoint position() const { return position_; }
    virtual void setPosition(CGPoint p);
    float skewX() const { return skewX_; }
    virtual void setSkewX(float degrees);
    float skewY() const { return skewY_; }
    virtual void setSkewY(float degrees);
    CGPoint anchorPoint() const { return anchorPoint_; }
    virtual void setAnchorPoint(CGPoint p);
    CGPoint anchorPointInPoints() const { return anchorPointInPoints_; }
    // Virtual so that nodes can answer a size of their own; the engine's
    // drawing and layout code that needs the stored size reads contentSize_.
    virtual CGSize contentSize() const { return contentSize_; }
    virtual void setContentSize(CGSize size);
    bool isRelativeAnchorPoint() const { return isRelativeAnchorPoint_; }
    virtual void setIsRelativeAnchorPoint(bool relative);
    float vertexZ() const { return vertexZ_; }
    virtual void setVertexZ(float z) { vertexZ_ = z; }
    // The rectangle (0, 0, contentSize) in the parent's space.
    virtual CGRect boundingBox();

    // --- state
    int zOrder() const { return zOrder_; }
    // Stores only: the parent is not marked for sorting.
    void setZOrder(int z) { zOrder_ = z; }
    bool visible() const { return visible_; }
    virtual void setVisible(bool v) { visible_ = v; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    void* userData() const { return userData_; }
    void setUserData(void* d) { userData_ = d; }
    CCNode* parent() const { return parent_; }
    // Virtual so that nodes can follow being added to and removed from a parent.
    virtual void setParent(CCNode* p) { parent_ = p; }
    bool isRunning() const { return isRunning_; }
    uint32_t orderOfArrival() const { return orderOfArrival_; }
    void setOrderOfArrival(uint32_t o) { orderOfArrival_ = o; }
    int glServerState() const { return glServerState_; }
    void setGlServerState(int s) { glServerState_ = s; }
    GLProgram* shaderProgram() const { return shaderProgram_; }
    void setShaderProgram(GLProgram* program);
    CCGridBase* grid() const { return grid_; }
    void setGrid(CCGridBase* grid);
    // Created on first use.
    virtual CCCamera* camera();
    // nullptr until the first child.
    CCArray* children() const { return children_; }

    // --- children
    virtual void addChild(CCNode* child, int z, int tag);
    // Keeps the child's tag.
    virtual void addChild(CCNode* child, int z);
    // Keeps the child's z-order and tag.
    virtual void addChild(CCNode* child);
    // First child in array order with the tag, or nullptr.
    CCNode* getChildByTag(int tag) const;
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeChildByTag(int tag, bool cleanup);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // Takes effect at the next sort; the child gets a new stamp.
    virtual void reorderChild(CCNode* child, int z);
    // Insertion sort by (z-order, order of arrival) when marked dirty.
    virtual void sortAllChildren();

    // --- drawing
    virtual void draw() {}
    virtual void visit();
    // Multiplies this node's transform (and camera) onto the model-view matrix.
    virtual void transform();
    // The transforms of every ancestor, root first.
    void transformAncestors();

    // --- stage
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    // Stops the node's actions and removes its scheduled selectors, its own and its children's.
    virtual void cleanup();

    // --- actions (through the shared action manager; waiting while the node is off stage)
    // Answers the action.
    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);
    uint32_t numberOfRunningActions();

    // --- scheduling (paused while the node is off stage)
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, uint32_t repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors();
    void resumeSchedulerAndActions();
    void pauseSchedulerAndActions();

    // --- transforms and conversions
    virtual CGAffineTransform nodeToParentTransform();
    virtual CGAffineTransform parentToNodeTransform();
    virtual CGAffineTransform nodeToWorldTransform();
    virtual CGAffineTransform worldToNodeTransform();
    CGPoint convertToNodeSpace(CGPoint worldPoint);
    CGPoint convertToWorldSpace(CGPoint nodePoint);
    CGPoint convertToNodeSpaceAR(CGPoint worldPoint);
    CGPoint convertToWorldSpaceAR(CGPoint nodePoint);
    // World point to UIKit window point (origin top left).
    CGPoint convertToWindowSpace(CGPoint nodePoint);
    CGPoint convertTouchToNodeSpace(UITouch* touch);
    CGPoint convertTouchToNodeSpaceAR(UITouch* touch);

    // "<CCNode = ADDRESS | Tag = n>"
    std::string description() const override;

    // Walks in progress (visit, onEnter, onExit, cleanup, removing all children).
    static int walkDepth();

    // --- fields that drawing subclasses and batch nodes read directly
    // What moving a node and working out its transform read comes first: the
    // 52 bytes after the object's header, one cache line for a node that
    // starts on a line (a sprite does). A batch walks many of them a frame.
protected:
    float rotation_ = 0.0f;

public:
    CGPoint position_{};

protected:
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float skewX_ = 0.0f;
    float skewY_ = 0.0f;
    CGPoint anchorPointInPoints_{};

public:
    CCNode* parent_ = nullptr;  // not owned
    float vertexZ_ = 0.0f;
    bool visible_ = true;

protected:
    bool isRelativeAnchorPoint_ = true;
    bool isTransformDirty_ = true;
    // Set with isTransformDirty_; cleared only by a batch that writes this
    // node's quad from its transform (a sprite in a sprite batch), so a move
    // writes nothing outside this line.
    bool isBatchTransformDirty_ = false;

public:
    CCArray* children_ = nullptr;  // owned
    CGSize contentSize_{};
    CGPoint anchorPoint_{};
    bool isRunning_ = false;
    bool isReorderChildDirty_ = false;
    int tag_ = kCCTagNone;

protected:
    CGAffineTransform transform_{};
    bool isInverseDirty_ = true;  // set whenever transform_ is worked out again

public:
    CCGridBase* grid_ = nullptr;  // owned
    uint32_t orderOfArrival_ = 0;
    int glServerState_ = int(CC_GL_BLEND);
    GLProgram* shaderProgram_ = nullptr;  // owned

protected:
    ~CCNode() override;

    void childrenAlloc();
    void detachChild(CCNode* child, bool doCleanup);
    void insertChild(CCNode* child, int z);
    // Sets the z-order on behalf of the child operations.
    void _setZOrder(int z) { zOrder_ = z; }

    CGAffineTransform inverse_{};
    CCCamera* camera_ = nullptr;  // owned
    int zOrder_ = 0;
    void* userData_ = nullptr;

private:
    template <class F> void forEachChild(F&& step);
    void releaseRemoved(CCNode* child);
};
