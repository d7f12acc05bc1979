#pragma once
// The particle system that draws: one textured quad per pool slot, written
// during the update and drawn with one indexed call. Standalone it owns its
// quads, a static index buffer and a vertex buffer into which each update
// uploads the live quads; in a CCParticleBatchNode its quads live in the
// batch's atlas instead, and the batch draws them.
#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

#include "CCParticleSystem.h"

class CCSpriteFrame;

class CCParticleSystemQuad : public CCParticleSystem {
public:
    // Autoreleased; nullptr when the file cannot be read or configured.
    static CCParticleSystemQuad* particleWithFile(const std::string& file);
    // An empty system of that pool size, autoreleased.
    static CCParticleSystemQuad* particleWithTotalParticles(uint32_t numberOfParticles);

    CCParticleSystemQuad() = default;
    bool initWithTotalParticles(uint32_t numberOfParticles) override;

    // False (and a log line) when memory runs out.
    bool allocMemory();
    void initIndices();
    void initVAO();
    // The whole range of the system's quads shows this rectangle (points) of the texture.
    void initTexCoordsWithRect(CGRect rect);
    // The texture is only replaced when it is another GL texture; the rectangle always applies.
    void setTexture(CCTexture2D* texture, CGRect rect);
    void setTexture(CCTexture2D* texture) override;
    // Takes the frame's texture only (frames with an offset are refused).
    void setDisplayFrame(CCSpriteFrame* frame);

    void updateQuadWithParticle(sCCParticle* particle, CGPoint newPosition) override;
    void postStep() override;
    void draw() override;
    void setBatchNode(CCParticleBatchNode* batchNode) override;

    // Own quads and indices; null while batched.
    const ccV3F_C4B_T2F_Quad* quads() const { return quads_; }
    const uint16_t* indices() const { return indices_; }
    // Whether the attribute layout is recorded in a vertex-array object.
    bool usesVertexArrayObject() const { return VAOname_ != 0; }

protected:
    ~CCParticleSystemQuad() override;
    QuadHook quadHook() const override;

private:
    void releaseOwnMemory();

    ccV3F_C4B_T2F_Quad* quads_ = nullptr;  // owned (calloc)
    uint16_t* indices_ = nullptr;          // owned (calloc)
    GLuint VAOname_ = 0;
    GLuint buffersVBO_[2] = {0, 0};
};
