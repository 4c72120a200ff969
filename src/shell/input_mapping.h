// Platform keys and events to the virtual-key codes and window messages the
// window procedure understands.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/message.h"

namespace orlesk::shell {

// The keys the commands and the usual editing keys use; anything else has
// no code.
std::optional<uint32_t> virtualKeyFromSdl(SDL_Keycode key);

// A key as the headless script names it: Space, Tab, Return, Escape,
// Backspace, Up, Down, Left, Right, F1 ... F12, KP_Add, KP_Subtract (any
// letter case), a single letter or digit, or a code 0x00 ... 0xFF.
std::optional<uint32_t> virtualKeyFromName(std::string_view name);

// One platform event as one window message. Key downs (repeats included)
// with no code, and every event without a meaning here, become Other.
Message messageFromSdlEvent(const SDL_Event& event);

}  // namespace orlesk::shell
