// The Linux adapter set: the registry stand-in file, stat and posix_spawn.
#include "platform/SystemPorts.h"

#include "platform/posix/PosixFileProbe.h"
#include "platform/posix/PosixProcessLauncher.h"
#include "platform/posix/RegistryFile.h"

namespace quorvel::platform {

SystemPorts MakeSystemPorts() {
    SystemPorts ports;
    ports.registry = std::make_unique<posix::RegistryFile>(posix::DefaultRegistryFile());
    ports.fileProbe = std::make_unique<posix::PosixFileProbe>();
    ports.launcher = std::make_unique<posix::PosixProcessLauncher>();
    return ports;
}

} // namespace quorvel::platform
