/*
 * Tile effects that build each tile of the target's tiled grid from its undeformed quad
 * (originalTile) and write it back with setTile. Helpers in the anonymous namespace walk the tiles
 * column by column, jitter or shift a quad's four corners, and draw from the shared ccGridRandom
 * stream. The shuffle and turn-off actions seed that stream and build a shuffled tile order in
 * startWithTarget, so their updates depend on a start having run first. The split actions also
 * read the window size there. The fade-out family uses a virtual testFunc to pick, for each tile,
 * between off, shrunk and whole.
 */
#include "actions/CCActionTiledGrid.h"

#include <cmath>
#include <numeric>
#include <utility>

#include "CCDirector.h"
#include "Support/CCRandom.h"
#include "foundation/Assert.h"

namespace {

// With range 3 this is (draw mod 6) - 3. initWithRange refuses any range below 1, so the modulus
// is never zero.
float tileShake(int range) { return float(ccGridRandom().next() % (range * 2) - range); }

// Every tile in the common order: column by column, each column bottom up.
template <class F>
void eachTile(ccGridSize size, F&& f) {
    // Column i is outer and row j inner, so the k-th tile visited has index k = i * size.y + j. On
    // a 3x2 grid the order is (0,0), (0,1), (1,0) and so on. getDelta and the tiles_ vector of
    // CCShuffleTiles rely on this order.
    for (int i = 0; i < size.x; ++i)
        for (int j = 0; j < size.y; ++j) f(ccg(i, j));
}

// Treats the quad's corners as four consecutive vertices starting at bl, so the loops below reach
// all four through one pointer.
ccVertex3F* cornersOf(ccQuad3& q) { return &q.bl; }

// Eight or twelve draws: x of the four corners, then y, then z when asked.
void scatter(ccQuad3& q, int range, bool alongZ) {
    ccVertex3F* c = cornersOf(q);
    for (int k = 0; k < 4; ++k) c[k].x += tileShake(range);
    for (int k = 0; k < 4; ++k) c[k].y += tileShake(range);
    if (alongZ)
        for (int k = 0; k < 4; ++k) c[k].z += tileShake(range);
}

// Shifts all four corners by the same amount, so the tile moves without changing shape.
void moveBy(ccQuad3& q, float dx, float dy) {
    ccVertex3F* c = cornersOf(q);
    for (int k = 0; k < 4; ++k) {
        c[k].x += dx;
        c[k].y += dy;
    }
}

void seedUnlessMinusOne(int seed) {
    // The seed is cast to uint32_t, so other negative seeds still seed the stream.
    if (seed != -1) ccGridRandom().seed(uint32_t(seed));
}

// 0 .. count - 1, shuffled.
std::vector<int32_t> shuffledOrder(uint32_t count) {
    // A count of 0 gives an empty order.
    std::vector<int32_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    CCShuffleTiles::shuffle(order.data(), count);
    return order;
}

CGSize windowSizeInPoints() {
    CCDirector* director = CCDirector::existingDirector();
    // With no director the size is zero, so the split actions then move nothing.
    return director ? director->winSize() : CGSizeZero;
}
}  // namespace

// --- CCShakyTiles3D -----------------------------------------------------------------

CCShakyTiles3D* CCShakyTiles3D::actionWithRange(int range, bool shakeZ, ccGridSize gridSize, float duration) {
    return cc_make<CCShakyTiles3D>(
        [&](CCShakyTiles3D* a) { return a->initWithRange(range, shakeZ, gridSize, duration); });
}

bool CCShakyTiles3D::initWithRange(int range, bool shakeZ, ccGridSize gridSize, float duration) {
    NSAssert(range >= 1, "CCShakyTiles3D: range must be at least 1");
    // The assert is repeated as a check, so a bad range is refused even when asserts do nothing.
    if (range < 1) return false;
    if (!initWithSize(gridSize, duration)) return false;
    randrange_ = range;
    shakeZ_ = shakeZ;
    return true;
}

CCShakyTiles3D* CCShakyTiles3D::copyWithZone() const {
    return cc_makeOwned<CCShakyTiles3D>(
        [&](CCShakyTiles3D* a) { return a->initWithRange(randrange_, shakeZ_, gridSize_, duration_); });
}

void CCShakyTiles3D::update(float) {
    eachTile(gridSize_, [&](ccGridSize p) {
        // Each frame starts from the undeformed tile, so the jitter never builds up across frames.
        ccQuad3 q = originalTile(p);
        scatter(q, randrange_, shakeZ_);
        setTile(p, q);
    });
}

// --- CCShatteredTiles3D ---------------------------------------------------------------

CCShatteredTiles3D* CCShatteredTiles3D::actionWithRange(int range, bool shatterZ, ccGridSize gridSize,
                                                        float duration) {
    return cc_make<CCShatteredTiles3D>(
        [&](CCShatteredTiles3D* a) { return a->initWithRange(range, shatterZ, gridSize, duration); });
}

bool CCShatteredTiles3D::initWithRange(int range, bool shatterZ, ccGridSize gridSize, float duration) {
    NSAssert(range >= 1, "CCShatteredTiles3D: range must be at least 1");
    if (range < 1) return false;
    if (!initWithSize(gridSize, duration)) return false;
    randrange_ = range;
    shatterZ_ = shatterZ;
    once_ = false;
    return true;
}

CCShatteredTiles3D* CCShatteredTiles3D::copyWithZone() const {
    return cc_makeOwned<CCShatteredTiles3D>(
        [&](CCShatteredTiles3D* a) { return a->initWithRange(randrange_, shatterZ_, gridSize_, duration_); });
}

void CCShatteredTiles3D::startWithTarget(NSObject* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    // Resetting once_ here makes a restarted or repeated action scatter again.
    once_ = false;
}

void CCShatteredTiles3D::update(float) {
    // After the first update the scattered tiles are left as they were written.
    if (once_) return;
    eachTile(gridSize_, [&](ccGridSize p) {
        ccQuad3 q = originalTile(p);
        scatter(q, randrange_, shatterZ_);
        setTile(p, q);
    });
    once_ = true;
}

// --- CCShuffleTiles -------------------------------------------------------------------

CCShuffleTiles* CCShuffleTiles::actionWithSeed(int seed, ccGridSize gridSize, float duration) {
    return cc_make<CCShuffleTiles>([&](CCShuffleTiles* a) { return a->initWithSeed(seed, gridSize, duration); });
}

bool CCShuffleTiles::initWithSeed(int seed, ccGridSize gridSize, float duration) {
    if (!initWithSize(gridSize, duration)) return false;
    seed_ = seed;
    return true;
}

CCShuffleTiles* CCShuffleTiles::copyWithZone() const {
    return cc_makeOwned<CCShuffleTiles>([&](CCShuffleTiles* a) { return a->initWithSeed(seed_, gridSize_, duration_); });
}

void CCShuffleTiles::shuffle(int32_t* array, uint32_t count) {
    // k is signed and 64-bit, so a count of 0 starts at -1 and the loop does not run.
    for (int64_t k = int64_t(count) - 1; k >= 0; --k) {
        // j is in 0..k. For a count of 4, k = 3 swaps with draw mod 4, and the last step, k = 0,
        // always swaps the entry with itself.
        int64_t j = ccGridRandom().next() % (k + 1);
        std::swap(array[k], array[j]);
    }
}

ccGridSize CCShuffleTiles::getDelta(ccGridSize pos) const {
    // On a 3x2 grid, pos (1,1) gives index 3. If tilesOrder_[3] is 4, the destination is (4 / 2, 4
    // % 2) = (2,0), and the delta is (1,-1).
    const size_t index = size_t(pos.x) * size_t(gridSize_.y) + size_t(pos.y);
    NSAssert(index < tilesOrder_.size() && gridSize_.y > 0, "CCShuffleTiles: tile (%d,%d) is outside the %dx%d grid",
             pos.x, pos.y, gridSize_.x, gridSize_.y);
    // Out of range, or with no rows, the delta is zero and the tile stays in its cell.
    if (index >= tilesOrder_.size() || gridSize_.y <= 0) return {};
    const int32_t n = tilesOrder_[index];
    return ccg(n / gridSize_.y - pos.x, n % gridSize_.y - pos.y);
}

void CCShuffleTiles::placeTile(ccGridSize pos, const ccShuffleTile& tile) {
    ccQuad3 q = originalTile(pos);
    CCGridBase* grid = targetGrid();
    // Without a grid the step is zero, and the tile is written back at its undeformed place.
    CGPoint step = grid ? grid->step() : CGPointZero;
    // The shift is in cells times the cell size, truncated to whole points. An offset of 0.33 with
    // a step of 30 moves the tile 9 points, not 9.9.
    moveBy(q, float(int(tile.offset.x * step.x)), float(int(tile.offset.y * step.y)));
    setTile(pos, q);
}

void CCShuffleTiles::startWithTarget(NSObject* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    seedUnlessMinusOne(seed_);
    // Negative sizes count as zero, so the vectors are then empty and update does nothing.
    const int gx = gridSize_.x > 0 ? gridSize_.x : 0;
    const int gy = gridSize_.y > 0 ? gridSize_.y : 0;
    tilesCount_ = uint32_t(gx) * uint32_t(gy);
    // Must be filled before the loop below, because getDelta reads it.
    tilesOrder_ = shuffledOrder(tilesCount_);

    // tiles_ is indexed in eachTile order, the same k that update uses.
    tiles_.assign(tilesCount_, ccShuffleTile{});
    size_t k = 0;
    eachTile(gridSize_, [&](ccGridSize p) {
        ccShuffleTile& tile = tiles_[k++];
        tile.offset = CGPointMake(float(p.x), float(p.y));
        tile.cell = tile.offset;
        tile.delta = getDelta(p);
    });
}

void CCShuffleTiles::update(float t) {
    size_t k = 0;
    eachTile(gridSize_, [&](ccGridSize p) {
        // Stops when tiles_ is shorter than the grid walk, as before any start.
        if (k >= tiles_.size()) return;
        ccShuffleTile& tile = tiles_[k++];
        // The offset grows linearly, so at t = 1 the tile sits a whole delta away, in its
        // destination cell.
        tile.offset = CGPointMake(float(tile.delta.x) * t, float(tile.delta.y) * t);
        placeTile(p, tile);
    });
}

// --- fading tiles ---------------------------------------------------------------------

void CCFadeOutTRTiles::update(float t) {
    eachTile(gridSize_, [&](ccGridSize p) {
        const float d = testFunc(p, t);
        // testFunc decides the state: exactly 0 means off, below 1 means shrunk by that amount,
        // and anything else means whole.
        if (d == 0)
            turnOffTile(p);
        else if (d < 1)
            transformTile(p, d);
        else
            turnOnTile(p);
    });
}

float CCFadeOutTRTiles::testFunc(ccGridSize pos, float t) const {
    // The front lies at pos.x + pos.y = n. On a 4x4 grid at t 0.5, n = 4. Tile (1,1) gives (2/4)^6
    // ≈ 0.016 and is almost gone. Tile (3,2) gives (5/4)^6 ≈ 3.8 and is whole. Tile (0,0) gives 0
    // and is off.
    const float n = float(gridSize_.x) * t + float(gridSize_.y) * t;
    // At t 0 the front has not started, so every tile is whole.
    if (n == 0.0f) return 1.0f;
    return powf(float(pos.x + pos.y) / n, 6);
}

void CCFadeOutTRTiles::turnOnTile(ccGridSize pos) { setTile(pos, originalTile(pos)); }

void CCFadeOutTRTiles::turnOffTile(ccGridSize pos) { setTile(pos, ccQuad3{}); }

void CCFadeOutTRTiles::transformTile(ccGridSize pos, float distance) {
    ccQuad3 q = originalTile(pos);
    CCGridBase* grid = targetGrid();
    const CGPoint step = grid ? grid->step() : CGPointZero;
    // With a step of 40 and a distance of 0.25, hx is 15, so the tile shrinks from 40 to 10 points
    // wide around its centre.
    const float hx = step.x / 2.0f * (1.0f - distance);
    const float hy = step.y / 2.0f * (1.0f - distance);
    q.bl.x += hx;
    q.bl.y += hy;
    q.br.x -= hx;
    q.br.y += hy;
    q.tl.x += hx;
    q.tl.y -= hy;
    q.tr.x -= hx;
    q.tr.y -= hy;
    setTile(pos, q);
}

float CCFadeOutBLTiles::testFunc(ccGridSize pos, float t) const {
    // The front recedes as t grows. On a 4x4 grid at t 0.5, nx + ny = 4. Tile (3,3) gives (4/6)^6
    // ≈ 0.088 and is shrunk. Tile (1,1) gives (4/2)^6 = 64 and is whole.
    const float nx = float(gridSize_.x) * (1.0f - t);
    const float ny = float(gridSize_.y) * (1.0f - t);
    // Tile (0,0) returns 1 before the division by its coordinate sum.
    if (pos.x + pos.y == 0) return 1.0f;
    return powf((nx + ny) / float(pos.x + pos.y), 6);
}

float CCFadeOutUpTiles::testFunc(ccGridSize pos, float t) const {
    // Works like CCFadeOutTRTiles, but only rows count: the front is at row gy * t.
    const float n = float(gridSize_.y) * t;
    if (n == 0.0f) return 1.0f;
    return powf(float(pos.y) / n, 6);
}

void CCFadeOutUpTiles::transformTile(ccGridSize pos, float distance) {
    ccQuad3 q = originalTile(pos);
    CCGridBase* grid = targetGrid();
    const CGPoint step = grid ? grid->step() : CGPointZero;
    // Only y corners move, so the tile keeps its full width.
    const float hy = step.y / 2.0f * (1.0f - distance);
    q.bl.y += hy;
    q.br.y += hy;
    q.tl.y -= hy;
    q.tr.y -= hy;
    setTile(pos, q);
}

float CCFadeOutDownTiles::testFunc(ccGridSize pos, float t) const {
    const float n = float(gridSize_.y) * (1.0f - t);
    // Row 0 returns 1 before the division by pos.y.
    if (pos.y == 0) return 1.0f;
    return powf(n / float(pos.y), 6);
}

// --- CCTurnOffTiles -------------------------------------------------------------------

CCTurnOffTiles* CCTurnOffTiles::actionWithSize(ccGridSize gridSize, float duration) {
    return actionWithSeed(0, gridSize, duration);
}

CCTurnOffTiles* CCTurnOffTiles::actionWithSeed(int seed, ccGridSize gridSize, float duration) {
    return cc_make<CCTurnOffTiles>([&](CCTurnOffTiles* a) { return a->initWithSeed(seed, gridSize, duration); });
}

bool CCTurnOffTiles::initWithSeed(int seed, ccGridSize gridSize, float duration) {
    if (!initWithSize(gridSize, duration)) return false;
    seed_ = seed;
    return true;
}

CCTurnOffTiles* CCTurnOffTiles::copyWithZone() const {
    return cc_makeOwned<CCTurnOffTiles>([&](CCTurnOffTiles* a) { return a->initWithSeed(seed_, gridSize_, duration_); });
}

void CCTurnOffTiles::startWithTarget(NSObject* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    seedUnlessMinusOne(seed_);
    const int gx = gridSize_.x > 0 ? gridSize_.x : 0;
    const int gy = gridSize_.y > 0 ? gridSize_.y : 0;
    tilesCount_ = uint32_t(gx) * uint32_t(gy);
    tilesOrder_ = shuffledOrder(tilesCount_);
}

void CCTurnOffTiles::turnOnTile(ccGridSize pos) { setTile(pos, originalTile(pos)); }

void CCTurnOffTiles::turnOffTile(ccGridSize pos) { setTile(pos, ccQuad3{}); }

void CCTurnOffTiles::update(float t) {
    // The fraction of tiles to switch off is truncated. With 12 tiles at t 0.5, l is 6, so the
    // first 6 tiles in tilesOrder_ are off and the rest on. Every update rewrites all tiles, so a
    // smaller t turns tiles back on.
    const uint32_t l = uint32_t(t * float(tilesCount_));
    const int gy = gridSize_.y;
    for (uint32_t k = 0; k < tilesCount_ && k < tilesOrder_.size(); ++k) {
        const int32_t n = tilesOrder_[k];
        // Decodes a tile index back into column n / gy and row n % gy, the inverse of the eachTile
        // index.
        const ccGridSize p = ccg(n / gy, n % gy);
        if (k < l)
            turnOffTile(p);
        else
            turnOnTile(p);
    }
}

// --- CCWavesTiles3D and CCJumpTiles3D -------------------------------------------------

CCWavesTiles3D* CCWavesTiles3D::actionWithWaves(int waves, float amplitude, ccGridSize gridSize, float duration) {
    return cc_make<CCWavesTiles3D>(
        [&](CCWavesTiles3D* a) { return a->initWithWaves(waves, amplitude, gridSize, duration); });
}

bool CCWavesTiles3D::initWithWaves(int waves, float amplitude, ccGridSize gridSize, float duration) {
    if (!initWithSize(gridSize, duration)) return false;
    waves_ = waves;
    amplitude_ = amplitude;
    amplitudeRate_ = 1.0f;
    return true;
}

CCWavesTiles3D* CCWavesTiles3D::copyWithZone() const {
    return cc_makeOwned<CCWavesTiles3D>(
        [&](CCWavesTiles3D* a) { return a->initWithWaves(waves_, amplitude_, gridSize_, duration_); });
}

void CCWavesTiles3D::update(float t) {
    // The phase covers waves full cycles over the action, so at t = 1 it has turned 2 * pi *
    // waves.
    const float phi = t * kPi * float(waves_) * 2;
    eachTile(gridSize_, [&](ccGridSize p) {
        ccQuad3 q = originalTile(p);
        // The phase offset comes from the tile's bl position, so neighbouring tiles lag each
        // other. All four corners share z, so each tile stays flat.
        const float z = sinf(phi + (q.bl.x + q.bl.y) * 0.01f) * amplitude_ * amplitudeRate_;
        q.bl.z = q.br.z = q.tl.z = q.tr.z = z;
        setTile(p, q);
    });
}

CCJumpTiles3D* CCJumpTiles3D::actionWithJumps(int jumps, float amplitude, ccGridSize gridSize, float duration) {
    return cc_make<CCJumpTiles3D>(
        [&](CCJumpTiles3D* a) { return a->initWithJumps(jumps, amplitude, gridSize, duration); });
}

bool CCJumpTiles3D::initWithJumps(int jumps, float amplitude, ccGridSize gridSize, float duration) {
    if (!initWithSize(gridSize, duration)) return false;
    jumps_ = jumps;
    amplitude_ = amplitude;
    amplitudeRate_ = 1.0f;
    return true;
}

CCJumpTiles3D* CCJumpTiles3D::copyWithZone() const {
    return cc_makeOwned<CCJumpTiles3D>(
        [&](CCJumpTiles3D* a) { return a->initWithJumps(jumps_, amplitude_, gridSize_, duration_); });
}

void CCJumpTiles3D::update(float t) {
    const float sinz = sinf(kPi * t * float(jumps_) * 2) * amplitude_ * amplitudeRate_;
    // sin(x + pi) = -sin(x), so sinz2 is always -sinz, and the two colours of the chequerboard
    // move in opposite directions.
    const float sinz2 = sinf(kPi * (t * float(jumps_) * 2 + 1)) * amplitude_ * amplitudeRate_;
    eachTile(gridSize_, [&](ccGridSize p) {
        ccQuad3 q = originalTile(p);
        // The parity of x + y picks the chequerboard colour.
        const float dz = (p.x + p.y) % 2 == 0 ? sinz : sinz2;
        q.bl.z += dz;
        q.br.z += dz;
        q.tl.z += dz;
        q.tr.z += dz;
        setTile(p, q);
    });
}

// --- CCSplitRows and CCSplitCols ------------------------------------------------------

CCSplitRows* CCSplitRows::actionWithRows(int rows, float duration) {
    return cc_make<CCSplitRows>([&](CCSplitRows* a) { return a->initWithRows(rows, duration); });
}

bool CCSplitRows::initWithRows(int rows, float duration) {
    // One column of rows tiles: each row is a single strip.
    if (!initWithSize(ccg(1, rows), duration)) return false;
    rows_ = rows;
    return true;
}

CCSplitRows* CCSplitRows::copyWithZone() const {
    return cc_makeOwned<CCSplitRows>([&](CCSplitRows* a) { return a->initWithRows(rows_, duration_); });
}

void CCSplitRows::startWithTarget(NSObject* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    // The mesh is in points, so the strips travel by the window's size in points.
    winSize_ = windowSizeInPoints();
}

void CCSplitRows::update(float t) {
    for (int j = 0; j < rows_; ++j) {
        ccQuad3 q = originalTile(ccg(0, j));
        // Even rows go left and odd rows go right, a full window width at t = 1.
        const float direction = j % 2 == 0 ? -1.0f : 1.0f;
        moveBy(q, direction * winSize_.width * t, 0);
        setTile(ccg(0, j), q);
    }
}

CCSplitCols* CCSplitCols::actionWithCols(int cols, float duration) {
    return cc_make<CCSplitCols>([&](CCSplitCols* a) { return a->initWithCols(cols, duration); });
}

bool CCSplitCols::initWithCols(int cols, float duration) {
    // One row of cols tiles: each column is a single strip.
    if (!initWithSize(ccg(cols, 1), duration)) return false;
    cols_ = cols;
    return true;
}

CCSplitCols* CCSplitCols::copyWithZone() const {
    return cc_makeOwned<CCSplitCols>([&](CCSplitCols* a) { return a->initWithCols(cols_, duration_); });
}

void CCSplitCols::startWithTarget(NSObject* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    winSize_ = windowSizeInPoints();
}

void CCSplitCols::update(float t) {
    for (int i = 0; i < cols_; ++i) {
        ccQuad3 q = originalTile(ccg(i, 0));
        // Even columns go down and odd columns go up, a full window height at t = 1.
        const float direction = i % 2 == 0 ? -1.0f : 1.0f;
        moveBy(q, 0, direction * winSize_.height * t);
        setTile(ccg(i, 0), q);
    }
}
