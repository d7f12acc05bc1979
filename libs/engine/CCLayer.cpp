/*
 * Implements layers: input-aware window-sized nodes, a single-colour fill, a two-colour gradient
 * and a multiplexer. Each factory goes through makeLayer, so a refused initialiser frees the
 * object and yields nullptr. The colour layer keeps four corner vertices and four corner colours:
 * setContentSize rewrites the vertices, updateColor rewrites the colours, and draw feeds both to
 * GL. The gradient only overrides updateColor, giving each corner its own blend of start and end.
 * The multiplex retains its list of layers and keeps one of them as its child.
 */
#include "CCLayer.h"

#include <cmath>

#include "CCDirector.h"
#include "CCGLProgram.h"
#include "CCShaderCache.h"
#include "Platforms/Linux/CCTouchDispatcher.h"
#include "ccGLStateCache.h"

namespace {
// The callable runs the chosen initialiser. On failure the object's only reference is released;
// otherwise it is handed out autoreleased.
template <class T, class Init> T* makeLayer(Init&& init) {
    auto* layer = new T();
    if (!init(layer)) {
        layer->release();
        return nullptr;
    }
    return ns_autorelease(layer);
}

// Before a director exists, layers are given a zero size.
CGSize layerWindowSize() {
    CCDirector* director = CCDirector::existingDirector();
    return director ? director->winSize() : CGSizeZero;
}
}  // namespace

// --- CCLayer

CCLayer* CCLayer::node() {
    return makeLayer<CCLayer>([](CCLayer* l) { return l->init(); });
}

bool CCLayer::init() {
    if (!CCNode::init()) return false;
    setAnchorPoint(CGPointMake(0.5f, 0.5f));
    // The size is taken once, here; later window changes do not resize the layer.
    setContentSize(layerWindowSize());
    setIsRelativeAnchorPoint(false);
    isTouchEnabled_ = false;
    isAccelerometerEnabled_ = false;
    return true;
}

void CCLayer::registerWithTouchDispatcher() { CCTouchDispatcher::sharedDispatcher()->addStandardDelegate(this, 0); }

void CCLayer::setIsTouchEnabled(bool enabled) {
    // An unchanged value returns early, so the dispatcher never gets a second registration.
    if (isTouchEnabled_ == enabled) return;
    isTouchEnabled_ = enabled;
    // When not running, the flag alone is kept; onEnter and onExit act on it later.
    if (!isRunning_) return;
    if (enabled)
        registerWithTouchDispatcher();
    else
        CCTouchDispatcher::sharedDispatcher()->removeDelegate(this);
}

void CCLayer::setIsAccelerometerEnabled(bool enabled) {
    if (isAccelerometerEnabled_ == enabled) return;
    isAccelerometerEnabled_ = enabled;
    if (!isRunning_) return;
    UIAccelerometer::sharedAccelerometer()->setDelegate(enabled ? this : nullptr);
}

void CCLayer::onEnter() {
    // Registered before the children enter, so children of equal priority are asked first.
    if (isTouchEnabled_) registerWithTouchDispatcher();
    CCNode::onEnter();
}

void CCLayer::onEnterTransitionDidFinish() {
    // Attaching only after the transition ends means no accelerometer events arrive while the
    // layer is sliding in.
    if (isAccelerometerEnabled_) UIAccelerometer::sharedAccelerometer()->setDelegate(this);
    CCNode::onEnterTransitionDidFinish();
}

void CCLayer::onExit() {
    if (isTouchEnabled_) CCTouchDispatcher::sharedDispatcher()->removeDelegate(this);
    if (isAccelerometerEnabled_) UIAccelerometer::sharedAccelerometer()->setDelegate(nullptr);
    CCNode::onExit();
}

bool CCLayer::ccTouchBegan(UITouch* touch, UIEvent* event) {
    // In builds without asserts, the layer claims every touch it is offered.
    NSAssert(false, "Layer#ccTouchBegan override me");
    return true;
}

// --- CCLayerColor

CCLayerColor* CCLayerColor::node() {
    return makeLayer<CCLayerColor>([](CCLayerColor* l) { return l->init(); });
}

CCLayerColor* CCLayerColor::layerWithColor(ccColor4B color, GLfloat width, GLfloat height) {
    return makeLayer<CCLayerColor>([&](CCLayerColor* l) { return l->initWithColor(color, width, height); });
}

CCLayerColor* CCLayerColor::layerWithColor(ccColor4B color) {
    return makeLayer<CCLayerColor>([&](CCLayerColor* l) { return l->initWithColor(color); });
}

// The layer is transparent black and of size zero.
bool CCLayerColor::init() { return initWithColor(ccc4(0, 0, 0, 0), 0, 0); }

bool CCLayerColor::initWithColor(ccColor4B color, GLfloat width, GLfloat height) {
    if (!CCLayer::init()) return false;
    blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    color_ = ccc3(color.r, color.g, color.b);
    opacity_ = color.a;
    // CCLayer::init already set the window size through this class's setContentSize. Zeroing the
    // vertices here and calling setContentSize below leaves vertex 0 at the origin and the rest at
    // the final size.
    for (ccVertex2F& v : squareVertices_) v = {0, 0};
    // This call is virtual: a gradient's own updateColor runs here. That is why the gradient fills
    // in its fields before calling this initialiser.
    updateColor();
    setContentSize(CGSizeMake(width, height));
    // The shader is set last; draw does nothing while it is null.
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
    return true;
}

bool CCLayerColor::initWithColor(ccColor4B color) {
    CGSize s = layerWindowSize();
    return initWithColor(color, s.width, s.height);
}

void CCLayerColor::setContentSize(CGSize size) {
    // For a 100×50 layer, vertex 1 becomes (100, 0), vertex 2 becomes (0, 50), vertex 3 becomes
    // (100, 50), and vertex 0 stays at (0, 0).
    squareVertices_[1].x = size.width;
    squareVertices_[2].y = size.height;
    squareVertices_[3].x = size.width;
    squareVertices_[3].y = size.height;
    CCLayer::setContentSize(size);
}

void CCLayerColor::changeWidth(GLfloat width) { setContentSize(CGSizeMake(width, contentSize_.height)); }

void CCLayerColor::changeHeight(GLfloat height) { setContentSize(CGSizeMake(contentSize_.width, height)); }

void CCLayerColor::setColor(ccColor3B color) {
    color_ = color;
    updateColor();
}

void CCLayerColor::setOpacity(GLubyte opacity) {
    opacity_ = opacity;
    updateColor();
}

void CCLayerColor::updateColor() {
    // Opacity 128 gives an alpha of about 0.502 at every corner.
    const ccColor4F c{color_.r / 255.0f, color_.g / 255.0f, color_.b / 255.0f, opacity_ / 255.0f};
    for (ccColor4F& v : squareColors_) v = c;
}

void CCLayerColor::draw() {
    if (!shaderProgram_) return;  // no GL context when the layer was made
    ccGLStateEnableServerFlags(glServerState_);
    ccGLStateUseProgram(shaderProgram_->program_);
    ccGLStateSetMVPUniform(shaderProgram_);
    ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    // Both arrays are tightly packed (stride 0): two floats per position and four per colour, in
    // the same corner order.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, squareVertices_);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, squareColors_);
    ccGLStateSetBlendFunc(blendFunc_.src, blendFunc_.dst);
    // With the corner order BL, BR, TL, TR, the strip forms two triangles covering the rectangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// --- CCLayerGradient

CCLayerGradient* CCLayerGradient::node() {
    return makeLayer<CCLayerGradient>([](CCLayerGradient* l) { return l->init(); });
}

CCLayerGradient* CCLayerGradient::layerWithColor(ccColor4B start, ccColor4B end) {
    return makeLayer<CCLayerGradient>([&](CCLayerGradient* l) { return l->initWithColor(start, end); });
}

CCLayerGradient* CCLayerGradient::layerWithColor(ccColor4B start, ccColor4B end, CGPoint vector) {
    return makeLayer<CCLayerGradient>([&](CCLayerGradient* l) { return l->initWithColor(start, end, vector); });
}

bool CCLayerGradient::initWithColor(ccColor4B start, ccColor4B end) {
    return initWithColor(start, end, CGPointMake(0, -1));
}

bool CCLayerGradient::initWithColor(ccColor4B start, ccColor4B end, CGPoint vector) {
    // The gradient fields come first: the colour layer's initialiser already computes the colours.
    endColor_ = ccc3(end.r, end.g, end.b);
    endOpacity_ = end.a;
    startOpacity_ = start.a;
    vector_ = vector;
    compressedInterpolation_ = true;
    // The start colour goes in with alpha 255, so the layer's opacity starts at full and only
    // scales the start and end opacities stored above.
    return CCLayerColor::initWithColor(ccc4(start.r, start.g, start.b, 255));
}

void CCLayerGradient::updateColor() {
    CCLayerColor::updateColor();

    const float h = std::sqrt(vector_.x * vector_.x + vector_.y * vector_.y);
    // A zero vector keeps the base colours: the start colour at the layer's opacity, without the
    // start and end opacities.
    if (h == 0) return;

    CGPoint u = CGPointMake(vector_.x / h, vector_.y / h);
    if (compressedInterpolation_) {
        // This scales u so that |u.x| + |u.y| = √2. For (0, -1), u becomes (0, -1.414), which
        // gives factor 1 (start) at the top corners and 0 (end) at the bottom. Without scaling,
        // the bottom corners get 0.146 and never reach the end colour. A diagonal unit vector
        // already sums to √2 and is left unchanged.
        const float k = 1.4142135f / (std::fabs(u.x) + std::fabs(u.y));
        u = CGPointMake(u.x * k, u.y * k);
    }

    // With c = √2 and d = 2√2, each factor stays within 0..1 while |u.x| + |u.y| ≤ √2, which holds
    // for both unit and compressed vectors.
    const float c = 1.4142135f, d = 2.828427f;
    const float factors[4] = {
        (c + u.x + u.y) / d,  // bottom-left
        (c - u.x + u.y) / d,  // bottom-right
        (c + u.x - u.y) / d,  // top-left
        (c - u.x - u.y) / d,  // top-right
    };

    const float opacity = opacity_ / 255.0f;
    const ccColor4F S{color_.r / 255.0f, color_.g / 255.0f, color_.b / 255.0f, opacity * (startOpacity_ / 255.0f)};
    const ccColor4F E{endColor_.r / 255.0f, endColor_.g / 255.0f, endColor_.b / 255.0f,
                      opacity * (endOpacity_ / 255.0f)};
    for (int i = 0; i < 4; ++i) {
        const float f = factors[i];
        // Factor 1 gives the start colour and factor 0 the end colour. Alpha is blended the same
        // way, between the scaled start and end opacities.
        squareColors_[i] = {E.r + (S.r - E.r) * f, E.g + (S.g - E.g) * f, E.b + (S.b - E.b) * f,
                            E.a + (S.a - E.a) * f};
    }
}

void CCLayerGradient::setEndColor(ccColor3B color) {
    endColor_ = color;
    updateColor();
}

void CCLayerGradient::setStartOpacity(GLubyte opacity) {
    startOpacity_ = opacity;
    updateColor();
}

void CCLayerGradient::setEndOpacity(GLubyte opacity) {
    endOpacity_ = opacity;
    updateColor();
}

void CCLayerGradient::setVector(CGPoint vector) {
    vector_ = vector;
    updateColor();
}

void CCLayerGradient::setCompressedInterpolation(bool compress) {
    compressedInterpolation_ = compress;
    updateColor();
}

// --- CCLayerMultiplex

CCLayerMultiplex* CCLayerMultiplex::layerWithLayers(std::initializer_list<CCLayer*> layers) {
    // Only the layers before the first nullptr are kept; an empty result makes initWithLayers
    // refuse, so the factory returns nullptr.
    std::vector<CCLayer*> list;
    for (CCLayer* l : layers) {
        if (!l) break;
        list.push_back(l);
    }
    return makeLayer<CCLayerMultiplex>([&](CCLayerMultiplex* m) { return m->initWithLayers(list); });
}

bool CCLayerMultiplex::initWithLayers(const std::vector<CCLayer*>& layers) {
    if (!CCLayer::init()) return false;
    // Nothing to show: the multiplex would have no child.
    if (layers.empty() || !layers.front()) return false;
    layers_.reserve(5);
    for (CCLayer* l : layers) {
        if (!l) break;
        // Each kept layer is retained here and released in the destructor or by
        // switchToAndReleaseMe.
        layers_.push_back(ns_retain(l));
    }
    enabledLayer_ = 0;
    addChild(layers_[enabledLayer_]);
    return true;
}

CCLayerMultiplex::~CCLayerMultiplex() {
    // This drops the retains taken in initWithLayers.
    for (CCLayer* l : layers_) ns_release(l);
}

bool CCLayerMultiplex::canShow(uint32_t n) const {
    NSAssert(n < layers_.size(), "Invalid index in MultiplexLayer switchTo message");
    // The assert may be compiled out, so the index is checked again here.
    if (n >= layers_.size()) return false;
    NSAssert(layers_[n] != nullptr, "Released layer in MultiplexLayer switchTo message");
    return layers_[n] != nullptr;
}

void CCLayerMultiplex::switchTo(uint32_t n) {
    if (!canShow(n)) return;
    // The layer is removed with cleanup but stays in layers_, still retained, so it can be shown
    // again.
    removeChild(layers_[enabledLayer_], true);
    enabledLayer_ = n;
    addChild(layers_[n]);
}

void CCLayerMultiplex::switchToAndReleaseMe(uint32_t n) {
    if (!canShow(n)) return;
    // Letting go of the layer that is then to be shown would leave nothing to show.
    NSAssert(n != enabledLayer_, "Released layer in MultiplexLayer switchTo message");
    if (n == enabledLayer_) return;
    CCLayer* gone = layers_[enabledLayer_];
    removeChild(gone, true);
    // Clearing the slot before the release makes canShow and layerAtIndex treat this index as
    // gone.
    layers_[enabledLayer_] = nullptr;
    ns_release(gone);
    enabledLayer_ = n;
    addChild(layers_[n]);
}
