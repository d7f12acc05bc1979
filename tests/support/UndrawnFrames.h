#pragma once
// For the stretch of a test that only lets game time pass (a delay, a fade, a
// double-tap window) and checks no pixel of it: the director's frames still
// run the scheduler and change scenes but draw nothing, which in software GL
// is most of a frame's time. The frame after the scope draws as usual.
#include "CCDirector.h"

class UndrawnFrames {
public:
    UndrawnFrames() : director_(CCDirector::sharedDirector()) {
        director_->retain();  // a frame that ends the game purges the shared director
        director_->setDrawsFrames(false);
    }
    ~UndrawnFrames() {
        director_->setDrawsFrames(true);
        director_->release();
    }
    UndrawnFrames(const UndrawnFrames&) = delete;
    UndrawnFrames& operator=(const UndrawnFrames&) = delete;

private:
    CCDirector* director_;
};
