#include "web/LoopbackSmtp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace quorvel::testing {

namespace {

std::string base64Decode(const std::string& in) {
    std::string out(in.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(in.data()),
                                  static_cast<int>(in.size()));
    if (n < 0)
        return {};
    std::size_t size = static_cast<std::size_t>(n);
    // EVP_DecodeBlock counts the padding as zero bytes.
    for (std::size_t i = in.size(); i > 0 && in[i - 1] == '='; --i)
        --size;
    out.resize(size);
    return out;
}

std::string base64Encode(const std::string& in) {
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(in.data()),
                                  static_cast<int>(in.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// A line-wise connection, plain or under TLS.
class Line {
  public:
    Line(int fd, const std::atomic<bool>& stopping) : m_fd(fd), m_stopping(stopping) {}
    ~Line() {
        if (m_ssl != nullptr) {
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
    }
    bool startTls(SSL_CTX* context) {
        m_ssl = SSL_new(context);
        SSL_set_fd(m_ssl, m_fd);
        return SSL_accept(m_ssl) == 1;
    }
    bool tls() const { return m_ssl != nullptr; }
    void send(const std::string& text) {
        const std::string line = text + "\r\n";
        if (m_ssl != nullptr)
            SSL_write(m_ssl, line.data(), static_cast<int>(line.size()));
        else
            static_cast<void>(::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL));
    }
    // One line without CRLF; false at the end or after 10 s of silence.
    bool read(std::string& line) {
        line.clear();
        for (;;) {
            const std::size_t end = m_buffer.find("\r\n");
            if (end != std::string::npos) {
                line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 2);
                return true;
            }
            if (m_ssl == nullptr || SSL_pending(m_ssl) == 0) {
                pollfd p{m_fd, POLLIN, 0};
                int waited = 0;
                while (::poll(&p, 1, 100) == 0) {
                    if (m_stopping || (waited += 100) > 10000)
                        return false;
                }
            }
            char chunk[4096];
            const long n = m_ssl != nullptr ? SSL_read(m_ssl, chunk, sizeof chunk)
                                            : ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

  private:
    int m_fd;
    const std::atomic<bool>& m_stopping;
    SSL* m_ssl = nullptr;
    std::string m_buffer;
};

} // namespace

LoopbackSmtp::LoopbackSmtp(const std::filesystem::path& directory, Tls tls, std::string user,
                           std::string password)
    : m_dir(directory), m_tls(tls), m_user(std::move(user)), m_password(std::move(password)) {
    std::filesystem::create_directories(m_dir);
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
        "-addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
        (m_dir / "key.pem").string() + "' -out '" + (m_dir / "cert.pem").string() +
        "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("openssl could not make a certificate");
    m_context = SSL_CTX_new(TLS_server_method());
    if (m_context == nullptr ||
        SSL_CTX_use_certificate_file(m_context, (m_dir / "cert.pem").c_str(), SSL_FILETYPE_PEM) !=
            1 ||
        SSL_CTX_use_PrivateKey_file(m_context, (m_dir / "key.pem").c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("the SMTP server's TLS could not be set up");
    m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 8) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the SMTP server could not listen");
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackSmtp::~LoopbackSmtp() {
    m_stopping = true;
    ::shutdown(m_listenFd, SHUT_RDWR);
    m_acceptor.join();
    ::close(m_listenFd);
    SSL_CTX_free(m_context);
}

std::vector<LoopbackSmtp::Session> LoopbackSmtp::sessions(std::size_t count) const {
    for (int waited = 0; waited < 15000; waited += 10) {
        {
            std::lock_guard lock(m_mutex);
            if (m_sessions.size() >= count)
                return m_sessions;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(m_mutex);
    return m_sessions;
}

void LoopbackSmtp::acceptLoop() {
    while (!m_stopping) {
        pollfd p{m_listenFd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        serve(fd); // one session at a time is all the tests need
        ::close(fd);
    }
}

void LoopbackSmtp::serve(int fd) {
    Line line(fd, m_stopping);
    Session session;
    auto done = [&] {
        std::lock_guard lock(m_mutex);
        m_sessions.push_back(session);
    };
    if (m_tls == Tls::Implicit && !line.startTls(m_context))
        return done();
    line.send("220 localhost ESMTP loopback");
    std::string command;
    bool authenticated = m_user.empty();
    while (line.read(command)) {
        session.commands.push_back(command);
        const std::string verb = command.substr(0, command.find(' '));
        if (verb == "EHLO" || verb == "HELO") {
            line.send("250-localhost");
            if (m_tls == Tls::StartTls && !line.tls())
                line.send("250-STARTTLS");
            line.send("250 AUTH PLAIN LOGIN");
        } else if (verb == "STARTTLS" && m_tls == Tls::StartTls && !line.tls()) {
            line.send("220 go ahead");
            if (!line.startTls(m_context))
                return done();
        } else if (verb == "AUTH") {
            session.tls = line.tls();
            std::string user;
            std::string password;
            if (command.rfind("AUTH PLAIN", 0) == 0) {
                std::string payload = command.size() > 11 ? command.substr(11) : std::string();
                if (payload.empty()) {
                    line.send("334 ");
                    line.read(payload);
                    session.commands.push_back(payload);
                }
                const std::string plain = base64Decode(payload);
                const std::size_t first = plain.find('\0');
                const std::size_t second = plain.find('\0', first + 1);
                user = plain.substr(first + 1, second - first - 1);
                password = plain.substr(second + 1);
            } else {
                std::string answer;
                line.send("334 " + base64Encode("Username:"));
                line.read(answer);
                user = base64Decode(answer);
                line.send("334 " + base64Encode("Password:"));
                line.read(answer);
                password = base64Decode(answer);
            }
            authenticated = user == m_user && password == m_password;
            line.send(authenticated ? "235 2.7.0 accepted" : "535 5.7.8 bad credentials");
        } else if (verb == "MAIL" || verb == "RCPT") {
            line.send(authenticated ? "250 ok" : "530 5.7.0 authentication required");
        } else if (verb == "DATA") {
            line.send("354 end with a dot");
            std::string data;
            while (line.read(data) && data != ".")
                session.message += (data.rfind("..", 0) == 0 ? data.substr(1) : data) + "\r\n";
            line.send("250 queued");
        } else if (verb == "QUIT") {
            line.send("221 bye");
            break;
        } else {
            line.send("502 not here");
        }
    }
    done();
}

} // namespace quorvel::testing
