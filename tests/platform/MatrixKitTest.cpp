/*
 * Checks the kazmath matrix and vector functions and the kmGL matrix stacks against results worked
 * out by hand. Each builder case fills a fresh kmMat4, must return that same pointer, and is
 * compared to a column-major listing. The inverse and multiply tests check round trips and
 * aliasing, and degenerate inputs must return null. The kmGL stacks for the three modes are
 * global, so the fixture frees them before and after every test. The mode chosen by kmGLMatrixMode
 * decides which stack the load, translate, scale, rotate, push and pop calls change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "kazmath/kmGL.h"
#include "kazmath/kmMat4.h"
#include "kazmath/kmVec3.h"

namespace {
// The rotation builders take radians, so kPi / 2 is a quarter turn. The perspective builder is
// given its field of view in degrees.
constexpr float kPi = 3.14159265358979f;

// Copies the 16 values in listing order into mat. Because listings are column-major, values 13 to
// 15 are the translation.
kmMat4 columns(std::initializer_list<float> v) {
    kmMat4 m;
    kmMat4Fill(&m, std::vector<float>(v).data());
    return m;
}

kmMat4 identity() {
    kmMat4 m;
    return *kmMat4Identity(&m);
}

std::string dump(const kmMat4& m) {
    std::string s;
    // Prints mat in storage order with " | " after every fourth value, so each group is one
    // column.
    for (int i = 0; i < 16; ++i) s += std::to_string(m.mat[i]) + (i % 4 == 3 ? " | " : " ");
    return s;
}

void expectMatrix(const kmMat4& actual, const kmMat4& expected) {
    EXPECT_TRUE(kmMat4AreEqual(&actual, &expected)) << "actual:   " << dump(actual) << "\nexpected: " << dump(expected);
}

kmVec3 vec(float x, float y, float z) {
    kmVec3 v;
    return *kmVec3Fill(&v, x, y, z);
}

// build writes into the matrix it is given. The case loop requires it to return that same pointer,
// so calls can be nested as arguments.
struct BuilderCase {
    const char* name;
    std::function<kmMat4*(kmMat4*)> build;
    kmMat4 expected;  // column-major
};
}  // namespace

// Known results of the builders, worked out by hand (column-major listing).
TEST(MatrixKit, BuildersMatchHandComputedMatrices) {
    // For a 60 degree fovY this is cot(30 degrees), about 1.732. The x scale is this value divided
    // by the aspect 1.5, about 1.155.
    const float f60 = 1.0f / std::tan(30.0f * kPi / 180.0f);  // cot(fovY / 2)
    // Ortho entries are 2/(right-left), 2/(top-bottom), -2/(far-near), and
    // -(right+left)/(right-left) and its y and z forms in the last column. For left -1, right 3
    // that gives 0.5 and -0.5. Perspective puts (far+near)/(near-far) and 2*far*near/(near-far) in
    // column three and four: near 1, far 3 gives -2 and -3, with -1 copying -z into w.
    const std::vector<BuilderCase> cases = {
        {"ortho 480x320, depth +-1024",
         [](kmMat4* m) { return kmMat4OrthographicProjection(m, 0, 480, 0, 320, -1024, 1024); },
         columns({2.0f / 480, 0, 0, 0, 0, 2.0f / 320, 0, 0, 0, 0, -2.0f / 2048, 0, -1, -1, 0, 1})},
        {"ortho off-centre",
         [](kmMat4* m) { return kmMat4OrthographicProjection(m, -1, 3, 2, 6, 1, 5); },
         columns({0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.5f, 0, -0.5f, -2, -1.5f, 1})},
        {"perspective 90 deg, aspect 1, near 1, far 3",
         [](kmMat4* m) { return kmMat4PerspectiveProjection(m, 90, 1, 1, 3); },
         columns({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0})},
        {"perspective 60 deg, aspect 1.5, near 0.1, far 100",
         [](kmMat4* m) { return kmMat4PerspectiveProjection(m, 60, 1.5f, 0.1f, 100); },
         columns({f60 / 1.5f, 0, 0, 0, 0, f60, 0, 0, 0, 0, -100.1f / 99.9f, -1, 0, 0, -20.0f / 99.9f, 0})},
        {"look-at along -z from (0,0,5)",
         [](kmMat4* m) {
             // Looking down -z from z = 5 leaves the axes as they are and only moves the world by
             // -5 in z.
             kmVec3 e = vec(0, 0, 5), c = vec(0, 0, 0), u = vec(0, 1, 0);
             return kmMat4LookAt(m, &e, &c, &u);
         },
         columns({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1})},
        {"look-at from the screen centre, up not unit length",
         [](kmMat4* m) {
             // An up of (0, 3, 0) gives the same matrix as a unit up, so only its direction
             // counts. The translation is minus the eye.
             kmVec3 e = vec(240, 160, 415.6922f), c = vec(240, 160, 0), u = vec(0, 3, 0);
             return kmMat4LookAt(m, &e, &c, &u);
         },
         columns({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -240, -160, -415.6922f, 1})},
        {"look-at from +x towards the origin",
         [](kmMat4* m) {
             // Forward is (-1,0,0) and side = forward x up = (0,0,-1). World x therefore maps to
             // view z and world z to view -x. The rotated eye (0,0,1) is cancelled by the
             // translation (0,0,-1).
             kmVec3 e = vec(1, 0, 0), c = vec(0, 0, 0), u = vec(0, 1, 0);
             return kmMat4LookAt(m, &e, &c, &u);
         },
         columns({0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -1, 1})},
        {"translation", [](kmMat4* m) { return kmMat4Translation(m, 1, 2, 3); },
         columns({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1})},
        {"scaling", [](kmMat4* m) { return kmMat4Scaling(m, 2, 3, 4); },
         columns({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1})},
        {"rotation z 90 deg", [](kmMat4* m) { return kmMat4RotationZ(m, kPi / 2); },
         columns({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"rotation x 90 deg", [](kmMat4* m) { return kmMat4RotationX(m, kPi / 2); },
         columns({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1})},
        {"rotation y 90 deg", [](kmMat4* m) { return kmMat4RotationY(m, kPi / 2); },
         columns({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1})},
        {"multiply: translate x scale",
         [](kmMat4* m) {
             // T x S scales first, so the translation column stays (1,2,3).
             kmMat4 t, s;
             return kmMat4Multiply(m, kmMat4Translation(&t, 1, 2, 3), kmMat4Scaling(&s, 2, 2, 2));
         },
         columns({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1})},
        {"multiply: scale x translate",
         [](kmMat4* m) {
             // S x T translates first, so the translation column is scaled to (2,4,6).
             kmMat4 t, s;
             return kmMat4Multiply(m, kmMat4Scaling(&s, 2, 2, 2), kmMat4Translation(&t, 1, 2, 3));
         },
         columns({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kmMat4 m;
        ASSERT_EQ(c.build(&m), &m);
        expectMatrix(m, c.expected);
    }
}

TEST(MatrixKit, MultiplyAppliesRightOperandFirstAndAllowsAliasing) {
    kmMat4 t, r, tr;
    kmMat4Translation(&t, 10, 0, 0);
    kmMat4RotationZ(&r, kPi / 2);
    // Multiply(out, a, b) gives a x b, and the vector meets b first: R turns (1,0,0) into (0,1,0),
    // then T adds 10 in x.
    kmMat4Multiply(&tr, &t, &r);
    kmVec3 p = vec(1, 0, 0), out;
    kmVec3Transform(&out, &p, &tr);  // rotate to (0,1,0), then move
    kmVec3 expected = vec(10, 1, 0);
    EXPECT_TRUE(kmVec3AreEqual(&out, &expected)) << out.x << "," << out.y << "," << out.z;

    // The output is the same matrix as the left operand and then the right one. Both must still
    // equal tr, so neither operand can be overwritten before it has been fully read.
    kmMat4 aliased = t;
    kmMat4Multiply(&aliased, &aliased, &r);
    expectMatrix(aliased, tr);
    aliased = r;
    kmMat4Multiply(&aliased, &t, &aliased);
    expectMatrix(aliased, tr);
}

TEST(MatrixKit, InverseTimesMatrixIsIdentity) {
    kmMat4 persp, look, trs, t, r, s;
    kmMat4PerspectiveProjection(&persp, 60, 480.0f / 320.0f, 0.5f, 1500);
    kmVec3 e = vec(3, -2, 7), c = vec(0, 1, 0), u = vec(0, 1, 0);
    kmMat4LookAt(&look, &e, &c, &u);
    // The inner call writes R x S into trs, and the outer call reads trs as its right operand
    // while writing to it, giving T x R x S.
    kmMat4Multiply(&trs, kmMat4Translation(&t, 5, -7, 2), kmMat4Multiply(&trs, kmMat4RotationY(&r, 0.7f), kmMat4Scaling(&s, 2, 0.5f, 3)));
    // Each inverse is checked from both sides, since a one-sided check could pass a wrong result.
    for (const kmMat4* m : {&persp, &look, &trs}) {
        kmMat4 inv, product;
        ASSERT_EQ(kmMat4Inverse(&inv, m), &inv) << dump(*m);
        expectMatrix(*kmMat4Multiply(&product, &inv, m), identity());
        expectMatrix(*kmMat4Multiply(&product, m, &inv), identity());
    }
}

TEST(MatrixKit, SingularInverseAndEmptyVolumesAnswerNull) {
    kmMat4 m, singular;
    // A zero y scale makes the determinant zero.
    kmMat4Scaling(&singular, 1, 0, 1);
    kmMat4Translation(&m, 9, 9, 9);
    EXPECT_EQ(kmMat4Inverse(&m, &singular), nullptr);
    // A failed inverse leaves its output as it was. The degenerate builders below instead
    // overwrite theirs with identity.
    expectMatrix(m, columns({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 9, 9, 1}));  // untouched

    // centre minus eye is (0, 3, 0), which is parallel to up, so no side axis can be formed.
    kmVec3 same = vec(1, 2, 3), up = vec(0, 1, 0), centre = vec(1, 5, 3);
    const std::vector<std::pair<const char*, std::function<kmMat4*(kmMat4*)>>> degenerate = {
        {"ortho zero width", [](kmMat4* o) { return kmMat4OrthographicProjection(o, 1, 1, 0, 1, 0, 1); }},
        {"ortho zero depth", [](kmMat4* o) { return kmMat4OrthographicProjection(o, 0, 1, 0, 1, 2, 2); }},
        {"perspective near == far", [](kmMat4* o) { return kmMat4PerspectiveProjection(o, 60, 1, 5, 5); }},
        {"perspective zero aspect", [](kmMat4* o) { return kmMat4PerspectiveProjection(o, 60, 0, 1, 5); }},
        {"perspective zero fov", [](kmMat4* o) { return kmMat4PerspectiveProjection(o, 0, 1, 1, 5); }},
        {"look-at eye on centre", [&](kmMat4* o) { return kmMat4LookAt(o, &same, &same, &up); }},
        {"look-at up along sight", [&](kmMat4* o) { return kmMat4LookAt(o, &same, &centre, &up); }},
    };
    for (const auto& [name, build] : degenerate) {
        SCOPED_TRACE(name);
        kmMat4 o;
        // Filling o with a translation first proves that the identity checked below was written by
        // the builder.
        kmMat4Translation(&o, 1, 1, 1);
        EXPECT_EQ(build(&o), nullptr);
        expectMatrix(o, identity());
        // No NaN or infinity from the division by zero that each of these inputs would cause.
        for (float v : o.mat) EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(MatrixKit, VectorOperations) {
    kmVec3 a = vec(3, 0, 4), b = vec(0, 1, 0), out;
    // (3,0,4) has length 5, so the unit vector is (0.6, 0, 0.8).
    EXPECT_FLOAT_EQ(kmVec3Length(&a), 5);
    kmVec3Normalize(&out, &a);
    EXPECT_FLOAT_EQ(out.x, 0.6f);
    EXPECT_FLOAT_EQ(out.z, 0.8f);
    kmVec3 zero = vec(0, 0, 0);
    kmVec3Normalize(&out, &zero);
    EXPECT_EQ(out.x, 0.0f);  // no NaN from a zero length
    kmVec3 x = vec(1, 0, 0), y = vec(0, 1, 0), z = vec(0, 0, 1);
    // x cross y is z, so the cross product follows the right-hand rule.
    kmVec3Cross(&out, &x, &y);
    EXPECT_TRUE(kmVec3AreEqual(&out, &z));
    kmVec3Subtract(&out, &a, &b);
    kmVec3 diff = vec(3, -1, 4);
    EXPECT_TRUE(kmVec3AreEqual(&out, &diff));
}

namespace {
class MatrixKitStack : public ::testing::Test {
protected:
    // The kmGL stacks are global, so each test starts and ends with them freed and back to one
    // identity per mode.
    void SetUp() override { kmGLFreeAll(); }
    void TearDown() override { kmGLFreeAll(); }

    // Reads the top of the named mode's stack; the tests always name the mode they read.
    static kmMat4 get(kmGLEnum mode) {
        kmMat4 m;
        kmGLGetMatrix(mode, &m);
        return m;
    }
};
}  // namespace

TEST_F(MatrixKitStack, EachModeStartsWithIdentityAndKeepsItsOwnStack) {
    for (kmGLEnum mode : {KM_GL_MODELVIEW, KM_GL_PROJECTION, KM_GL_TEXTURE}) {
        expectMatrix(get(mode), identity());
        EXPECT_EQ(kmGLStackDepth(mode), 1u);
    }
    kmMat4 ortho, t, s;
    kmMat4OrthographicProjection(&ortho, 0, 480, 0, 320, -1024, 1024);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(&ortho);
    kmGLMatrixMode(KM_GL_TEXTURE);
    kmGLScalef(2, 2, 1);
    // Only the texture stack grows to depth 2; the push copies the scaled top, which get then
    // shows.
    kmGLPushMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    // The mode is now MODELVIEW, so this translation does not touch the texture or projection
    // stacks.
    kmGLTranslatef(5, 6, 7);

    expectMatrix(get(KM_GL_PROJECTION), ortho);
    expectMatrix(get(KM_GL_TEXTURE), *kmMat4Scaling(&s, 2, 2, 1));
    expectMatrix(get(KM_GL_MODELVIEW), *kmMat4Translation(&t, 5, 6, 7));
    EXPECT_EQ(kmGLStackDepth(KM_GL_TEXTURE), 2u);
    EXPECT_EQ(kmGLStackDepth(KM_GL_MODELVIEW), 1u);
    EXPECT_EQ(kmGLStackDepth(KM_GL_PROJECTION), 1u);
}

TEST_F(MatrixKitStack, PushCopiesTopAndPopRestoresIt) {
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLTranslatef(10, 0, 0);
    kmMat4 before = get(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    expectMatrix(get(KM_GL_MODELVIEW), before);  // a copy, not an identity
    kmGLRotatef(90, 0, 0, 1);
    kmGLScalef(2, 2, 2);

    // top = T(10,0,0) x Rz(90) x S(2): (1,0,0) -> (2,0,0) -> (0,2,0) -> (10,2,0)
    kmMat4 top = get(KM_GL_MODELVIEW);
    kmVec3 p = vec(1, 0, 0), out, expected = vec(10, 2, 0);
    kmVec3Transform(&out, &p, &top);
    EXPECT_TRUE(kmVec3AreEqual(&out, &expected)) << out.x << "," << out.y << "," << out.z;

    kmGLPopMatrix();
    expectMatrix(get(KM_GL_MODELVIEW), before);
    // Load identity replaces only the top, which after the pop is the first matrix.
    kmGLLoadIdentity();
    expectMatrix(get(KM_GL_MODELVIEW), identity());
}

TEST_F(MatrixKitStack, MultMatrixPostMultipliesTheTop) {
    kmMat4 a, b, ab;
    kmMat4Translation(&a, 1, 2, 3);
    kmMat4RotationX(&b, 0.3f);
    kmMat4Multiply(&ab, &a, &b);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(&a);
    // The top becomes a x b, the same as kmMat4Multiply(&ab, &a, &b), and the modelview stack
    // keeps its identity.
    kmGLMultMatrix(&b);
    expectMatrix(get(KM_GL_PROJECTION), ab);
    expectMatrix(get(KM_GL_MODELVIEW), identity());
}

TEST_F(MatrixKitStack, PoppingTheLastMatrixIsAPreconditionFailure) {
    for (kmGLEnum mode : {KM_GL_MODELVIEW, KM_GL_PROJECTION, KM_GL_TEXTURE}) {
        kmGLMatrixMode(mode);
        kmGLTranslatef(1, 2, 3);
        kmMat4 before = get(mode);
        // ADD_FAILURE runs only when the pop returns instead of throwing ns::PreconditionFailure.
        try {
            kmGLPopMatrix();
            ADD_FAILURE() << "no precondition failure for mode " << mode;
        } catch (const ns::PreconditionFailure& e) {
            EXPECT_EQ(e.text, "kmGLPopMatrix: cannot pop the last matrix of the stack");
        }
        // The stack is still usable.
        EXPECT_EQ(kmGLStackDepth(mode), 1u);
        // The rejected pop leaves the depth at 1 and the top matrix unchanged.
        expectMatrix(get(mode), before);
        // A push followed by a pop must still work after the failure.
        kmGLPushMatrix();
        kmGLPopMatrix();
    }
}

TEST_F(MatrixKitStack, InvalidModeIsRejectedAndFreeAllStartsOver) {
    kmGLMatrixMode(KM_GL_PROJECTION);
    // A value that is none of the three modes throws and leaves PROJECTION as the current mode.
    EXPECT_THROW(kmGLMatrixMode(0x1234), ns::PreconditionFailure);
    EXPECT_EQ(kmGLGetMatrixMode(), KM_GL_PROJECTION);
    kmMat4 m;
    EXPECT_THROW(kmGLGetMatrix(0, &m), ns::PreconditionFailure);

    kmGLTranslatef(1, 1, 1);
    kmGLPushMatrix();
    // Freeing drops the pushed matrix and the translation, and resets the mode to MODELVIEW.
    kmGLFreeAll();
    EXPECT_EQ(kmGLStackDepth(KM_GL_PROJECTION), 1u);
    expectMatrix(get(KM_GL_PROJECTION), identity());
    EXPECT_EQ(kmGLGetMatrixMode(), KM_GL_MODELVIEW);
}
