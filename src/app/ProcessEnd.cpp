#include "app/ProcessEnd.h"

#include "app/DeliveryPanel.h"

#include <cstdio>
#include <cstdlib>

namespace quorvel::app {

int EndOfEventLoop(int exitCode, const DeliveryPanel& panel, bool alertsPending) {
    if (panel.passRunning() || alertsPending) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}

} // namespace quorvel::app
