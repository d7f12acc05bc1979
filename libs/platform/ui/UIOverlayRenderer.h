#pragma once
// Renders a tree of views into a premultiplied ARGB32 buffer (Cairo's native
// layout), transparent where no view draws, for compositing over the GL frame.
//
// The tree drawn is the whole tree the target is in (from its top ancestor);
// the target's bounds fill the buffer. What lies behind the occluder (the GL
// view: its ancestors' own content and the siblings below its branch) is left
// out, since the GL frame covers it; the occluder itself draws only its subviews.
// Main thread.
#include <cairo.h>

#include <cstdint>
#include <vector>

#include "ui/UIView.h"

class UIOverlayRenderer {
public:
    UIOverlayRenderer() = default;
    ~UIOverlayRenderer();
    UIOverlayRenderer(const UIOverlayRenderer&) = delete;
    UIOverlayRenderer& operator=(const UIOverlayRenderer&) = delete;

    // Draws again when a view changed (UIView::renderGeneration), or the target,
    // occluder or size did. Answers whether the buffer's content changed.
    bool update(UIView* target, int pixelWidth, int pixelHeight, const UIView* occluder = nullptr);
    // The key window at the main screen's scale; nothing without a key window.
    bool update();
    // Forgets the last drawing: the next update draws.
    void invalidate() { valid_ = false; }

    // False when nothing visible was drawn (compositing can be skipped).
    bool hasContent() const { return hasContent_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Bytes per row.
    int stride() const;
    // width × height premultiplied ARGB32 pixels, rows top first; nullptr until a
    // view has drawn (nothing has been or may be drawn).
    const uint8_t* data() const;
    // Bumped each time the buffer is drawn again.
    uint64_t contentVersion() const { return version_; }
    // The buffer as premultiplied R, G, B, A bytes, rows top first.
    void copyPremultipliedRGBA(std::vector<uint8_t>* out) const;

    // Draws the tree of `target` into `cr`, whose user space is the target's
    // bounds coordinates, leaving out what is behind `occluder`.
    static void renderTree(cairo_t* cr, const UIView* target, const UIView* occluder);

private:
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0, height_ = 0;
    uint64_t generation_ = 0;
    const UIView* target_ = nullptr;
    const UIView* occluder_ = nullptr;
    bool valid_ = false;
    bool hasContent_ = false;
    uint64_t version_ = 0;
};
