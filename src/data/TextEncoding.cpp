#include "data/TextEncoding.h"

#include <cerrno>
#include <iconv.h>

namespace quorvel::data {

namespace {

// One iconv descriptor, closed with its owner.
class Iconv {
  public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    ~Iconv() {
        if (ok()) {
            iconv_close(m_cd);
        }
    }
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as far as the first sequence it cannot; `stoppedAt` gets that offset, or the
    // input's size when everything converted.
    std::string convert(std::string_view in, std::size_t& stoppedAt) {
        std::string out;
        out.resize(in.size() * 2 + 16);
        char* src = const_cast<char*>(in.data()); // iconv's signature; it never writes here
        std::size_t srcLeft = in.size();
        std::size_t done = 0;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        while (srcLeft > 0) {
            char* dst = out.data() + done;
            std::size_t dstLeft = out.size() - done;
            const std::size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            done = out.size() - dstLeft;
            if (rc != static_cast<std::size_t>(-1)) {
                continue;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            break;
        }
        stoppedAt = in.size() - srcLeft;
        out.resize(done);
        return out;
    }

  private:
    iconv_t m_cd;
};

std::optional<std::string> convertWhole(const char* to, const char* from, std::string_view in) {
    Iconv conv(to, from);
    if (!conv.ok()) {
        return std::nullopt;
    }
    std::size_t stoppedAt = 0;
    std::string out = conv.convert(in, stoppedAt);
    if (stoppedAt != in.size()) {
        return std::nullopt;
    }
    return out;
}

} // namespace

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
    if (!IsUtf8(utf8)) {
        return std::nullopt;
    }
    return convertWhole("GBK", "UTF-8", utf8);
}

std::optional<std::string> GbkToUtf8(std::string_view gbk) {
    return convertWhole("UTF-8", "GBK", gbk);
}

std::string GbkToUtf8Escaped(std::string_view gbk) {
    static const char kHex[] = "0123456789ABCDEF";
    Iconv conv("UTF-8", "GBK");
    std::string out;
    while (!gbk.empty()) {
        std::size_t stoppedAt = gbk.size();
        if (conv.ok()) {
            out += conv.convert(gbk, stoppedAt);
        } else {
            stoppedAt = 0;
        }
        if (stoppedAt == gbk.size()) {
            break;
        }
        const auto bad = static_cast<unsigned char>(gbk[stoppedAt]);
        out += "\\x";
        out += kHex[bad >> 4];
        out += kHex[bad & 0x0F];
        gbk.remove_prefix(stoppedAt + 1);
    }
    return out;
}

bool IsUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = c == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + length > bytes.size()) {
            return false;
        }
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < low || second > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < 0x80 || next > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

} // namespace quorvel::data
