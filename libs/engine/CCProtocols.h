#pragma once
// The protocols of coloured and textured drawing nodes. CCRGBAProtocol lives
// with the other action targets; the blend and texture protocols are here.
#include "actions/CCActionTargets.h"
#include "ccTypes.h"

class CCTexture2D;

// Nodes drawn with a blend function of their own.
class CCBlendProtocol {
public:
    virtual ~CCBlendProtocol() = default;
    virtual void setBlendFunc(ccBlendFunc blendFunc) = 0;
    virtual ccBlendFunc blendFunc() const = 0;
};

// Nodes drawn from one texture.
class CCTextureProtocol : public CCBlendProtocol {
public:
    virtual CCTexture2D* texture() const = 0;
    virtual void setTexture(CCTexture2D* texture) = 0;
};
