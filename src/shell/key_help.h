// The keys and mouse commands of the window, as `orlesk --help` lists them
// after the options.
#pragma once

namespace orlesk::shell {

extern const char* const kKeyHelp;

}  // namespace orlesk::shell
