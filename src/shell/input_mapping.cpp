#include "shell/input_mapping.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace orlesk::shell {
namespace {

struct NamedKey {
  std::string_view name;
  uint32_t code;
};

constexpr std::array<NamedKey, 11> kNamedKeys{{
    {"Space", 0x20},
    {"Tab", 0x09},
    {"Return", 0x0D},
    {"Escape", 0x1B},
    {"Backspace", 0x08},
    {"Left", 0x25},
    {"Up", 0x26},
    {"Right", 0x27},
    {"Down", 0x28},
    {"KP_Add", 0x6B},
    {"KP_Subtract", 0x6D},
}};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

int16_t clientCoordinate(Sint32 v) { return static_cast<int16_t>(v); }

}  // namespace

std::optional<uint32_t> virtualKeyFromSdl(SDL_Keycode key) {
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

std::optional<uint32_t> virtualKeyFromName(std::string_view name) {
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'A' && c <= 'Z') return uint32_t(c);
    if (c >= 'a' && c <= 'z') return uint32_t(c - 'a' + 'A');
    if (c >= '0' && c <= '9') return uint32_t(c);
    return std::nullopt;
  }
  if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    const std::string_view digits = name.substr(2);
    if (digits.size() > 2) return std::nullopt;
    uint32_t code = 0;
    for (char c : digits) {
      const std::optional<int> d = hexDigit(c);
      if (!d) return std::nullopt;
      code = code * 16 + uint32_t(*d);
    }
    return code;
  }
  if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
    const std::string_view number = name.substr(1);
    if (number[0] >= '1' && number[0] <= '9') {
      int n = number[0] - '0';
      if (number.size() == 2) {
        if (number[1] < '0' || number[1] > '9') return std::nullopt;
        n = n * 10 + (number[1] - '0');
      }
      if (n >= 1 && n <= 12) return uint32_t(0x70 + n - 1);
    }
    return std::nullopt;
  }
  for (const NamedKey& key : kNamedKeys)
    if (equalsIgnoringCase(name, key.name)) return key.code;
  return std::nullopt;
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
      const int steps =
          event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (steps != 0) {
        m.kind = MessageKind::Wheel;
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
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) m.kind = MessageKind::Close;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) m.kind = MessageKind::Expose;
      break;
    default:
      break;
  }
  return m;
}

}  // namespace orlesk::shell
