#include "CCScene.h"

#include "CCDirector.h"

CCScene* CCScene::node() {
    auto* s = new CCScene();
    if (!s->init()) {
        s->release();
        return nullptr;
    }
    return ns_autorelease(s);
}

bool CCScene::init() {
    if (!CCNode::init()) return false;
    isRelativeAnchorPoint_ = false;
    // Stored directly: the anchor in points follows from the size set next.
    anchorPoint_ = CGPointMake(0.5f, 0.5f);
    setContentSize(CCDirector::sharedDirector()->winSize());
    return true;
}
