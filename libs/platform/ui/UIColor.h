#pragma once
// A colour of four float components 0-1 (straight alpha).
#include "foundation/NSObject.h"

class UIColor : public NSObject {
public:
    UIColor(float r, float g, float b, float a) : r_(r), g_(g), b_(b), a_(a) {}
    // Autoreleased.
    static UIColor* colorWithRed(float r, float g, float b, float a);
    static UIColor* colorWithWhite(float white, float a);
    static UIColor* clearColor();
    static UIColor* blackColor();
    static UIColor* whiteColor();
    static UIColor* redColor();
    static UIColor* darkGrayColor();
    static UIColor* lightGrayColor();
    static UIColor* grayColor();

    float red() const { return r_; }
    float green() const { return g_; }
    float blue() const { return b_; }
    float alpha() const { return a_; }
    UIColor* colorWithAlphaComponent(float a) const;
    // Sets the source of a Cairo context to this colour.
    void setInContext(void* cairoContext) const;

    std::string description() const override;

private:
    float r_, g_, b_, a_;
};
