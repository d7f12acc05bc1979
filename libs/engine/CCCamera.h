#pragma once
// A node's look-at camera: eye, centre and up in the node's space (relative to
// its anchor point). locate() multiplies the look-at matrix onto the current
// matrix; the matrix is rebuilt only after a change.
#include <string>

#include "foundation/NSObject.h"
#include "kazmath/kmMat4.h"

class CCCamera : public NSObject {
public:
    CCCamera() = default;
    // Calls restore().
    bool init();
    // Eye (0, 0, getZEye()), centre (0, 0, 0), up (0, 1, 0), identity matrix, not dirty.
    void restore();
    // Rebuilds the matrix when dirty, then multiplies it onto the current matrix stack.
    void locate();
    // The smallest step above 1.0f: the default eye sits just in front of the centre.
    static float getZEye();

    void setEyeX(float eyeX, float eyeY, float eyeZ);
    void setCenterX(float centerX, float centerY, float centerZ);
    void setUpX(float upX, float upY, float upZ);
    void eyeX(float* eyeX, float* eyeY, float* eyeZ) const;
    void centerX(float* centerX, float* centerY, float* centerZ) const;
    void upX(float* upX, float* upY, float* upZ) const;

    bool dirty() const { return dirty_; }
    void setDirty(bool dirty) { dirty_ = dirty; }
    const kmMat4& lookupMatrix() const { return lookupMatrix_; }

    // "<CCCamera = ADDRESS | center = (%.2f,%.2f,%.2f)>"
    std::string description() const override;

private:
    float eyeX_ = 0, eyeY_ = 0, eyeZ_ = 0;
    float centerX_ = 0, centerY_ = 0, centerZ_ = 0;
    float upX_ = 0, upY_ = 1, upZ_ = 0;
    bool dirty_ = false;
    kmMat4 lookupMatrix_{};
};
