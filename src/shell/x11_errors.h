// The one piece of the display server's own interface the window needs.
#pragma once

namespace orlesk::shell {

// The window library wakes its own event wait with a message sent to the
// window over a second connection; one sent as the window is being
// destroyed at the end finds it gone, and the display library's default
// answer to that error is to end the program with exit code 1. This lets
// that one error pass and leaves every other to the handler before it.
void passWakeupsToGoneWindows();

}  // namespace orlesk::shell
