// Making sure at start-up that the IM client's program location is known: from the stored
// setting, else from the client's registration of its "aliim" scheme. When neither knows it the
// caller tells the seller and ends the program: a library shows no box and ends no process.
//
// Standard library and platform ports only: the Windows build compiles this unit as it is.
#pragma once

#include "data/ImClientPathStore.h"
#include "platform/Ports.h"

#include <string>
#include <string_view>

namespace quorvel::im {

// The program path in a registered command value: inside the quotes when the value starts
// with one (to its end when the quote is never closed), else the text before the first space
// (a space byte inside a double-byte character does not count), the whole text without one.
std::string ProgramPathOfCommand(std::string_view commandValue);

struct ImClientPorts {
    platform::Registry& registry;
    platform::FileProbe& fileProbe;
};

enum class ImClientLocation { AlreadyKnown, Stored, NotInstalled };

// AlreadyKnown: the stored path exists (a folder too); nothing else is read or written.
// Stored: the path from the registration was written (whatever the write's result).
// NotInstalled: the key cannot be opened or has no default value; nothing is written. The
// caller then shows the error box and the download page and ends the process with code 0.
ImClientLocation LocateImClient(data::ImClientPathStore& store, const ImClientPorts& ports);

} // namespace quorvel::im
