// QUORVEL_HOST_MAP="host=addr:port,host=addr:port": routes connections for those hosts to other
// addresses while the URL and the Host header stay as they are. Tests and the demo shop only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::web {

struct HostRoute {
    std::string host;
    std::string address;
    std::uint16_t port = 0;
};

// nullopt with `error` filled when the text is malformed.
std::optional<std::vector<HostRoute>> ParseHostMap(std::string_view text, std::string* error);

// The map of QUORVEL_HOST_MAP, read once: its routes, or why its text is malformed.
struct HostMapReading {
    std::vector<HostRoute> routes; // empty when the text is malformed
    std::string error;             // empty when the text is well-formed or absent
};
const HostMapReading& ActiveHostMap();

// The line a main() prints on standard error before it ends with exit code 2 when
// QUORVEL_HOST_MAP is malformed; nullopt when it is well-formed or unset. HttpFetch refuses every
// request under a malformed map: never a silent fallback to the real host.
std::optional<std::string> HostMapComplaint();

// Chromium's --host-resolver-rules value for the same map ("MAP host addr:port, ...").
std::string HostResolverRules(const std::vector<HostRoute>& routes);

} // namespace quorvel::web
