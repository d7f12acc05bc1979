// The orbit camera on a node's camera: where it puts the eye, the spherical
// coordinates it reads back, its reverse and copy; and a camera whose eye
// lands on its up axis still giving a usable view.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "CCCamera.h"
#include "CCNode.h"
#include "actions/CCActionCamera.h"
#include "kazmath/kmGL.h"

namespace {

struct Eye {
    float x, y, z;
};

Eye eyeOf(CCNode* n) {
    Eye e{};
    n->camera()->eyeX(&e.x, &e.y, &e.z);
    return e;
}

// Eye offsets are of the order of the eye distance (1.19e-7): compare in its units.
void expectEye(CCNode* n, float x, float y, float z) {
    float cx, cy, cz;
    n->camera()->centerX(&cx, &cy, &cz);
    Eye e = eyeOf(n);
    const float unit = CCCamera::getZEye();
    EXPECT_NEAR((e.x - cx) / unit, x, 1e-5);
    EXPECT_NEAR((e.y - cy) / unit, y, 1e-5);
    EXPECT_NEAR((e.z - cz) / unit, z, 1e-5);
}
}  // namespace

class CameraAction : public ::testing::Test {
protected:
    NSAutoreleasePool pool;
};

TEST_F(CameraAction, OrbitsFromTheFrontToTheSide) {
    CCNode* n = CCNode::node();
    CCOrbitCamera* orbit = CCOrbitCamera::actionWithDuration(1, 1, 0, 0, 90, 0, 0);
    orbit->startWithTarget(n);
    orbit->update(0);
    expectEye(n, 0, 0, 1);
    Eye e = eyeOf(n);
    EXPECT_EQ(e.z, CCCamera::getZEye()) << "the restored position";
    EXPECT_TRUE(n->camera()->dirty());

    orbit->update(1);
    expectEye(n, 1, 0, 0);
    float cx, cy, cz, ux, uy, uz;
    n->camera()->centerX(&cx, &cy, &cz);
    n->camera()->upX(&ux, &uy, &uz);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cz, 0);
    EXPECT_EQ(uy, 1) << "centre and up untouched";

    // Seen from behind.
    CCOrbitCamera* behind = CCOrbitCamera::actionWithDuration(1, 1, 0, 180, 0, 0, 0);
    behind->startWithTarget(n);
    behind->update(0.5f);
    EXPECT_LT(eyeOf(n).z, 0);
}

TEST_F(CameraAction, OrbitsAboutTheRecordedCentreWithAGrowingRadius) {
    CCNode* n = CCNode::node();
    n->camera()->setCenterX(0, 0, 4e-7f);
    n->camera()->setEyeX(0, 0, 4e-7f + CCCamera::getZEye());
    CCOrbitCamera* orbit = CCOrbitCamera::actionWithDuration(2, 1, 2, 90, 0, 0, 90);
    orbit->startWithTarget(n);
    orbit->update(0.5f);
    // Radius 2, zenith 90, azimuth 45, about (0, 0, 4e-7).
    expectEye(n, 2 * std::cos(kPi / 4), 2 * std::sin(kPi / 4), 0);

    float radius, zenith, azimuth;
    orbit->sphericalRadius(&radius, &zenith, &azimuth);
    EXPECT_NEAR(radius, 2, 1e-4);
    EXPECT_NEAR(zenith, kPi / 2, 1e-4);
    EXPECT_NEAR(azimuth, kPi / 4, 1e-4);

    // Azimuths beyond a quarter turn: x < 0 takes the other branch.
    CCOrbitCamera* far = CCOrbitCamera::actionWithDuration(1, 1, 0, 60, 0, 150, 0);
    far->startWithTarget(n);
    far->update(0);
    far->sphericalRadius(&radius, &zenith, &azimuth);
    EXPECT_NEAR(zenith, kPi / 3, 1e-4);
    EXPECT_NEAR(azimuth, 150 * kPi / 180, 1e-4);
}

TEST_F(CameraAction, SphericalCoordinatesOfARestoredCamera) {
    CCNode* n = CCNode::node();
    CCOrbitCamera* orbit = CCOrbitCamera::actionWithDuration(1, 1, 0, 0, 0, 0, 0);
    orbit->startWithTarget(n);
    float radius = -1, zenith = -1, azimuth = -1;
    orbit->sphericalRadius(&radius, &zenith, &azimuth);
    EXPECT_FLOAT_EQ(radius, 1);
    EXPECT_EQ(zenith, 0);
    EXPECT_EQ(azimuth, 0);
}

TEST_F(CameraAction, ReverseRunsTheSamePositionsBackwardsAndCopiesKeepTheOrbit) {
    CCNode* forward = CCNode::node();
    CCNode* backward = CCNode::node();
    CCOrbitCamera* orbit = CCOrbitCamera::actionWithDuration(1, 1, 0.5f, 30, 60, 10, 80);
    CCActionInterval* reverse = orbit->reverse();
    ASSERT_NE(reverse, nullptr);
    EXPECT_EQ(reverse->duration(), 1);
    CCOrbitCamera* copy = orbit->copyWithZone();
    EXPECT_EQ(copy->className(), "CCOrbitCamera");
    EXPECT_EQ(copy->radius(), 1);
    EXPECT_EQ(copy->deltaRadius(), 0.5f);
    EXPECT_EQ(copy->angleZ(), 30);
    EXPECT_EQ(copy->deltaAngleZ(), 60);
    EXPECT_EQ(copy->angleX(), 10);
    EXPECT_EQ(copy->deltaAngleX(), 80);

    copy->startWithTarget(forward);
    reverse->startWithTarget(backward);
    for (float t : {0.0f, 0.25f, 1.0f}) {
        copy->update(1 - t);
        reverse->update(t);
        Eye f = eyeOf(forward), b = eyeOf(backward);
        EXPECT_EQ(f.x, b.x) << t;
        EXPECT_EQ(f.y, b.y) << t;
        EXPECT_EQ(f.z, b.z) << t;
    }
    copy->release();
}

// --- the look-at on the up axis

namespace {
struct UpAxisCase {
    const char* name;
    float eyeY;
    // Matrix elements: how y and z of the node map into the view.
    float yToDepth, zToUp;
};
void PrintTo(const UpAxisCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class CameraUpAxis : public CameraAction, public ::testing::WithParamInterface<UpAxisCase> {};

TEST_P(CameraUpAxis, LooksAlongTheAxisKeepingXSideways) {
    const UpAxisCase& k = GetParam();
    // Exactly on the axis, and where a flip about the horizontal axis ends up in floats.
    for (float noise : {0.0f, 4e-15f}) {
        SCOPED_TRACE(noise);
        CCCamera* camera = new CCCamera();
        camera->init();
        camera->setEyeX(noise, k.eyeY, -noise);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLPushMatrix();
        kmGLLoadIdentity();
        camera->locate();
        kmMat4 m;
        kmGLGetMatrix(KM_GL_MODELVIEW, &m);
        kmGLPopMatrix();
        camera->release();

        for (float v : m.mat) EXPECT_TRUE(std::isfinite(v));
        EXPECT_NEAR(m.mat[0], 1, 1e-5) << "x stays sideways";
        EXPECT_NEAR(m.mat[6], k.yToDepth, 1e-5);
        EXPECT_NEAR(m.mat[9], k.zToUp, 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(Eyes, CameraUpAxis,
                         ::testing::Values(UpAxisCase{"Above", 1.1920929e-7f, 1, -1},
                                           UpAxisCase{"Below", -1.1920929e-7f, -1, 1},
                                           UpAxisCase{"FarAbove", 5, 1, -1}),
                         [](const ::testing::TestParamInfo<UpAxisCase>& info) { return std::string(info.param.name); });
