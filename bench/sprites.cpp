// Whole frames of N moving sprites of one 16 x 16 picture, drawn headless by
// the director: (a) as children of one batch node, (b) as plain sprites, and
// (c) by a hand-written node that keeps the same quads in one vertex buffer
// and draws them with one call, the floor the batch node should come close to.
// Every frame moves every sprite, draws the scene and waits for the GL (glFinish).
//
//   build-<name>/bench/bench_sprites --benchmark_counters_tabular=true
//
// Columns: Time = wall time per frame, CPU = the main thread's CPU time per
// frame; counters fps (frames per wall second) and cpu_ms (main-thread CPU
// milliseconds per frame). The shaders are read from resources/shaders beside
// this file unless ZC_BUNDLE_DIR names a bundle.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCGLProgram.h"
#include "CCScene.h"
#include "CCShaderCache.h"
#include "CCSprite.h"
#include "CCSpriteBatchNode.h"
#include "CCTexture2D.h"
#include "Platforms/Linux/EAGLView.h"
#include "ccGLStateCache.h"
#include "foundation/AppPaths.h"
#include "foundation/NSRunLoop.h"
#include "gl/EAGLContext.h"

namespace {
constexpr float kSide = 16;

// The headless view and director, made once for the process.
struct Stage {
    EAGLView* view = nullptr;
    CCDirector* director = nullptr;
    CCTexture2D* picture = nullptr;

    Stage() {
        ns::setMainThread();
        if (!std::getenv("ZC_BUNDLE_DIR"))
            ns::setBundlePath((std::filesystem::path(__FILE__).parent_path() / "../resources/shaders").string());
        view = EAGLView::viewWithFrame(CGRectMake(0, 0, 320, 480));
        if (!view) return;
        view->retain();
        director = CCDirector::sharedDirector();
        director->setOpenGLView(view);
        view->layoutIfNeeded();
        director->setProjection(kCCDirectorProjection2D);

        // A 16 x 16 picture: opaque disc on a clear ground, straight alpha.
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
        picture = new CCTexture2D();
        picture->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, uint32_t(kSide), uint32_t(kSide),
                              CGSizeMake(kSide, kSide));
    }
    bool ready() const { return view && picture; }

    void show(CCScene* scene) {
        if (director->runningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        frame();  // switches to the scene
    }
    void frame() {
        director->drawScene();
        glFinish();
    }
};

Stage& stage() {
    static Stage s;
    EAGLContext::setCurrentContext(s.view ? s.view->context() : nullptr);
    return s;
}

// Where sprite i is at time t: each circles its own home spot.
inline CGPoint placeOf(int i, float t) {
    float homeX = float((i * 37) % 320);
    float homeY = float((i * 91) % 480);
    float phase = float(i) * 0.37f;
    return CGPointMake(homeX + 20 * std::sin(t + phase), homeY + 20 * std::cos(t + phase));
}

double threadCPUSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Runs frames until the benchmark is satisfied, moving the sprites before each.
template <class Move>
void runFrames(benchmark::State& state, Stage& s, Move&& move) {
    float t = 0;
    double cpu = 0;
    for (auto _ : state) {
        double before = threadCPUSeconds();
        t += 1.0f / 60;
        move(t);
        s.frame();
        cpu += threadCPUSeconds() - before;
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000 / double(state.iterations()));
    state.counters["sprites"] = double(state.range(0));
}

// ---------------------------------------------------------------- (a) one batch node

void BM_BatchedSprites(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready()) return state.SkipWithError("no GL view");
    const int n = int(state.range(0));
    std::vector<CCSprite*> sprites;
    {
        NSAutoreleasePool pool;
        CCScene* scene = CCScene::node();
        CCSpriteBatchNode* batch = CCSpriteBatchNode::batchNodeWithTexture(s.picture, uint32_t(n));
        scene->addChild(batch);
        for (int i = 0; i < n; ++i) {
            CCSprite* sprite = CCSprite::spriteWithTexture(s.picture);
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
    Stage& s = stage();
    if (!s.ready()) return state.SkipWithError("no GL view");
    const int n = int(state.range(0));
    std::vector<CCSprite*> sprites;
    {
        NSAutoreleasePool pool;
        CCScene* scene = CCScene::node();
        for (int i = 0; i < n; ++i) {
            CCSprite* sprite = CCSprite::spriteWithTexture(s.picture);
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
        const float h = kSide / 2;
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
    Stage& s = stage();
    if (!s.ready()) return state.SkipWithError("no GL view");
    if (!CCConfiguration::sharedConfiguration()->checkForGLExtension("GL_OES_element_index_uint"))
        return state.SkipWithError("no 32-bit indices");
    const int n = int(state.range(0));
    auto* node = new HandWrittenQuads();
    node->initWithCount(n, s.picture);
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
    b->Arg(1000)->Arg(10000)->Arg(50000)->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_BatchedSprites)->Apply(sizes);
BENCHMARK(BM_PlainSprites)->Apply(sizes);
BENCHMARK(BM_HandWrittenSingleBuffer)->Apply(sizes);
}  // namespace
