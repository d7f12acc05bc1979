#include "share/ShareUI.h"

#include "foundation/Log.h"
#include "share/ShareUIDelegate.h"

bool ShareUI::initWithLayer(CCLayer* layer) {
    uiLayer_ = layer;
    return true;
}

void ShareUI::loadShareUI() {
    NSLog("ShareUI: the share panel has no buttons yet");
    if (delegate_) delegate_->_didCloseShareUI();
}
