#pragma once
// Layers: window-sized nodes that take part in input. A layer with touch
// enabled is a delegate of the touch dispatcher from its onEnter (before its
// children enter, so touch-enabled children at the same priority are asked
// first) to its onExit; one with the accelerometer enabled is the
// accelerometer's delegate from the end of its incoming transition to its
// onExit. The dispatcher retains its delegates, so a touch-enabled layer stays
// alive while it is on stage.
//
// CCLayerColor fills its content rectangle with one colour, CCLayerGradient
// with a two-colour gradient along a direction, and CCLayerMultiplex shows one
// of several layers at a time. Main thread only.
#include <initializer_list>
#include <vector>

#include "CCNode.h"
#include "CCProtocols.h"
#include "Platforms/Linux/CCTouchDelegateProtocol.h"
#include "Platforms/Linux/UIAccelerometer.h"

class CCLayer : public CCNode,
                public UIAccelerometerDelegate,
                public CCStandardTouchDelegate,
                public CCTargetedTouchDelegate {
public:
    // Autoreleased; nullptr when init() refuses.
    static CCLayer* node();

    // Anchor (0.5, 0.5), the director's window size (zero without a director),
    // not relative to its anchor point, touch and accelerometer off.
    bool init() override;

    // Standard delegate at priority 0. Override to register otherwise (a menu
    // becomes a targeted delegate).
    virtual void registerWithTouchDispatcher();

    virtual bool isTouchEnabled() const { return isTouchEnabled_; }
    // While running, registers or removes the layer at once; otherwise only stores.
    virtual void setIsTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const { return isAccelerometerEnabled_; }
    // While running, attaches or detaches the layer at once; otherwise only stores.
    virtual void setIsAccelerometerEnabled(bool enabled);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // Targeted layers must override this; the default is a precondition failure.
    bool ccTouchBegan(UITouch* touch, UIEvent* event) override;

protected:
    ~CCLayer() override = default;

    bool isTouchEnabled_ = false;
    bool isAccelerometerEnabled_ = false;
};

// A rectangle of one colour, drawn as a four-vertex triangle strip.
class CCLayerColor : public CCLayer, public CCRGBAProtocol, public CCBlendProtocol {
public:
    static CCLayerColor* node();
    static CCLayerColor* layerWithColor(ccColor4B color, GLfloat width, GLfloat height);
    // Window-sized.
    static CCLayerColor* layerWithColor(ccColor4B color);

    // Transparent black of size zero.
    bool init() override;
    bool initWithColor(ccColor4B color, GLfloat width, GLfloat height);
    // Window-sized (zero without a director).
    bool initWithColor(ccColor4B color);

    void setContentSize(CGSize size) override;
    void changeWidth(GLfloat width, GLfloat height) { setContentSize(CGSizeMake(width, height)); }
    void changeWidth(GLfloat width);
    void changeHeight(GLfloat height);

    // CCRGBAProtocol
    ccColor3B color() const override { return color_; }
    void setColor(ccColor3B color) override;
    GLubyte opacity() const override { return opacity_; }
    void setOpacity(GLubyte opacity) override;
    // CCBlendProtocol
    ccBlendFunc blendFunc() const override { return blendFunc_; }
    void setBlendFunc(ccBlendFunc blendFunc) override { blendFunc_ = blendFunc; }

    void draw() override;

    // Bottom-left, bottom-right, top-left, top-right, in the layer's own points.
    const ccVertex2F* squareVertices() const { return squareVertices_; }
    // One colour per vertex in the same order, components 0-1.
    const ccColor4F* squareColors() const { return squareColors_; }

protected:
    ~CCLayerColor() override = default;
    // Recomputes squareColors_ from the colour and opacity.
    virtual void updateColor();

    GLubyte opacity_ = 0;
    ccColor3B color_{};
    ccVertex2F squareVertices_[4] = {};
    ccColor4F squareColors_[4] = {};
    ccBlendFunc blendFunc_{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
};

// A window-sized gradient from the start colour (the inherited colour) to the
// end colour, along `vector` (pointing from start towards end). The layer's
// opacity scales both ends' own opacities. With compressed interpolation the
// end colours are reached exactly at the extreme corners for any direction.
class CCLayerGradient : public CCLayerColor {
public:
    static CCLayerGradient* node();
    // Along (0, -1): the start colour at the top.
    static CCLayerGradient* layerWithColor(ccColor4B start, ccColor4B end);
    static CCLayerGradient* layerWithColor(ccColor4B start, ccColor4B end, CGPoint vector);

    bool initWithColor(ccColor4B start, ccColor4B end);
    bool initWithColor(ccColor4B start, ccColor4B end, CGPoint vector);

    ccColor3B startColor() const { return color_; }
    void setStartColor(ccColor3B color) { setColor(color); }
    ccColor3B endColor() const { return endColor_; }
    void setEndColor(ccColor3B color);
    GLubyte startOpacity() const { return startOpacity_; }
    void setStartOpacity(GLubyte opacity);
    GLubyte endOpacity() const { return endOpacity_; }
    void setEndOpacity(GLubyte opacity);
    CGPoint vector() const { return vector_; }
    void setVector(CGPoint vector);
    bool compressedInterpolation() const { return compressedInterpolation_; }
    void setCompressedInterpolation(bool compress);

protected:
    ~CCLayerGradient() override = default;
    void updateColor() override;

    ccColor3B endColor_{};
    GLubyte startOpacity_ = 255;
    GLubyte endOpacity_ = 255;
    CGPoint vector_ = CGPointMake(0, -1);
    bool compressedInterpolation_ = true;
};

// Shows exactly one of its layers, as its only child.
class CCLayerMultiplex : public CCLayer {
public:
    // The list ends at the first nullptr; nullptr when it holds no layer.
    static CCLayerMultiplex* layerWithLayers(std::initializer_list<CCLayer*> layers);
    // False for an empty list. The first layer is shown.
    bool initWithLayers(const std::vector<CCLayer*>& layers);

    // Removes the shown layer with cleanup and shows layer n.
    void switchTo(uint32_t n);
    // The same, and the multiplex lets go of the layer that goes: its index
    // can no longer be shown.
    void switchToAndReleaseMe(uint32_t n);

    uint32_t enabledLayer() const { return enabledLayer_; }
    uint32_t layerCount() const { return uint32_t(layers_.size()); }
    // nullptr for a released index.
    CCLayer* layerAtIndex(uint32_t n) const { return n < layers_.size() ? layers_[n] : nullptr; }

protected:
    ~CCLayerMultiplex() override;

private:
    // False (after the precondition failure) when layer n cannot be shown.
    bool canShow(uint32_t n) const;

    uint32_t enabledLayer_ = 0;
    std::vector<CCLayer*> layers_;  // retained; nullptr marks a released layer
};
