// The maker's channel at every start: a notice shown when the update host has one, and an
// offer to update when the host names another version than the one this build checks for.
#pragma once

#include "platform/Ports.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::app {

// The text of one file of the update host: the body up to its first zero byte, as fetched; the
// empty text when the request brought nothing.
using FetchUpdateFile = std::function<std::string(const std::string& path)>;

struct UpdatePorts {
    platform::Dialogs& dialogs;
    platform::UrlOpener& urlOpener;
    platform::ProcessExit& processExit;
    FetchUpdateFile fetch;
};

// The production fetch: HttpFetch of the update host's file with only the url set. Only a 2xx
// answer brings text; any other status gives the empty text.
FetchUpdateFile HttpUpdateFetch();

// The notice box "软件通知" when tip.txt is not empty (blanks count as text).
void ShowStartupNotice(const UpdatePorts& ports);

// The version a version file names: digits in two to four groups separated by dots, line breaks
// at the end dropped; nullopt for anything else.
std::optional<std::string> PlausibleVersion(std::string_view text);

// Fetches the version, the notes and the address, always all three. Offers the update only when
// a plausible version was fetched (a 2xx answer, see HttpUpdateFetch) and it differs from the
// checked one; OK opens the address and ends the process with exit code 0, Cancel shows the
// warning and returns.
void CheckForUpdate(const UpdatePorts& ports);

} // namespace quorvel::app
