// quorvel-tables import: a card file into the stock of one item, with the window's duplicate
// check and its counts. Prints no card number or password: line numbers, counts, item names and
// order numbers only.
#pragma once

#include <ostream>
#include <string>

namespace quorvel::tools {

// item is UTF-8 as typed on the command line. Exit code: 0 stored, 1 refused or failed.
int ImportCards(const std::string& dataDirectory, const std::string& item, const std::string& file,
                bool allowDuplicates, std::ostream& out, std::ostream& err);

} // namespace quorvel::tools
