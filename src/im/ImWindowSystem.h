// The window system the IM client is driven through on this OS: the stand-in client's window
// service on posix (posix/ImWindowClient), the real windows on Windows (win32/Win32WindowSystem).
// The one place that picks between them, as platform/SystemPorts does for the other ports.
#pragma once

#include "platform/Ports.h"

#include <memory>

namespace quorvel::im {

std::unique_ptr<platform::WindowSystem> MakeImWindowSystem();

} // namespace quorvel::im
