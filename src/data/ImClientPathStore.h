// Where the IM client's program path is kept: the settings store implements it over 配置; the IM
// client's locator and chat sender read and write through it (fakes in tests).
#pragma once

#include <string>
#include <string_view>

namespace quorvel::data {

class ImClientPathStore {
  public:
    virtual ~ImClientPathStore() = default;
    // The stored path; empty when it cannot be read.
    virtual std::string ReadImClientPath() = 0;
    // True when the stored record was found and written.
    virtual bool WriteImClientPath(std::string_view path) = 0;
};

} // namespace quorvel::data
