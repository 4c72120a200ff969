// Platform keys and events to the virtual-key codes and window messages the
// window procedure understands.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "shell/message.h"

namespace orlesk::shell {

// The keys the commands and the usual editing keys use; anything else has
// no code.
std::optional<uint32_t> virtualKeyFromSdl(SDL_Keycode key);

// One platform event as one window message. Key downs (repeats included)
// with no code, and every event without a meaning here, become Other.
Message messageFromSdlEvent(const SDL_Event& event);

}  // namespace orlesk::shell
