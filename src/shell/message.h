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
  // Only the real window makes these two; no script can.
  Wheel,     // y = wheel steps, away from the user positive
  DropFile,  // a file dropped on the window; the platform holds its path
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
                          Subtract = 0x6D, F1 = 0x70, F2 = 0x71, F3 = 0x72, F4 = 0x73, F5 = 0x74,
                          F6 = 0x75, F7 = 0x76, F8 = 0x77, F9 = 0x78, F11 = 0x7A, F12 = 0x7B;
// Keys only the window acts on: the command table above leaves them unused.
inline constexpr uint32_t Backspace = 0x08, Home = 0x24, PrintScreen = 0x2C, H = 0x48, O = 0x4F,
                          P = 0x50;
}  // namespace vk

}  // namespace orlesk::shell
