/*
 * Resigns whatever view is first responder, through the text-editing interface when the view has
 * one, and turns SDL text input on or off.
 */
#include "ui/UITextInput.h"

#include <SDL2/SDL.h>

#include "ui/UIView.h"

bool UITextInput::resignCurrentFirstResponder() {
    UIView* responder = UIView::firstResponder();
    if (!responder) return true;
    if (auto* text = dynamic_cast<UITextInput*>(responder)) return text->resignFirstResponder();
    return responder->resignFirstResponder();
}

void UITextInput::setKeyboardShown(bool shown) {
    // Headless runs never start SDL video; text input needs it.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (shown) SDL_StartTextInput();
    else SDL_StopTextInput();
}
