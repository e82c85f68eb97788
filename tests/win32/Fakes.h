// The stored IM client path, the one port the Windows tests do not drive for real.
#pragma once

#include "data/ImClientPathStore.h"

#include <string>
#include <vector>

namespace quorvel::testing {

// The stored IM client path; without the record nothing is stored and reads are empty.
class MemoryPathStore : public data::ImClientPathStore {
  public:
    std::string ReadImClientPath() override { return hasRecord ? path : std::string(); }
    bool WriteImClientPath(std::string_view newPath) override {
        ++writes;
        if (!hasRecord) {
            return false;
        }
        path = std::string(newPath);
        return true;
    }
    std::string path;
    bool hasRecord = true;
    int writes = 0;
};

} // namespace quorvel::testing
