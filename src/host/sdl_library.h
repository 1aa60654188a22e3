// SDL2, opened when the window is first wanted rather than linked: a run
// that never shows a window does not pay for loading SDL and the dozens of
// libraries behind it, and qelrun still runs where SDL is not installed.
#pragma once

#include <SDL.h>

namespace qel {

#define QEL_SDL_FUNCTIONS(X)                                                          \
  X(Init) X(InitSubSystem) X(Quit) X(SetHint) X(GetTicks64) X(free)                   \
  X(CreateWindow) X(DestroyWindow) X(SetWindowTitle) X(SetWindowFullscreen)           \
  X(GetWindowSize) X(GetDesktopDisplayMode) X(ShowCursor) X(StartTextInput)           \
  X(CreateRenderer) X(DestroyRenderer) X(GetRendererOutputSize) X(SetRenderDrawColor) \
  X(RenderClear) X(RenderCopy) X(RenderPresent) X(CreateTexture) X(DestroyTexture)    \
  X(UpdateTexture) X(PollEvent) X(WaitEventTimeout) X(GetClipboardText)               \
  X(OpenAudioDevice) X(PauseAudioDevice) X(CloseAudioDevice)

// The functions of SDL2 that the window and the speaker use: sdl->Init(...)
// calls SDL_Init.
struct SdlLibrary {
#define QEL_SDL_MEMBER(name) decltype(&SDL_##name) name;
  QEL_SDL_FUNCTIONS(QEL_SDL_MEMBER)
#undef QEL_SDL_MEMBER
};

// The library, opened on the first call; nullptr when it cannot be opened
// or lacks one of the functions (the reason is kept for sdl_library_error).
const SdlLibrary* sdl_library();
const char* sdl_library_error();

}  // namespace qel
