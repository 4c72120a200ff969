/*
 * Checks the path from keyboard and mouse input to the program's own messages, using tables of
 * inputs and expected results. Key names, as text, and SDL key codes both map to the same virtual
 * key codes, and an input without a code gives an empty optional. SDL events are then turned into
 * a Message with a kind, a key and a position. No window is needed, since the events are filled in
 * by hand.
 */
#include <gtest/gtest.h>

#include "shell/input_mapping.h"
#include "shell/key_names.h"

namespace orlesk::shell {
namespace {

TEST(ShellInput, KeyNames) {
  struct Case {
    const char* name;
    std::optional<uint32_t> code;
  };
  // Names match as a whole and without regard to case, so "Spacebar" and " Space" are refused. A
  // lone letter gives its upper-case code, so "t" is 0x54, and a digit its character code, so "7"
  // is 0x37. Function keys count from F1 at 0x70, which puts F12 at 0x7B, and take no leading
  // zero. Hexadecimal codes end at 0xFF. Since "0x0" is a valid code 0, an unknown name needs the
  // empty optional to be told apart.
  const Case cases[] = {
      {"Space", 0x20},
      {"Tab", 0x09},
      {"Escape", 0x1B},
      {"Up", 0x26},
      {"KP_Add", 0x6B},
      {"KP_Subtract", 0x6D},
      {"F1", 0x70},
      {"F9", 0x78},
      {"F10", 0x79},
      {"F12", 0x7B},
      {"D", 0x44},
      {"t", 0x54},
      {"x", 0x58},
      {"0x44", 0x44},
      {"0x0", 0x00},
      {"0xff", 0xFF},
      {"0XFF", 0xFF},
      {"space", 0x20},
      {"7", 0x37},
      {"", std::nullopt},
      {"F0", std::nullopt},
      {"F13", std::nullopt},
      {"F01", std::nullopt},
      {"0x", std::nullopt},
      {"0x100", std::nullopt},
      {"0xG1", std::nullopt},
      {"AB", std::nullopt},
      {"Spacebar", std::nullopt},
      {"?", std::nullopt},
      {" Space", std::nullopt},
  };
  // The quotes in the message make an empty name or a leading space visible.
  for (const Case& c : cases) EXPECT_EQ(virtualKeyFromName(c.name), c.code) << '"' << c.name << '"';
}

TEST(ShellInput, SdlKeys) {
  struct Case {
    SDL_Keycode key;
    std::optional<uint32_t> code;
  };
  // SDL's letter codes are lower-case characters, so SDLK_a, 0x61, must become 0x41, while digits
  // keep their value. The keypad minus has a code but the minus of the main keys has none, so the
  // two must not be merged.
  const Case cases[] = {
      {SDLK_SPACE, 0x20},
      {SDLK_TAB, 0x09},
      {SDLK_RETURN, 0x0D},
      {SDLK_ESCAPE, 0x1B},
      {SDLK_BACKSPACE, 0x08},
      {SDLK_LEFT, 0x25},
      {SDLK_UP, 0x26},
      {SDLK_RIGHT, 0x27},
      {SDLK_DOWN, 0x28},
      {SDLK_F1, 0x70},
      {SDLK_F11, 0x7A},
      {SDLK_F12, 0x7B},
      {SDLK_KP_PLUS, 0x6B},
      {SDLK_KP_MINUS, 0x6D},
      {SDLK_a, 0x41},
      {SDLK_z, 0x5A},
      {SDLK_0, 0x30},
      {SDLK_9, 0x39},
      {SDLK_LSHIFT, std::nullopt},
      {SDLK_MINUS, std::nullopt},
      {SDLK_KP_1, std::nullopt},
      {SDLK_F13, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(virtualKeyFromSdl(c.key), c.code) << SDL_GetKeyName(c.key);
}

TEST(ShellInput, EventsBecomeMessages) {
  auto key = [](SDL_Keycode k, Uint8 repeat) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    return e;
  };
  auto motion = [](int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
  };
  // Here which is the button number, and type tells a press from a release.
  auto button = [](Uint32 type, Uint8 which, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    e.button.x = x;
    e.button.y = y;
    return e;
  };
  // Window events share one SDL type, so the inner event code decides between close, expose and
  // the rest.
  auto window = [](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  };
  auto plain = [](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
  };
  // The sign of y gives the direction of the turn, and SDL_MOUSEWHEEL_FLIPPED means that the sign
  // is reversed.
  auto wheel = [](int y, Uint32 direction) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = direction;
    return e;
  };
  // The expected message in full. Fields that a kind does not use are expected to be 0, and a
  // wheel message carries its step count in y.
  struct Case {
    const char* what;
    SDL_Event event;
    MessageKind kind;
    uint32_t key;
    int16_t x, y;
  };
  // An auto-repeated key counts as a normal press. An event that becomes Other loses its details,
  // so the middle button's position 5, 5 is expected as 0, 0. A flipped wheel step of 1 becomes
  // -1, and a wheel event with y of 0 is no wheel message at all.
  const Case cases[] = {
      {"key d", key(SDLK_d, 0), MessageKind::KeyDown, 0x44, 0, 0},
      {"repeated F3", key(SDLK_F3, 1), MessageKind::KeyDown, 0x72, 0, 0},
      {"unmapped key", key(SDLK_LSHIFT, 0), MessageKind::Other, 0, 0, 0},
      {"key up", plain(SDL_KEYUP), MessageKind::Other, 0, 0, 0},
      {"move", motion(300, 158), MessageKind::MouseMove, 0, 300, 158},
      {"left down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 250, 20), MessageKind::LeftDown, 0,
       250, 20},
      {"left up", button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 2), MessageKind::LeftUp, 0, 1, 2},
      {"right down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 7, 8), MessageKind::RightDown, 0,
       7, 8},
      {"right up", button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 9, 10), MessageKind::RightUp, 0, 9,
       10},
      {"middle down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 5), MessageKind::Other, 0,
       0, 0},
      {"quit", plain(SDL_QUIT), MessageKind::Close, 0, 0, 0},
      {"close box", window(SDL_WINDOWEVENT_CLOSE), MessageKind::Close, 0, 0, 0},
      {"exposed", window(SDL_WINDOWEVENT_EXPOSED), MessageKind::Expose, 0, 0, 0},
      {"moved", window(SDL_WINDOWEVENT_MOVED), MessageKind::Other, 0, 0, 0},
      {"text", plain(SDL_TEXTINPUT), MessageKind::Other, 0, 0, 0},
      {"Home", key(SDLK_HOME, 0), MessageKind::KeyDown, 0x24, 0, 0},
      {"Print Screen", key(SDLK_PRINTSCREEN, 0), MessageKind::KeyDown, 0x2C, 0, 0},
      {"wheel away", wheel(2, SDL_MOUSEWHEEL_NORMAL), MessageKind::Wheel, 0, 0, 2},
      {"flipped wheel", wheel(1, SDL_MOUSEWHEEL_FLIPPED), MessageKind::Wheel, 0, 0, -1},
      {"sideways wheel", wheel(0, SDL_MOUSEWHEEL_NORMAL), MessageKind::Other, 0, 0, 0},
      {"dropped file", plain(SDL_DROPFILE), MessageKind::DropFile, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Message m = messageFromSdlEvent(c.event);
    EXPECT_EQ(m.kind, c.kind) << c.what;
    EXPECT_EQ(m.key, c.key) << c.what;
    EXPECT_EQ(m.x, c.x) << c.what;
    EXPECT_EQ(m.y, c.y) << c.what;
  }
}

}  // namespace
}  // namespace orlesk::shell
