// Keys by name, as the headless script writes them; no window library is
// needed to read a script.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orlesk::shell {

// Space, Tab, Return, Escape, Backspace, Up, Down, Left, Right, F1 ... F12,
// KP_Add, KP_Subtract (any letter case), a single letter or digit, or a code
// 0x00 ... 0xFF, as its virtual-key code.
std::optional<uint32_t> virtualKeyFromName(std::string_view name);

}  // namespace orlesk::shell
