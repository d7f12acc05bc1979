// Whole frames of N moving sprites of one 16 x 16 picture, drawn headless by
// the director: (a) as children of one batch node, (b) as plain sprites, and
// (c) by a hand-written node that keeps the same quads in one vertex buffer
// and draws them with one call, the floor the batch node should come close to.
// Every frame moves every sprite, draws the scene and waits for the GL. Each
// runs at 320 x 480 pixels (scale 1) and at the high-density phone's 640 x 960
// (scale 2, the same points), five repetitions each, aggregates only.
//
//   build/bench/bench_sprites --benchmark_counters_tabular=true
//
// Columns: Time = wall time per frame, CPU = the whole process's CPU time per
// frame (the GL's drawing threads included); counters fps (frames per wall
// second) and cpu_ms (main-thread CPU milliseconds per frame). At the end the
// medians of batched / hand-written are printed for each size and scale.
// Pin to several cores (`taskset -c 2-7`): on one core the GL rasterises on
// the main thread, and its time then swamps cpu_ms.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CCConfiguration.h"
#include "CCGLProgram.h"
#include "CCShaderCache.h"
#include "CCSprite.h"
#include "CCSpriteBatchNode.h"
#include "CCTexture2D.h"
#include "ccGLStateCache.h"
#include "support/HeadlessStage.h"
#include "support/Smoke.h"

namespace {
constexpr float kSide = 16;

using bench::HeadlessStage;

// A 16 x 16 picture: opaque disc on a clear ground, straight alpha. Made once.
CCTexture2D* picture() {
    static CCTexture2D* texture = [] {
        std::vector<uint8_t> rgba(size_t(kSide * kSide) * 4, 0);
        for (int y = 0; y < int(kSide); ++y)
            for (int x = 0; x < int(kSide); ++x) {
                float dx = x - 7.5f, dy = y - 7.5f;
                uint8_t* p = &rgba[(size_t(y) * int(kSide) + x) * 4];
                bool in = dx * dx + dy * dy < 60;
                p[0] = uint8_t(40 + x * 12);
                p[1] = uint8_t(40 + y * 12);
                p[2] = 200;
                p[3] = in ? 255 : 0;
            }
        auto* t = new CCTexture2D();
        t->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, uint32_t(kSide), uint32_t(kSide),
                        CGSizeMake(kSide, kSide));
        return t;
    }();
    return texture;
}

// The stage at the benchmark's scale, or null (the benchmark is skipped).
HeadlessStage* stageFor(benchmark::State& state) {
    HeadlessStage& s = HeadlessStage::shared();
    if (!s.ready()) {
        state.SkipWithError("no GL view");
        return nullptr;
    }
    s.setContentScale(float(state.range(1)));
    return &s;
}

// Where sprite i is at time t: each circles its own home spot.
inline CGPoint placeOf(int i, float t) {
    float homeX = float((i * 37) % 320);
    float homeY = float((i * 91) % 480);
    float phase = float(i) * 0.37f;
    return CGPointMake(homeX + 20 * std::sin(t + phase), homeY + 20 * std::cos(t + phase));
}

// One frame: the sprites moved, then drawn. Kept out of line so that
// `valgrind --tool=callgrind --toggle-collect='*movedFrame*'` counts exactly this.
template <class Move>
[[gnu::noinline]] void movedFrame(HeadlessStage& s, Move& move, float t) {
    move(t);
    s.frame();
}

// Runs frames until the benchmark is satisfied, moving the sprites before each.
template <class Move>
void runFrames(benchmark::State& state, HeadlessStage& s, Move&& move) {
    float t = 0;
    double cpu = 0;
    for (auto _ : state) {
        double before = bench::threadCPUSeconds();
        t += 1.0f / 60;
        movedFrame(s, move, t);
        cpu += bench::threadCPUSeconds() - before;
    }
    const double frames = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000 / frames);
    state.counters["sprites"] = double(state.range(0));
}

// ---------------------------------------------------------------- (a) one batch node

void BM_BatchedSprites(benchmark::State& state) {
    HeadlessStage* stage = stageFor(state);
    if (!stage) return;
    HeadlessStage& s = *stage;
    const int n = int(state.range(0));
    std::vector<CCSprite*> sprites;
    {
        NSAutoreleasePool pool;
        CCScene* scene = CCScene::node();
        CCSpriteBatchNode* batch = CCSpriteBatchNode::batchNodeWithTexture(picture(), uint32_t(n));
        scene->addChild(batch);
        for (int i = 0; i < n; ++i) {
            CCSprite* sprite = CCSprite::spriteWithTexture(picture());
            sprite->setPosition(placeOf(i, 0));
            batch->addChild(sprite);
            sprites.push_back(sprite);
        }
        s.show(scene);
    }
    runFrames(state, s, [&](float t) {
        for (int i = 0; i < n; ++i) sprites[size_t(i)]->setPosition(placeOf(i, t));
    });
}

// ---------------------------------------------------------------- (b) plain sprites

void BM_PlainSprites(benchmark::State& state) {
    HeadlessStage* stage = stageFor(state);
    if (!stage) return;
    HeadlessStage& s = *stage;
    const int n = int(state.range(0));
    std::vector<CCSprite*> sprites;
    {
        NSAutoreleasePool pool;
        CCScene* scene = CCScene::node();
        for (int i = 0; i < n; ++i) {
            CCSprite* sprite = CCSprite::spriteWithTexture(picture());
            sprite->setPosition(placeOf(i, 0));
            scene->addChild(sprite);
            sprites.push_back(sprite);
        }
        s.show(scene);
    }
    runFrames(state, s, [&](float t) {
        for (int i = 0; i < n; ++i) sprites[size_t(i)]->setPosition(placeOf(i, t));
    });
}

// ---------------------------------------------------------------- (c) the hand-written floor

// The same quads, written straight into one array each frame, uploaded whole
// into one vertex buffer and drawn with one call over 32-bit indices.
class HandWrittenQuads : public CCNode {
public:
    bool initWithCount(int n, CCTexture2D* texture) {
        if (!CCNode::init()) return false;
        texture_ = texture;
        count_ = n;
        setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
        quads_.resize(size_t(n));
        const ccColor4B white{255, 255, 255, 255};
        for (ccV3F_C4B_T2F_Quad& q : quads_) {
            q.bl = {{0, 0, 0}, white, {0, 1}};
            q.br = {{0, 0, 0}, white, {1, 1}};
            q.tl = {{0, 0, 0}, white, {0, 0}};
            q.tr = {{0, 0, 0}, white, {1, 0}};
        }
        std::vector<GLuint> indices(size_t(n) * 6);
        for (int i = 0; i < n; ++i) {
            GLuint b = GLuint(i) * 4;
            GLuint* idx = &indices[size_t(i) * 6];
            idx[0] = b, idx[1] = b + 1, idx[2] = b + 2, idx[3] = b + 3, idx[4] = b + 2, idx[5] = b + 1;
        }
        glGenBuffers(2, buffers_);
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads_.size() * sizeof(ccV3F_C4B_T2F_Quad)), quads_.data(),
                     GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return true;
    }

    void move(float t) {
        const float h = texture_->contentSize().width / 2;  // in points, as a sprite of it is
        for (int i = 0; i < count_; ++i) {
            CGPoint p = placeOf(i, t);
            ccV3F_C4B_T2F_Quad& q = quads_[size_t(i)];
            q.bl.vertices = {p.x - h, p.y - h, 0};
            q.br.vertices = {p.x + h, p.y - h, 0};
            q.tl.vertices = {p.x - h, p.y + h, 0};
            q.tr.vertices = {p.x + h, p.y + h, 0};
        }
    }

    void draw() override {
        ccGLStateEnableServerFlags(CC_GL_BLEND);
        ccGLStateUseProgram(shaderProgram_->program_);
        ccGLStateSetMVPUniform(shaderProgram_);
        ccGLStateSetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ccGLStateBindTexture2D(texture_->name());
        ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);

        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(quads_.size() * sizeof(ccV3F_C4B_T2F_Quad)), quads_.data());
        constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
        glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(ccV3F_C4B_T2F, vertices)));
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(ccV3F_C4B_T2F, colors)));
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(ccV3F_C4B_T2F, texCoords)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glDrawElements(GL_TRIANGLES, GLsizei(count_) * 6, GL_UNSIGNED_INT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

protected:
    ~HandWrittenQuads() override { glDeleteBuffers(2, buffers_); }

private:
    CCTexture2D* texture_ = nullptr;  // the stage's
    int count_ = 0;
    std::vector<ccV3F_C4B_T2F_Quad> quads_;
    GLuint buffers_[2] = {0, 0};
};

void BM_HandWrittenSingleBuffer(benchmark::State& state) {
    HeadlessStage* stage = stageFor(state);
    if (!stage) return;
    HeadlessStage& s = *stage;
    if (!CCConfiguration::sharedConfiguration()->checkForGLExtension("GL_OES_element_index_uint"))
        return state.SkipWithError("no 32-bit indices");
    const int n = int(state.range(0));
    auto* node = new HandWrittenQuads();
    node->initWithCount(n, picture());
    {
        NSAutoreleasePool pool;
        CCScene* scene = CCScene::node();
        scene->addChild(node);
        node->move(0);
        s.show(scene);
    }
    runFrames(state, s, [&](float t) { node->move(t); });
    node->release();
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"sprites", "scale"})
        ->ArgsProduct({bench::sizes({1000, 10000, 50000}), {1, 2}})
        ->Repetitions(bench::repetitions(5))
        ->ReportAggregatesOnly(true)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_BatchedSprites)->Apply(sizes);
BENCHMARK(BM_PlainSprites)->Apply(sizes);
BENCHMARK(BM_HandWrittenSingleBuffer)->Apply(sizes);

// The console table, then batched / hand-written of the medians for each size and scale.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.aggregate_name != "median" || r.error_occurred) continue;
            auto counter = [&](const char* name) {
                auto c = r.counters.find(name);
                return c == r.counters.end() ? 0.0 : double(c->second);
            };
            Median m{counter("cpu_ms"), r.GetAdjustedCPUTime(), r.GetAdjustedRealTime()};
            medians_[{r.run_name.function_name, r.run_name.args}] = m;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        bool header = false;
        for (const auto& [key, batched] : medians_) {
            if (key.first != "BM_BatchedSprites") continue;
            auto floor = medians_.find({"BM_HandWrittenSingleBuffer", key.second});
            if (floor == medians_.end() || floor->second.mainCpu <= 0 || floor->second.processCpu <= 0) continue;
            if (!header) {
                std::printf("\nbatched / hand-written (medians): main-thread CPU, process CPU, wall time\n");
                header = true;
            }
            const Median& f = floor->second;
            std::printf("  %-24s %6.3fx %6.3fx %6.3fx\n", key.second.c_str(), batched.mainCpu / f.mainCpu,
                        batched.processCpu / f.processCpu, batched.wall / f.wall);
        }
        std::fflush(stdout);
    }

private:
    struct Median {
        double mainCpu, processCpu, wall;
    };
    std::map<std::pair<std::string, std::string>, Median> medians_;
};
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
