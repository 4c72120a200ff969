// The tables the headless `dump` line writes, by name: the script parser
// knows a name by finding it here, and the runner writes what the row gives.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "scene/store.h"

namespace orlesk::shell {

struct DumpTable {
  std::string_view name;
  // The table's raw bytes in the store's own layout, for the current counts.
  std::span<const uint8_t> (*bytes)(const Scene& scene);
};

// Null for a name that is no table.
const DumpTable* findDumpTable(std::string_view name);

}  // namespace orlesk::shell
