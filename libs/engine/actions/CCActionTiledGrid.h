#pragma once
// Effects that move the independent tiles of a tiled grid. Every update starts
// again from the undeformed tiles. Random draws come from the grid stream
// (ccGridRandom); a random offset within +-R is the whole number
// (draw mod 2R) - R, so the shaky effects refuse a range below 1.
#include <cstdint>
#include <vector>

#include "actions/CCActionGrid.h"
#include "foundation/CGGeometry.h"

// Jitters every corner of every tile at random, anew each frame.
class CCShakyTiles3D : public CCTiledGrid3DAction {
public:
    // A range below 1 is refused ("CCShakyTiles3D: range must be at least 1").
    static CCShakyTiles3D* actionWithRange(int range, bool shakeZ, ccGridSize gridSize, float duration);
    bool initWithRange(int range, bool shakeZ, ccGridSize gridSize, float duration);
    CCShakyTiles3D* copyWithZone() const override;
    void update(float t) override;

private:
    int randrange_ = 1;
    bool shakeZ_ = false;
};

// Scatters the corners once, in the first update after each start, and leaves them there.
class CCShatteredTiles3D : public CCTiledGrid3DAction {
public:
    // A range below 1 is refused ("CCShatteredTiles3D: range must be at least 1").
    static CCShatteredTiles3D* actionWithRange(int range, bool shatterZ, ccGridSize gridSize, float duration);
    bool initWithRange(int range, bool shatterZ, ccGridSize gridSize, float duration);
    CCShatteredTiles3D* copyWithZone() const override;
    // A new start scatters again.
    void startWithTarget(NSObject* target) override;
    void update(float t) override;

private:
    int randrange_ = 1;
    bool once_ = false;
    bool shatterZ_ = false;
};

// One record per tile of CCShuffleTiles: its current shift and its own cell,
// in cells, and the way to its destination cell.
struct ccShuffleTile {
    CGPoint offset{};
    CGPoint cell{};
    ccGridSize delta{};
};

// Slides every tile to a randomly permuted cell.
class CCShuffleTiles : public CCTiledGrid3DAction {
public:
    // A seed of -1 leaves the grid stream as it is; any other seeds it at every start.
    static CCShuffleTiles* actionWithSeed(int seed, ccGridSize gridSize, float duration);
    bool initWithSeed(int seed, ccGridSize gridSize, float duration);
    CCShuffleTiles* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void update(float t) override;

    // Permutes in place: k from count - 1 down to 0 swaps with draw mod (k + 1).
    static void shuffle(int32_t* array, uint32_t count);
    // Columns and rows from the tile's cell to its destination.
    ccGridSize getDelta(ccGridSize pos) const;
    // Writes the undeformed tile moved by its offset, in whole points.
    void placeTile(ccGridSize pos, const ccShuffleTile& tile);

    int seed() const { return seed_; }
    const std::vector<int32_t>& tilesOrder() const { return tilesOrder_; }
    const std::vector<ccShuffleTile>& tiles() const { return tiles_; }

private:
    int seed_ = -1;
    uint32_t tilesCount_ = 0;
    std::vector<int32_t> tilesOrder_;
    std::vector<ccShuffleTile> tiles_;
};

// Shrinks and removes tiles behind a front sweeping from the bottom left to the top right.
class CCFadeOutTRTiles : public CCTiledGrid3DAction {
    CC_GRID_ACTION_FACTORY(CCFadeOutTRTiles)

public:
    void update(float t) override;

    // The tile's distance behind the front: 0 off, below 1 shrunk, else whole.
    virtual float testFunc(ccGridSize pos, float t) const;
    void turnOnTile(ccGridSize pos);
    // A tile of zeros: collapsed to a point and not seen.
    void turnOffTile(ccGridSize pos);
    // Shrinks the tile towards its centre.
    virtual void transformTile(ccGridSize pos, float distance);
};

// The front sweeps from the top right to the bottom left.
class CCFadeOutBLTiles : public CCFadeOutTRTiles {
    CC_GRID_ACTION_FACTORY(CCFadeOutBLTiles)

public:
    float testFunc(ccGridSize pos, float t) const override;
};

// The front sweeps upwards; tiles shrink in height only.
class CCFadeOutUpTiles : public CCFadeOutTRTiles {
    CC_GRID_ACTION_FACTORY(CCFadeOutUpTiles)

public:
    float testFunc(ccGridSize pos, float t) const override;
    void transformTile(ccGridSize pos, float distance) override;
};

// The front sweeps downwards.
class CCFadeOutDownTiles : public CCFadeOutUpTiles {
    CC_GRID_ACTION_FACTORY(CCFadeOutDownTiles)

public:
    float testFunc(ccGridSize pos, float t) const override;
};

// Switches tiles off one by one in random order.
class CCTurnOffTiles : public CCTiledGrid3DAction {
public:
    // Seed 0.
    static CCTurnOffTiles* actionWithSize(ccGridSize gridSize, float duration);
    // A seed of -1 leaves the grid stream as it is; any other seeds it at every start.
    static CCTurnOffTiles* actionWithSeed(int seed, ccGridSize gridSize, float duration);
    bool initWithSeed(int seed, ccGridSize gridSize, float duration);
    CCTurnOffTiles* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void update(float t) override;

    void turnOnTile(ccGridSize pos);
    void turnOffTile(ccGridSize pos);

    int seed() const { return seed_; }
    const std::vector<int32_t>& tilesOrder() const { return tilesOrder_; }

private:
    int seed_ = 0;
    uint32_t tilesCount_ = 0;
    std::vector<int32_t> tilesOrder_;
};

// Waves along z; each tile stays flat.
class CCWavesTiles3D : public CCTiledGrid3DAction, public CCAmplitudeAction {
public:
    static CCWavesTiles3D* actionWithWaves(int waves, float amplitude, ccGridSize gridSize, float duration);
    bool initWithWaves(int waves, float amplitude, ccGridSize gridSize, float duration);
    CCWavesTiles3D* copyWithZone() const override;
    void update(float t) override;

private:
    int waves_ = 0;
};

// A chequerboard of tiles jumping along z in opposition.
class CCJumpTiles3D : public CCTiledGrid3DAction, public CCAmplitudeAction {
public:
    static CCJumpTiles3D* actionWithJumps(int jumps, float amplitude, ccGridSize gridSize, float duration);
    bool initWithJumps(int jumps, float amplitude, ccGridSize gridSize, float duration);
    CCJumpTiles3D* copyWithZone() const override;
    void update(float t) override;

private:
    int jumps_ = 0;
};

// Slides alternate rows out of the window by its width in points (odd rows
// right, even rows left).
class CCSplitRows : public CCTiledGrid3DAction {
public:
    static CCSplitRows* actionWithRows(int rows, float duration);
    bool initWithRows(int rows, float duration);
    CCSplitRows* copyWithZone() const override;
    // Takes the window size in points.
    void startWithTarget(NSObject* target) override;
    void update(float t) override;

private:
    int rows_ = 0;
    CGSize winSize_{};
};

// Slides alternate columns out of the window by its height in points (odd
// columns up, even columns down).
class CCSplitCols : public CCTiledGrid3DAction {
public:
    static CCSplitCols* actionWithCols(int cols, float duration);
    bool initWithCols(int cols, float duration);
    CCSplitCols* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void update(float t) override;

private:
    int cols_ = 0;
    CGSize winSize_{};
};
