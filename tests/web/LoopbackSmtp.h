// A small SMTP server on 127.0.0.1 for the mail channel's tests: STARTTLS (or TLS from the first
// byte) with a self-signed certificate made by the openssl command, AUTH PLAIN and LOGIN
// checked against one user, and a record of what each session said and the message it sent.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::testing {

class LoopbackSmtp {
  public:
    enum class Tls { StartTls, Implicit, None };
    struct Session {
        std::vector<std::string> commands; // as the client sent them, AUTH answers included
        std::string message;               // the DATA, without the final dot line
        bool tls = false;                  // whether the session was encrypted when AUTH came
    };

    // `directory` receives cert.pem and key.pem; QUORVEL_CA_FILE may point at cert.pem.
    LoopbackSmtp(const std::filesystem::path& directory, Tls tls, std::string user,
                 std::string password);
    ~LoopbackSmtp();
    LoopbackSmtp(const LoopbackSmtp&) = delete;
    LoopbackSmtp& operator=(const LoopbackSmtp&) = delete;

    std::uint16_t port() const { return m_port; }
    std::filesystem::path certificate() const { return m_dir / "cert.pem"; }
    // The sessions so far, once `count` have ended (or after 15 s): a session is recorded when
    // the client has gone, a moment after its send returned.
    std::vector<Session> sessions(std::size_t count = 0) const;

  private:
    void acceptLoop();
    void serve(int fd);

    std::filesystem::path m_dir;
    Tls m_tls;
    std::string m_user;
    std::string m_password;
    SSL_CTX* m_context = nullptr;
    int m_listenFd = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::vector<Session> m_sessions;
    std::thread m_acceptor;
};

} // namespace quorvel::testing
