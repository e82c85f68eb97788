// The Win32 window system the IM client is driven through. Like platform/win32, this header
// stays free of <windows.h>; only the .cpp includes it. Texts are GBK bytes for the "A" functions.
#pragma once

#include "platform/Ports.h"

#include <chrono>

namespace quorvel::im::win32 {

using platform::WindowHandle;
using platform::WindowSystem;

// FindWindowA, GetWindow and synchronous messages. Each message is sent with
// SendMessageTimeoutA: it still returns only once the window's owner has handled it, but a
// client that hangs cannot hold the delivery pass forever; after `messageBound` the call
// gives up and reports false.
class Win32WindowSystem final : public WindowSystem {
  public:
    static constexpr std::chrono::milliseconds kDefaultMessageBound{30'000};

    explicit Win32WindowSystem(std::chrono::milliseconds messageBound = kDefaultMessageBound);

    WindowHandle FindTopLevel(std::string_view className, std::string_view title) override;
    WindowHandle FirstChild(WindowHandle window) override;
    WindowHandle NextSibling(WindowHandle window) override;
    bool SetText(WindowHandle window, std::string_view text) override;
    bool KeyDown(WindowHandle window, unsigned virtualKey) override;
    bool KeyUp(WindowHandle window, unsigned virtualKey) override;
    bool Close(WindowHandle window) override;

  private:
    std::chrono::milliseconds m_messageBound;
};

} // namespace quorvel::im::win32
