#pragma once
// The UIKit views of the GL view's window drawn over the finished GL frame:
// the views are rendered with Cairo (only when they changed) into a texture
// that is drawn as one quad filling the framebuffer, premultiplied, just
// before the frame is presented. GL state the engine relies on is put back.
class EAGLView;

class UIKitOverlay {
public:
    // Steps the views' animations and draws the overlay into the view's framebuffer.
    // Main thread, with the view's context current.
    static void drawOver(EAGLView* view);
    // Whether the last drawOver put anything on the frame.
    static bool lastFrameHadOverlay();
    // Drops the texture and the context it belongs to (when the display goes away).
    static void reset();
};
