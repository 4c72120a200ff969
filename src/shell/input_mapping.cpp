/*
 * Turns SDL events into the program's own messages, with SDL key codes replaced by virtual-key
 * codes. messageFromSdlEvent starts from a default Message and fills it in only for events it
 * knows, asking virtualKeyFromSdl about key downs; neither function keeps any state.
 */
#include "shell/input_mapping.h"

#include <algorithm>

namespace orlesk::shell {
namespace {

// Keeps the low 16 bits as a signed number, so 40000 would become -25536.
int16_t clientCoordinate(Sint32 v) { return static_cast<int16_t>(v); }

}  // namespace

std::optional<uint32_t> virtualKeyFromSdl(SDL_Keycode key) {
  // SDL numbers letters by their lower-case ASCII codes, so SDLK_d gives 0x41 + 3 = 0x44. F1 to
  // F12 are consecutive in SDL too, which makes F12 0x7B.
  if (key >= SDLK_a && key <= SDLK_z) return uint32_t(0x41 + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return uint32_t(0x30 + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return uint32_t(0x70 + (key - SDLK_F1));
  switch (key) {
    case SDLK_SPACE:
      return 0x20u;
    case SDLK_TAB:
      return 0x09u;
    case SDLK_RETURN:
      return 0x0Du;
    case SDLK_ESCAPE:
      return 0x1Bu;
    case SDLK_BACKSPACE:
      return 0x08u;
    case SDLK_LEFT:
      return 0x25u;
    case SDLK_UP:
      return 0x26u;
    case SDLK_RIGHT:
      return 0x27u;
    case SDLK_DOWN:
      return 0x28u;
    case SDLK_KP_PLUS:
      return 0x6Bu;
    case SDLK_KP_MINUS:
      return 0x6Du;
    case SDLK_HOME:
      return 0x24u;
    case SDLK_PRINTSCREEN:
      return 0x2Cu;
    default:
      return std::nullopt;
  }
}

Message messageFromSdlEvent(const SDL_Event& event) {
  Message m;
  switch (event.type) {
    case SDL_KEYDOWN:
      if (const std::optional<uint32_t> code = virtualKeyFromSdl(event.key.keysym.sym)) {
        m.kind = MessageKind::KeyDown;
        m.key = *code;
      }
      break;
    case SDL_MOUSEMOTION:
      m.kind = MessageKind::MouseMove;
      m.x = clientCoordinate(event.motion.x);
      m.y = clientCoordinate(event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      // For any other button the break leaves the whole switch, before a position is stored.
      if (event.button.button == SDL_BUTTON_LEFT)
        m.kind = down ? MessageKind::LeftDown : MessageKind::LeftUp;
      else if (event.button.button == SDL_BUTTON_RIGHT)
        m.kind = down ? MessageKind::RightDown : MessageKind::RightUp;
      else
        break;
      m.x = clientCoordinate(event.button.x);
      m.y = clientCoordinate(event.button.y);
      break;
    }
    case SDL_MOUSEWHEEL: {
      // A flipped wheel reports the opposite sign, so y = 3 becomes -3. A purely sideways turn has
      // y = 0 and leaves the message at its default.
      const int steps =
          event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (steps != 0) {
        m.kind = MessageKind::Wheel;
        // Here y carries wheel steps, not a position; the clamp also keeps them within 16 bits.
        m.y = int16_t(std::clamp(steps, -100, 100));
      }
      break;
    }
    case SDL_DROPFILE:
      m.kind = MessageKind::DropFile;
      break;
    case SDL_QUIT:
      m.kind = MessageKind::Close;
      break;
    case SDL_WINDOWEVENT:
      // SDL also sends SDL_QUIT when the last window closes, so closing it can yield two Close
      // messages.
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) m.kind = MessageKind::Close;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) m.kind = MessageKind::Expose;
      break;
    default:
      break;
  }
  return m;
}

}  // namespace orlesk::shell
