#include "GbkUtf8.h"

#include <cerrno>
#include <iconv.h>

namespace quorvel::tools {
namespace {

std::string hexByte(unsigned char c) {
    static const char kHex[] = "0123456789ABCDEF";
    return std::string("\\x") + kHex[c >> 4] + kHex[c & 0x0F];
}

// One iconv descriptor. iconv keeps state between calls, so each thread has its own.
class Converter {
  public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            throw ConversionError(std::string("iconv cannot convert ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of `in`; at a byte that does not convert, `onBad` gets its offset and returns
    // what stands for it (or throws).
    template <typename OnBad> std::string convert(std::string_view in, OnBad onBad) {
        std::string out;
        char* src = const_cast<char*>(in.data()); // iconv's signature; it does not write there
        std::size_t left = in.size();
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        while (left > 0) {
            char buffer[1024];
            char* dst = buffer;
            std::size_t room = sizeof buffer;
            const std::size_t rc = iconv(m_cd, &src, &left, &dst, &room);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
                out += onBad(in.size() - left);
                ++src;
                --left;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

  private:
    iconv_t m_cd;
};

} // namespace

std::string GbkToUtf8Display(std::string_view gbk) {
    thread_local Converter converter("UTF-8", "GBK");
    return converter.convert(
        gbk, [gbk](std::size_t at) { return hexByte(static_cast<unsigned char>(gbk[at])); });
}

std::string Utf8ToGbk(std::string_view utf8) {
    thread_local Converter converter("GBK", "UTF-8");
    return converter.convert(utf8, [](std::size_t at) -> std::string {
        throw ConversionError("text is not valid in the source encoding at byte " +
                              std::to_string(at));
    });
}

} // namespace quorvel::tools
