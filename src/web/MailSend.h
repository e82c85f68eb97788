// One e-mail over SMTP through libcurl: smtps:// speaks TLS from the first byte, smtp:// must
// switch to TLS with STARTTLS before the password is sent (a server that cannot is refused).
// A fresh handle per call, run on the caller's thread with libcurl's own time-out.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel::web {

struct MailRequest {
    std::string server; // smtp://host:port or smtps://host:port
    std::string userName;
    std::string password;
    std::string from; // addresses without angle brackets
    std::string to;
    std::string message;             // the whole message, header lines first, CRLF line ends
    std::int32_t timeoutSeconds = 0; // whole exchange; 0 means 30
};

struct MailResult {
    bool sent = false;
    long serverCode = 0;   // the last SMTP reply code libcurl saw; 0 when none
    std::string errorText; // libcurl's words; empty when sent
};

// Blocks until the server took the message, refused it or the time ran out. Thread-safe.
MailResult SendMail(const MailRequest& request);

} // namespace quorvel::web
