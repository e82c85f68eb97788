// quorvel-tables channel add/list/remove and alert-test: the seller's alert channels from the
// command line, for setting up several shops alike. The same channels, settings and sender as
// the 提醒设置 dialog. Secrets are never printed whole.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quorvel::tools {

// args: what follows "channel" (add DIR KIND ADDRESS [SECRET] | list DIR | remove DIR N).
// Exit code: 0 done, 1 refused or failed, 2 usage.
int ChannelCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// One test alert through every channel (the 提醒网址 first); 1 when any failed or none is set.
int AlertTest(const std::string& dataDirectory, std::ostream& out, std::ostream& err);
// The usage lines of both, with the address form of each kind.
std::string ChannelUsage();

} // namespace quorvel::tools
