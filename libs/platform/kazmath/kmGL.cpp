/*
 * Keeps three matrix stacks in one function-local static and a current mode that decides which
 * stack top() and every transform call edit. stackOf seeds an empty stack with an identity, so the
 * first use after start or after kmGLFreeAll sees one identity on top. Translate, rotate and scale
 * each build a matrix and post-multiply the top through kmGLMultMatrix. Calls that take a mode
 * assert it and then ignore it, or answer the identity or zero, when indexOf rejects it.
 */
#include "kazmath/kmGL.h"

#include <vector>

#include "foundation/Assert.h"

namespace {
// Degrees to radians for kmGLRotatef: 90 degrees becomes about 1.5708.
constexpr float kDegreesToRadians = 0.01745329251994329577f;

struct Stacks {
    // Slots 0 to 2, in the order indexOf maps the modes.
    std::vector<kmMat4> stack[3];
    kmGLEnum mode = KM_GL_MODELVIEW;
};

Stacks& stacks() {
    static Stacks s;
    return s;
}

// -1 marks an unknown mode; callers test it before using it as an index.
int indexOf(kmGLEnum mode) {
    switch (mode) {
        case KM_GL_MODELVIEW: return 0;
        case KM_GL_PROJECTION: return 1;
        case KM_GL_TEXTURE: return 2;
        default: return -1;
    }
}

// mode must be one indexOf accepts: the public calls check it first, and stacks().mode only ever
// holds a mode kmGLMatrixMode accepted.
std::vector<kmMat4>& stackOf(kmGLEnum mode) {
    std::vector<kmMat4>& st = stacks().stack[indexOf(mode)];
    if (st.empty()) {
        kmMat4 id;
        st.push_back(*kmMat4Identity(&id));
    }
    return st;
}

kmMat4& top() { return stackOf(stacks().mode).back(); }
}  // namespace

void kmGLMatrixMode(kmGLEnum mode) {
    NSAssert(indexOf(mode) >= 0, "kmGLMatrixMode: invalid matrix mode 0x%X", mode);
    // The guard keeps an invalid mode from being stored even when the assertion does not stop the
    // process.
    if (indexOf(mode) < 0) return;
    stacks().mode = mode;
}

kmGLEnum kmGLGetMatrixMode() { return stacks().mode; }

void kmGLLoadIdentity() { kmMat4Identity(&top()); }

void kmGLPushMatrix() {
    std::vector<kmMat4>& st = stackOf(stacks().mode);
    // Copied into a local before push_back, which may reallocate the storage st.back() refers to.
    kmMat4 copy = st.back();
    st.push_back(copy);
}

void kmGLPopMatrix() {
    std::vector<kmMat4>& st = stackOf(stacks().mode);
    NSAssert(st.size() > 1, "kmGLPopMatrix: cannot pop the last matrix of the stack");
    // Each stack keeps at least one matrix, so top() always has an element.
    if (st.size() <= 1) return;
    st.pop_back();
}

void kmGLMultMatrix(const kmMat4* m) {
    kmMat4& t = top();
    // top = top x m, so m acts on vertices before the transforms already on the stack; t is both
    // out and a, which kmMat4Multiply allows.
    kmMat4Multiply(&t, &t, m);
}

void kmGLLoadMatrix(const kmMat4* m) { kmMat4Assign(&top(), m); }

void kmGLTranslatef(float x, float y, float z) {
    kmMat4 t;
    kmGLMultMatrix(kmMat4Translation(&t, x, y, z));
}

void kmGLRotatef(float angle, float x, float y, float z) {
    kmVec3 axis;
    kmMat4 r;
    kmVec3Fill(&axis, x, y, z);
    kmGLMultMatrix(kmMat4RotationAxisAngle(&r, &axis, angle * kDegreesToRadians));
}

void kmGLScalef(float x, float y, float z) {
    kmMat4 s;
    kmGLMultMatrix(kmMat4Scaling(&s, x, y, z));
}

void kmGLGetMatrix(kmGLEnum mode, kmMat4* out) {
    NSAssert(indexOf(mode) >= 0, "kmGLGetMatrix: invalid matrix mode 0x%X", mode);
    if (indexOf(mode) < 0) {
        kmMat4Identity(out);
        return;
    }
    kmMat4Assign(out, &stackOf(mode).back());
}

unsigned int kmGLStackDepth(kmGLEnum mode) {
    NSAssert(indexOf(mode) >= 0, "kmGLStackDepth: invalid matrix mode 0x%X", mode);
    if (indexOf(mode) < 0) return 0;
    return static_cast<unsigned int>(stackOf(mode).size());
}

void kmGLFreeAll() {
    // Swapping with an empty vector releases the capacity too; the next stackOf call reseeds an
    // identity.
    for (auto& st : stacks().stack) std::vector<kmMat4>().swap(st);
    stacks().mode = KM_GL_MODELVIEW;
}
