/*
 * Translates a key name from a script into its virtual-key code by trying one form after another:
 * a single character, a hexadecimal code, a function key, then the table of named keys. The order
 * matters, since a lone F has to be taken as a letter before the function-key branch looks for a
 * digit behind it.
 */
#include "shell/key_names.h"

#include <array>
#include <cctype>

namespace orlesk::shell {
namespace {

struct NamedKey {
  std::string_view name;
  uint32_t code;
};

// Letters, digits and function keys are computed in virtualKeyFromName and need no entry.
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
  // The casts matter because std::tolower is undefined for negative char values other than EOF.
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

}  // namespace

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
    // At most two digits keep the code within 0xFF: "0x1B" gives 1 * 16 + 11 = 27.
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
    // A leading zero is refused, so neither "F0" nor "F01" is a key.
    if (number[0] >= '1' && number[0] <= '9') {
      int n = number[0] - '0';
      if (number.size() == 2) {
        if (number[1] < '0' || number[1] > '9') return std::nullopt;
        n = n * 10 + (number[1] - '0');
      }
      // "F10" gives n = 10 and 0x70 + 9 = 0x79; "F13" falls through to no code.
      if (n >= 1 && n <= 12) return uint32_t(0x70 + n - 1);
    }
    return std::nullopt;
  }
  for (const NamedKey& key : kNamedKeys)
    if (equalsIgnoringCase(name, key.name)) return key.code;
  return std::nullopt;
}

}  // namespace orlesk::shell
