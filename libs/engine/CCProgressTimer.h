#pragma once
// Shows part of a sprite chosen by a percentage (0-100): a radial sweep around
// the midpoint, clockwise from twelve o'clock (counter-clockwise reversed), or
// a bar growing from the midpoint along the axes its change rate selects. It
// takes the sprite's texture, quad, colour and blend function and draws its own
// vertex list, which setPercentage() builds; changes of sprite, type, direction
// or midpoint drop the list, and nothing is drawn until the next setPercentage()
// with a new value.
#include <cstdint>

#include "CCNode.h"
#include "actions/CCActionTargets.h"
#include "ccTypes.h"

class CCSprite;

enum CCProgressTimerType : int32_t {
    kCCProgressTimerTypeRadial = 0,
    kCCProgressTimerTypeBar = 1,
};

class CCProgressTimer : public CCNode, public CCRGBAProtocol, public CCPercentageProtocol {
public:
    // Autoreleased; nullptr when the initialiser refuses.
    static CCProgressTimer* progressWithSprite(CCSprite* sprite);

    CCProgressTimer() = default;
    // Radial, 0 %, midpoint (0.5, 0.5), bar change rate (1, 1), anchor (0.5, 0.5).
    virtual bool initWithSprite(CCSprite* sprite);

    // --- CCPercentageProtocol
    float percentage() const override { return percentage_; }
    // Clamped to 0-100; the only call that builds the vertices, and only for a new value.
    void setPercentage(float percentage) override;

    CCSprite* sprite() const { return sprite_; }
    // Retained; the content size follows the sprite.
    void setSprite(CCSprite* sprite);
    CCProgressTimerType type() const { return type_; }
    void setType(CCProgressTimerType type);
    bool reverseDirection() const { return reverseDirection_; }
    void setReverseProgress(bool reverse);
    void setReverseDirection(bool reverse);
    CGPoint midpoint() const { return midpoint_; }
    // Clamped to the unit square.
    void setMidpoint(CGPoint midpoint);
    CGPoint barChangeRate() const { return barChangeRate_; }
    void setBarChangeRate(CGPoint rate) { barChangeRate_ = rate; }

    int vertexDataCount() const { return vertexDataCount_; }
    // nullptr until built.
    const ccV2F_C4B_T2F* vertexData() const { return vertexData_; }

    // --- CCRGBAProtocol (the sprite's; zero without one)
    void setColor(ccColor3B color) override;
    ccColor3B color() const override;
    GLubyte opacity() const override;
    void setOpacity(GLubyte opacity) override;

    void draw() override;

    // --- the geometry, exposed for callers that build on it
    // Alpha points address the sprite's unit square: (0, 0) bottom left, (1, 1) top right.
    ccVertex2F vertexFromAlphaPoint(CGPoint alpha) const;
    ccTex2F textureCoordFromAlphaPoint(CGPoint alpha) const;
    // Corners of the unit square in sweep order (0-3); (0, 0) beyond.
    CGPoint boundaryTexCoord(int8_t index) const;

protected:
    ~CCProgressTimer() override;

    void updateProgress();
    void updateRadial();
    void updateBar();
    void updateColor();
    // Frees the vertex list; nothing is drawn until it is built again.
    void dropVertexData();
    // Makes room for `count` vertices; false (after the precondition) when memory fails.
    bool allocVertexData(int count);
    void setVertex(int index, CGPoint alpha);

    CCProgressTimerType type_ = kCCProgressTimerTypeRadial;
    float percentage_ = 0.0f;
    CCSprite* sprite_ = nullptr;  // owned
    int vertexDataCount_ = 0;
    ccV2F_C4B_T2F* vertexData_ = nullptr;  // owned, malloc
    CGPoint midpoint_{};
    CGPoint barChangeRate_{};
    bool reverseDirection_ = false;
};
