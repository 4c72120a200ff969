// One window message, as the frame loop hands it to the window procedure.
#pragma once

#include <cstdint>

namespace orlesk::shell {

enum class MessageKind : uint8_t {
  KeyDown,    // key = virtual-key code
  MouseMove,  // x, y = client position
  LeftDown,
  LeftUp,
  RightDown,
  RightUp,
  Close,   // the close box: the window is destroyed, the loop ends with 0
  Expose,  // the platform erased the client area with the class background
  Other,   // any other message: taken, costs its frame, does nothing
};

struct Message {
  MessageKind kind = MessageKind::Other;
  uint32_t key = 0;
  int16_t x = 0;
  int16_t y = 0;
};

// Virtual-key codes the commands use.
namespace vk {
inline constexpr uint32_t Tab = 0x09, Escape = 0x1B, Space = 0x20, Up = 0x26, Add = 0x6B,
                          Subtract = 0x6D, F1 = 0x70, F12 = 0x7B;
}

}  // namespace orlesk::shell
