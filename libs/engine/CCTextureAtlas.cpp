/*
 * Keeps an array of quads in memory with a matching 16-bit index array, mirrors both into a vertex
 * buffer and an index buffer, and draws runs of quads with one texture. initWithTexture must run
 * once before anything else: it allocates both arrays, fills the indices and sets up the GL
 * objects. Editing methods change the quad array in memory and widen one changed range through
 * changed(), and most also set dirty_; drawNumberOfQuads then uploads the changed part that lies
 * among the used quads before drawing. resizeCapacity reallocates both arrays and sends them up
 * whole through mapBuffers. Drawing goes in blocks of kCCTextureAtlasQuadsPerDraw quads, each with
 * the vertex attributes pointed at its block's first vertex.
 */
#include "CCTextureAtlas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CCGLProgram.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "ccGLStateCache.h"
#include "ccQuadBuffers.h"
#include "ccMacros.h"

namespace {
constexpr size_t kQuadSize = kCCQuadSize;
constexpr size_t kIndicesPerQuad = kCCIndicesPerQuad;
// Positions have three components; the same count goes to buffer setup and to every attribute
// pointing.
constexpr GLint kPositionSize = 3;

// Arrays of at least one element, so that a capacity of 0 still has a block to own.
template <class T> T* allocZeroed(uint32_t count, size_t perElement) {
    // calloc zero-fills, so unwritten quads and indices start as zeros; a capacity of 0 still gets
    // a one-element block.
    return static_cast<T*>(std::calloc(std::max<uint32_t>(count, 1), perElement));
}

template <class T> T* reallocate(T* block, uint32_t count, size_t perElement) {
    // The byte count is computed in size_t, not 32 bits. Unlike allocZeroed, the grown tail is not
    // zeroed, which resizeCapacity does itself; on failure realloc returns null and leaves the old
    // block allocated.
    return static_cast<T*>(std::realloc(block, size_t(std::max<uint32_t>(count, 1)) * perElement));
}
}  // namespace

// On a failed init the new atlas is released and null is returned; on success it comes back
// through ns_autorelease.
CCTextureAtlas* CCTextureAtlas::textureAtlasWithFile(const std::string& file, uint32_t capacity) {
    auto* atlas = new CCTextureAtlas();
    if (!atlas->initWithFile(file, capacity)) {
        atlas->release();
        return nullptr;
    }
    return ns_autorelease(atlas);
}

CCTextureAtlas* CCTextureAtlas::textureAtlasWithTexture(CCTexture2D* texture, uint32_t capacity) {
    auto* atlas = new CCTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return nullptr;
    }
    return ns_autorelease(atlas);
}

bool CCTextureAtlas::initWithFile(const std::string& file, uint32_t capacity) {
    // An empty name gives null without asking the cache; either way a null texture is logged and
    // init fails.
    CCTexture2D* texture = file.empty() ? nullptr : CCTextureCache::sharedTextureCache()->addImage(file);
    if (!texture) {
        CCLOG("engine: Could not open file: %s", file.c_str());
        return false;
    }
    return initWithTexture(texture, capacity);
}

bool CCTextureAtlas::initWithTexture(CCTexture2D* texture, uint32_t capacity) {
    NSAssert(quads_ == nullptr && indices_ == nullptr, "CCTextureAtlas re-initialization is not allowed");
    // Release builds refuse too, so arrays and buffers already made are not overwritten.
    if (quads_ || indices_) return false;

    capacity_ = capacity;
    totalQuads_ = 0;
    ns_assign(texture_, texture);

    quads_ = allocZeroed<ccV3F_C4B_T2F_Quad>(capacity_, kQuadSize);
    indices_ = allocZeroed<uint16_t>(capacity_, kIndicesPerQuad * sizeof(uint16_t));
    // free(nullptr) does nothing, so both are freed whichever failed. Resetting both pointers to
    // null lets a later init pass the re-initialization guard.
    if (!quads_ || !indices_) {
        CCLOG("engine: CCTextureAtlas: not enough memory");
        std::free(quads_);
        std::free(indices_);
        quads_ = nullptr;
        indices_ = nullptr;
        capacity_ = 0;
        return false;
    }

    // setupBuffers is handed both arrays, so the indices are filled before it.
    initIndices();
    setupBuffers();
    dirty_ = true;
    return true;
}

CCTextureAtlas::~CCTextureAtlas() {
    std::free(quads_);
    std::free(indices_);
    ccDeleteQuadBuffers(&VAOname_, buffersVBO_);
    CC_SAFE_RELEASE(texture_);
}

std::string CCTextureAtlas::description() const {
    return ns::format("<%s = %s | totalQuads =  %i>", className().c_str(), ns::hexAddress(this).c_str(),
                      int(totalQuads_));
}

void CCTextureAtlas::setTexture(CCTexture2D* texture) { ns_assign(texture_, texture); }

// A writable pointer may be used on any slot, so the whole capacity is marked changed.
ccV3F_C4B_T2F_Quad* CCTextureAtlas::quads() {
    changed(0, capacity_);
    dirty_ = true;
    return quads_;
}

// Takes ownership: the old block is freed with free(), and the new one will be too, in the
// destructor or on resize, so it must come from the malloc family and hold capacity_ quads.
// Passing the current pointer returns early so it is not freed under itself.
void CCTextureAtlas::setQuads(ccV3F_C4B_T2F_Quad* quads) {
    if (quads == quads_) return;
    std::free(quads_);
    quads_ = quads;
    changed(0, capacity_);
    dirty_ = true;
}

// The range is half-open, [from, to), and joins every call into one span: [2,4) then [10,11) gives
// [2,11). Empty or reversed ranges are ignored.
void CCTextureAtlas::changed(uint32_t from, uint32_t to) {
    if (from >= to) return;
    changedFrom_ = std::min(changedFrom_, from);
    changedTo_ = std::max(changedTo_, to);
}

// ---------------------------------------------------------------- GL objects

void CCTextureAtlas::initIndices() {
    // 16-bit indices reach 16384 quads; quads further on reuse the same numbers
    // and are drawn from a later base vertex.
    ccFillQuadIndices(indices_, capacity_, kCCTextureAtlasQuadsPerDraw);
}

void CCTextureAtlas::setupBuffers() {
    ccSetupQuadBuffers(&VAOname_, buffersVBO_, quads_, indices_, capacity_, kPositionSize);
}

// glBufferData reallocates both GL buffers at the full capacity and copies the whole arrays;
// needed after a resize because the buffer sizes change. Quads are rewritten often, indices not.
void CCTextureAtlas::mapBuffers() {
    glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(capacity_) * kQuadSize), quads_, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffersVBO_[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(capacity_) * kIndicesPerQuad * sizeof(uint16_t)),
                 indices_, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// ---------------------------------------------------------------- quads

void CCTextureAtlas::updateQuad(const ccV3F_C4B_T2F_Quad* quad, uint32_t index) {
    NSAssert(index < capacity_, "updateQuadWithTexture: Invalid index");
    // A null quad or an index past capacity is ignored in release builds.
    if (index >= capacity_ || !quad) return;
    // Writing past the count raises it: with 3 used, index 7 makes 8 used, and slots 3 to 6 keep
    // what they held.
    totalQuads_ = std::max(totalQuads_, index + 1);
    quads_[index] = *quad;
    changed(index, index + 1);
    dirty_ = true;
}

void CCTextureAtlas::insertQuad(const ccV3F_C4B_T2F_Quad* quad, uint32_t index) {
    NSAssert(index < capacity_, "insertQuadWithTexture: Invalid index");
    if (index >= capacity_ || !quad) return;
    NSAssert(totalQuads_ + 1 <= capacity_, "invalid totalQuads");
    // A full atlas refuses the insert.
    if (totalQuads_ + 1 > capacity_) return;
    ++totalQuads_;

    // Shift the rest up by one; the last used quad may be at the index itself.
    uint32_t remaining = totalQuads_ - 1 - std::min(index, totalQuads_ - 1);
    if (remaining > 0) std::memmove(&quads_[index + 1], &quads_[index], remaining * kQuadSize);
    quads_[index] = *quad;
    changed(index, std::max(totalQuads_, index + 1));
    dirty_ = true;
}

void CCTextureAtlas::insertQuads(const ccV3F_C4B_T2F_Quad* quads, uint32_t index, uint32_t amount) {
    NSAssert(uint64_t(index) + amount <= capacity_, "insertQuadWithTexture: Invalid index + amount");
    // Sums are taken in 64 bits so index + amount cannot wrap. A null array is allowed only with
    // amount 0.
    if (uint64_t(index) + amount > capacity_ || (!quads && amount > 0)) return;
    NSAssert(uint64_t(totalQuads_) + amount <= capacity_, "invalid totalQuads");
    if (uint64_t(totalQuads_) + amount > capacity_) return;
    uint32_t oldTotal = totalQuads_;
    totalQuads_ += amount;

    // Old total 6, index 3, amount 2: 3 quads move from 3 to 5, the new ones go to 3 and 4, and
    // [3,8) is marked changed.
    uint32_t remaining = oldTotal > index ? oldTotal - index : 0;
    if (remaining > 0) std::memmove(&quads_[index + amount], &quads_[index], remaining * kQuadSize);
    if (amount > 0) std::memcpy(&quads_[index], quads, amount * kQuadSize);
    changed(index, std::max(totalQuads_, index + amount));
    dirty_ = true;
}

void CCTextureAtlas::insertQuadFromIndex(uint32_t oldIndex, uint32_t newIndex) {
    NSAssert(newIndex < totalQuads_, "insertQuadFromIndex:atIndex: Invalid index");
    NSAssert(oldIndex < totalQuads_, "insertQuadFromIndex:atIndex: Invalid index");
    if (newIndex >= totalQuads_ || oldIndex >= totalQuads_) return;
    if (oldIndex == newIndex) return;

    // Copied first, because the shift overwrites its slot. Old 5, new 2: quads 2 to 4 move to 3 to
    // 5, the copy lands at 2, and [2,6) is marked.
    ccV3F_C4B_T2F_Quad moving = quads_[oldIndex];
    if (oldIndex > newIndex)
        std::memmove(&quads_[newIndex + 1], &quads_[newIndex], (oldIndex - newIndex) * kQuadSize);
    else
        std::memmove(&quads_[oldIndex], &quads_[oldIndex + 1], (newIndex - oldIndex) * kQuadSize);
    quads_[newIndex] = moving;
    changed(std::min(oldIndex, newIndex), std::max(oldIndex, newIndex) + 1);
    dirty_ = true;
}

void CCTextureAtlas::moveQuadsFromIndex(uint32_t oldIndex, uint32_t amount, uint32_t newIndex) {
    NSAssert(uint64_t(newIndex) + amount <= totalQuads_, "insertQuadFromIndex:atIndex: Invalid index");
    NSAssert(oldIndex < totalQuads_, "insertQuadFromIndex:atIndex: Invalid index");
    // The run itself must lie among the used quads too, or it would be read from beyond them.
    NSAssert(uint64_t(oldIndex) + amount <= totalQuads_, "insertQuadFromIndex:atIndex: Invalid index");
    if (uint64_t(newIndex) + amount > totalQuads_ || oldIndex >= totalQuads_ ||
        uint64_t(oldIndex) + amount > totalQuads_)
        return;
    if (oldIndex == newIndex || amount == 0) return;

    // The run is copied out because the shift writes over it. Old 1, amount 2, new 4: quads 3 to 5
    // move to 1 to 3, the run lands at 4 and 5, and [1,6) is marked.
    std::vector<ccV3F_C4B_T2F_Quad> run(quads_ + oldIndex, quads_ + oldIndex + amount);
    if (newIndex > oldIndex)
        std::memmove(&quads_[oldIndex], &quads_[oldIndex + amount], (newIndex - oldIndex) * kQuadSize);
    else
        std::memmove(&quads_[newIndex + amount], &quads_[newIndex], (oldIndex - newIndex) * kQuadSize);
    std::memcpy(&quads_[newIndex], run.data(), amount * kQuadSize);
    changed(std::min(oldIndex, newIndex), std::max(oldIndex, newIndex) + amount);
    dirty_ = true;
}

// Moves the tail from oldIndex to the end; totalQuads_ is not changed. Total 5, old 2, new 4:
// quads 2 to 4 go to 4 to 6 (capacity at least 7 needed), marking [4,7).
void CCTextureAtlas::moveQuadsFromIndex(uint32_t oldIndex, uint32_t newIndex) {
    // Both ends must stay inside: the source among the used quads, the target within capacity.
    bool inside = oldIndex <= totalQuads_ && uint64_t(newIndex) + (totalQuads_ - oldIndex) <= capacity_;
    NSAssert(inside, "moveQuadsFromIndex move is out of bounds");
    if (!inside) return;
    uint32_t amount = totalQuads_ - oldIndex;
    if (amount > 0) std::memmove(&quads_[newIndex], &quads_[oldIndex], amount * kQuadSize);
    changed(newIndex, newIndex + amount);
}

void CCTextureAtlas::removeQuadAtIndex(uint32_t index) {
    NSAssert(index < totalQuads_, "removeQuadAtIndex: Invalid index");
    if (index >= totalQuads_) return;
    // Total 5, index 1: the 3 quads after it move down one.
    uint32_t remaining = totalQuads_ - 1 - index;
    if (remaining > 0) std::memmove(&quads_[index], &quads_[index + 1], remaining * kQuadSize);
    // Marked through the old end, since every later quad shifted.
    changed(index, totalQuads_);
    --totalQuads_;
    dirty_ = true;
}

void CCTextureAtlas::removeQuadsAtIndex(uint32_t index, uint32_t amount) {
    NSAssert(uint64_t(index) + amount <= totalQuads_, "removeQuadAtIndex: index + amount out of bounds");
    if (uint64_t(index) + amount > totalQuads_) return;
    uint32_t remaining = totalQuads_ - index - amount;
    // Marked before the count drops, so the range covers every shifted slot up to the old end.
    changed(index, totalQuads_);
    totalQuads_ -= amount;
    if (remaining > 0) std::memmove(&quads_[index], &quads_[index + amount], remaining * kQuadSize);
    dirty_ = true;
}

// Only the count is reset; quads and the changed range stay.
void CCTextureAtlas::removeAllQuads() { totalQuads_ = 0; }

void CCTextureAtlas::fillWithEmptyQuadsFromIndex(uint32_t index, uint32_t amount) {
    // Writes zeroed quads over [index, index + amount) and marks them; the count is not touched.
    std::fill(quads_ + index, quads_ + index + amount, ccV3F_C4B_T2F_Quad{});
    changed(index, index + amount);
}

// Only raises the count, so quads already in those slots are drawn from then on.
void CCTextureAtlas::increaseTotalQuadsWith(uint32_t amount) { totalQuads_ += amount; }

bool CCTextureAtlas::resizeCapacity(uint32_t newCapacity) {
    if (newCapacity == capacity_) return true;

    uint32_t oldCapacity = capacity_;
    // Shrinking drops the used quads past the new capacity.
    totalQuads_ = std::min(totalQuads_, newCapacity);
    capacity_ = newCapacity;

    auto* tmpQuads = reallocate(quads_, newCapacity, kQuadSize);
    // Each pointer is replaced only on success, so the block kept after a failed realloc is still
    // owned and is freed below.
    if (tmpQuads) quads_ = tmpQuads;
    auto* tmpIndices = reallocate(indices_, newCapacity, kIndicesPerQuad * sizeof(uint16_t));
    if (tmpIndices) indices_ = tmpIndices;

    if (!tmpQuads || !tmpIndices) {
        CCLOG("engine: CCTextureAtlas: not enough memory to resize the capacity");
        std::free(quads_);
        std::free(indices_);
        quads_ = nullptr;
        indices_ = nullptr;
        // After a failure the atlas is empty with capacity 0.
        capacity_ = totalQuads_ = 0;
        return false;
    }

    // Fresh quads start out empty rather than with whatever the allocator left there.
    if (newCapacity > oldCapacity)
        std::fill(quads_ + oldCapacity, quads_ + newCapacity, ccV3F_C4B_T2F_Quad{});

    // Indices are rebuilt for the whole new capacity before mapBuffers sends them up.
    initIndices();
    mapBuffers();  // the whole array goes up with the new buffers
    // mapBuffers sent everything, so no change is pending.
    clearChanged();
    dirty_ = true;
    return true;
}

// ---------------------------------------------------------------- drawing

void CCTextureAtlas::drawQuads() { drawNumberOfQuads(totalQuads_, 0); }

void CCTextureAtlas::drawNumberOfQuads(uint32_t n) { drawNumberOfQuads(n, 0); }

void CCTextureAtlas::drawNumberOfQuads(uint32_t n, uint32_t start) {
    // Past the used quads the GL buffer holds nothing that was uploaded.
    NSAssert(uint64_t(start) + n <= totalQuads_, "drawNumberOfQuads:fromIndex: Invalid index");
    if (uint64_t(start) + n > totalQuads_) return;

    // With no texture, 0 is bound.
    ccGLStateBindTexture2D(texture_ ? texture_->name() : 0);

    if (dirty_) {
        // Every changed used quad goes up, not only the drawn run, so no change is left
        // behind; changes past the used quads wait until the count reaches them.
        uint32_t to = std::min(changedTo_, totalQuads_);
        if (changedFrom_ < to) {
            glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(changedFrom_) * kQuadSize),
                            GLsizeiptr(size_t(to - changedFrom_) * kQuadSize), quads_ + changedFrom_);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            changedFrom_ = std::max(changedFrom_, totalQuads_);
            if (changedFrom_ >= changedTo_) clearChanged();
        }
        dirty_ = false;
    }
    // Even a draw of 0 quads sends pending changes up.
    if (n == 0) return;

    // A vertex-array object holds the element buffer and enabled attributes; without one they are
    // set for each draw.
    if (VAOname_) {
        ccVertexArrays().bind(VAOname_);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffersVBO_[1]);
        ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    }

    // One call per block of kCCTextureAtlasQuadsPerDraw quads, each from its block's first vertex.
    // A vertex-array object rests pointing at block 0; without one nothing is pointed yet.
    uint32_t end = start + n;
    // UINT32_MAX stands for no block pointed at yet.
    uint32_t pointed = VAOname_ ? 0 : UINT32_MAX;
    for (uint32_t from = start; from < end;) {
        // With block size B, start B-2 and n 5: one call draws 2 quads of block 0, then attributes
        // are pointed at block 1 and a second call draws 3.
        uint32_t block = from / kCCTextureAtlasQuadsPerDraw;
        uint32_t blockEnd = std::min(end, (block + 1) * kCCTextureAtlasQuadsPerDraw);
        if (block != pointed) {
            glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
            ccPointQuadAttributes(kPositionSize, block * kCCTextureAtlasQuadsPerDraw);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            pointed = block;
        }
        // The last argument is a byte offset into the index buffer; the indices for later blocks
        // repeat block 0's numbers, so the per-block base vertex makes them right.
        glDrawElements(GL_TRIANGLES, GLsizei((blockEnd - from) * kIndicesPerQuad), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(size_t(from) * kIndicesPerQuad * sizeof(uint16_t)));
        from = blockEnd;
    }

    if (VAOname_) {
        // The object keeps pointing at the first block between draws.
        if (pointed != 0) {
            glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
            ccPointQuadAttributes(kPositionSize, 0);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        ccVertexArrays().bind(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}
