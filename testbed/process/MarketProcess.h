// Starts the built quorvel-market on loopback with free ports, for integration tests and
// benchmarks; stops it (SIGTERM, then waits) when destroyed.
#pragma once

#include "process/ChildProcess.h"

#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel::testing {

class MarketProcess {
  public:
    MarketProcess(const std::string& binary, const std::filesystem::path& directory,
                  const std::filesystem::path& stateFile = {})
        : m_process(arguments(binary, directory, stateFile), testbed::ChildProcess::Output::Pipe) {
        const std::string line = m_process.readLine().value_or("");
        m_process.closeOutput(); // the ports line is all the tests read of it
        char cert[4000] = {};
        if (std::sscanf(line.c_str(), "http=%d https=%d cert=%3999s", &m_port, &m_tlsPort, cert) !=
            3)
            throw std::runtime_error("quorvel-market printed no ports: " + line);
        m_cert = cert;
    }
    MarketProcess(const MarketProcess&) = delete;
    MarketProcess& operator=(const MarketProcess&) = delete;

    int port() const { return m_port; }
    int tlsPort() const { return m_tlsPort; }
    const std::string& certificate() const { return m_cert; }

    // QUORVEL_HOST_MAP routing the marketplace's real host names here.
    std::string hostMap(const std::string& logistics, const std::string& member,
                        const std::string& login) const {
        const std::string plain = "127.0.0.1:" + std::to_string(m_port);
        return logistics + "=" + plain + "," + member + "=" + plain + "," + login +
               "=127.0.0.1:" + std::to_string(m_tlsPort);
    }

    // The admin interface (UTF-8 texts).
    std::string adminGet(const std::string& path) const {
        httplib::Client client("127.0.0.1", m_port);
        auto res = client.Get(path.c_str());
        if (!res || res->status != 200)
            throw std::runtime_error("admin GET " + path + " failed");
        return res->body;
    }
    std::string adminPost(const std::string& path, const std::string& body) const {
        httplib::Client client("127.0.0.1", m_port);
        auto res = client.Post(path.c_str(), body, "text/plain; charset=UTF-8");
        if (!res || res->status != 200)
            throw std::runtime_error("admin POST " + path +
                                     " failed: " + (res ? res->body : std::string("no answer")));
        return res->body;
    }

    // Logs in on the login host as the browser does and answers the session cookie's value.
    std::string login(const std::string& loginHost, const std::string& user,
                      const std::string& password) const {
        httplib::SSLClient client("127.0.0.1", m_tlsPort);
        client.enable_server_certificate_verification(false);
        httplib::Headers headers = {{"Host", loginHost}};
        auto res = client.Post("/member/login.jhtml", headers,
                               "TPL_username=" + user + "&TPL_password=" + password,
                               "application/x-www-form-urlencoded");
        if (!res || res->status != 302 ||
            res->get_header_value("Location").find("my_taobao") == std::string::npos)
            throw std::runtime_error("login failed");
        const std::string cookie = res->get_header_value("Set-Cookie");
        const std::size_t eq = cookie.find('=');
        const std::size_t end = cookie.find(';');
        return cookie.substr(eq + 1, end - eq - 1);
    }

    static std::vector<std::string> arguments(const std::string& binary,
                                              const std::filesystem::path& directory,
                                              const std::filesystem::path& stateFile) {
        std::vector<std::string> args = {
            binary, "--port", "0", "--tls-port", "0", "--dir", directory.string(), "--print-ports"};
        if (!stateFile.empty()) {
            args.push_back("--state");
            args.push_back(stateFile.string());
        }
        return args;
    }

    testbed::ChildProcess m_process; // SIGTERM and waited for when this goes
    int m_port = 0;
    int m_tlsPort = 0;
    std::string m_cert;
};

} // namespace quorvel::testing
