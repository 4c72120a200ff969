/*
 * Puts a filter before Xlib's error handler that drops BadWindow errors from XSendEvent and hands
 * on the rest.
 */
#include "shell/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace orlesk::shell {
namespace {

XErrorHandler previousHandler = nullptr;

int onError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousHandler ? previousHandler(display, error) : 0;
}

}  // namespace

void passWakeupsToGoneWindows() {
  // Installing twice would make onError its own predecessor and let it call itself without end.
  if (previousHandler == nullptr) previousHandler = XSetErrorHandler(onError);
}

}  // namespace orlesk::shell
