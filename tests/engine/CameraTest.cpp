/*
 * Checks the node camera's look-at bookkeeping against kazmath. It starts with the eye one float
 * epsilon in front of the origin and an identity matrix. Setters mark the camera dirty and
 * locate() rebuilds the matrix once, then multiplies it onto the model-view top. setDirty forces a
 * rebuild, restore() returns to the defaults, and the description text is checked. Each test
 * starts with a fresh camera, empty kazmath stacks and model-view as the current mode.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <regex>

#include "CCCamera.h"
#include "kazmath/kmGL.h"

namespace {
// Reference look-at built directly with kmMat4LookAt, to compare with the camera's stored matrix.
kmMat4 lookAt(float ex, float ey, float ez, float cx, float cy, float cz, float ux, float uy, float uz) {
    kmVec3 eye, centre, up;
    kmVec3Fill(&eye, ex, ey, ez);
    kmVec3Fill(&centre, cx, cy, cz);
    kmVec3Fill(&up, ux, uy, uz);
    kmMat4 m;
    kmMat4LookAt(&m, &eye, &centre, &up);
    return m;
}

// Copies the current top of the model-view stack.
kmMat4 topOfModelView() {
    kmMat4 m;
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    return m;
}
}  // namespace

class Camera : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing every stack first keeps depths and contents from depending on earlier tests.
        // TearDown clears them again after the camera is released.
        kmGLFreeAll();
        kmGLMatrixMode(KM_GL_MODELVIEW);
        camera = new CCCamera();
        camera->init();
    }
    void TearDown() override {
        camera->release();
        kmGLFreeAll();
    }
    CCCamera* camera = nullptr;
};

TEST_F(Camera, StartsJustInFrontOfTheCentreWithAnIdentityMatrix) {
    EXPECT_FLOAT_EQ(CCCamera::getZEye(), 1.1920929e-07f);
    // The default eye distance is float epsilon, the gap between 1.0f and the next float above it.
    EXPECT_EQ(CCCamera::getZEye(), std::nextafter(1.0f, 2.0f) - 1.0f);
    float v[3];
    camera->eyeX(&v[0], &v[1], &v[2]);
    EXPECT_EQ((std::array<float, 3>{v[0], v[1], v[2]}), (std::array<float, 3>{0, 0, FLT_EPSILON}));
    camera->centerX(&v[0], &v[1], &v[2]);
    EXPECT_EQ((std::array<float, 3>{v[0], v[1], v[2]}), (std::array<float, 3>{0, 0, 0}));
    camera->upX(&v[0], &v[1], &v[2]);
    EXPECT_EQ((std::array<float, 3>{v[0], v[1], v[2]}), (std::array<float, 3>{0, 1, 0}));
    EXPECT_FALSE(camera->dirty());

    // A camera never moved leaves what is drawn unchanged.
    kmGLTranslatef(5, 6, 7);
    kmMat4 before = topOfModelView();
    camera->locate();
    kmMat4 after = topOfModelView();
    EXPECT_TRUE(kmMat4AreEqual(&before, &after));
}

TEST_F(Camera, MovingMarksDirtyAndLocateRebuildsOnceThenReuses) {
    camera->setEyeX(0, 0, 100);
    EXPECT_TRUE(camera->dirty());
    kmGLTranslatef(1, 2, 3);
    kmMat4 translation = topOfModelView();
    camera->locate();
    EXPECT_FALSE(camera->dirty());

    kmMat4 expectedLook = lookAt(0, 0, 100, 0, 0, 0, 0, 1, 0);
    EXPECT_TRUE(kmMat4AreEqual(&camera->lookupMatrix(), &expectedLook));
    // Multiplied onto the current top: top = top x look-at.
    kmMat4 expectedTop;
    kmMat4Multiply(&expectedTop, &translation, &expectedLook);
    kmMat4 top = topOfModelView();
    EXPECT_TRUE(kmMat4AreEqual(&top, &expectedTop));

    // The camera is clean now, so this locate() reuses the stored look-at without rebuilding. On
    // an identity top the result is the look-at itself.
    kmGLLoadIdentity();
    camera->locate();
    top = topOfModelView();
    EXPECT_TRUE(kmMat4AreEqual(&top, &expectedLook));
}

TEST_F(Camera, EverySetterMovesTheMatrix) {
    camera->setEyeX(10, 20, 300);
    camera->setCenterX(10, 20, 0);
    camera->setUpX(1, 0, 0);
    camera->locate();
    kmMat4 expected = lookAt(10, 20, 300, 10, 20, 0, 1, 0, 0);
    EXPECT_TRUE(kmMat4AreEqual(&camera->lookupMatrix(), &expected));
}

TEST_F(Camera, SetDirtyForcesARebuildFromTheCurrentVectors) {
    // The starting matrix is the identity standing in for the default eye; a forced
    // rebuild computes the real look-at, which moves back by the tiny eye distance.
    camera->setDirty(true);
    camera->locate();
    kmMat4 expected = lookAt(0, 0, FLT_EPSILON, 0, 0, 0, 0, 1, 0);
    EXPECT_TRUE(kmMat4AreEqual(&camera->lookupMatrix(), &expected));
    // mat[14] is the z translation. An eye at z = epsilon looking at the origin moves the scene
    // back by epsilon.
    EXPECT_EQ(camera->lookupMatrix().mat[14], -FLT_EPSILON);
}

TEST_F(Camera, RestoreReturnsToTheDefaults) {
    camera->setEyeX(1, 2, 3);
    camera->setCenterX(4, 5, 6);
    camera->setUpX(0, 0, 1);
    camera->locate();
    camera->restore();
    float x, y, z;
    camera->eyeX(&x, &y, &z);
    EXPECT_EQ(z, FLT_EPSILON);
    camera->centerX(&x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_FALSE(camera->dirty());
    // Besides the vectors, restore() puts back the identity matrix and clears the dirty flag.
    EXPECT_TRUE(kmMat4IsIdentity(&camera->lookupMatrix()));
}

TEST_F(Camera, DescriptionShowsTheCentre) {
    camera->setCenterX(1, 2.5f, -3);
    // The object's address in at least eight upper-case hex digits, then the centre with two
    // decimals per component.
    EXPECT_TRUE(std::regex_match(camera->description(),
                                 std::regex("<CCCamera = [0-9A-F]{8,} \\| center = \\(1\\.00,2\\.50,-3\\.00\\)>")))
        << camera->description();
}
