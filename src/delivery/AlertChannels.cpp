#include "delivery/AlertChannels.h"

#include "data/TextEncoding.h"
#include "text/Gbk.h"
#include "text/Texts.h"
#include "web/HttpFetch.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <map>

namespace quorvel::delivery {

namespace t = quorvel::text;

namespace {

constexpr std::string_view kJsonContentType = "Content-Type: application/json\r\n";
// Robots answer a few hundred bytes; anything bigger is not a robot's answer.
constexpr std::size_t kAnswerLimit = std::size_t{64} * 1024;
constexpr std::string_view kTitleMark = "{标题}";
constexpr std::string_view kContentMark = "{内容}";
constexpr std::string_view kDefaultShape = R"({"title":"{标题}","content":"{内容}"})";
constexpr std::string_view kKeyPrefix = "alert.channel.";

std::string gbk(const t::FixedText& text) {
    return std::string(text.gbk);
}

// --- a little JSON reading: the robots' answers are flat objects -----------------------------

void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The value of "key" in a JSON text: a string's text (escapes undone), or the bare token of a
// number, true, false or null. nullopt when the key is absent.
std::optional<std::string> jsonField(std::string_view json, std::string_view key) {
    const std::string quoted = "\"" + std::string(key) + "\"";
    for (std::size_t at = json.find(quoted); at != std::string_view::npos;
         at = json.find(quoted, at + 1)) {
        std::size_t i = at + quoted.size();
        while (i < json.size() &&
               (json[i] == ' ' || json[i] == '\t' || json[i] == '\r' || json[i] == '\n')) {
            ++i;
        }
        if (i >= json.size() || json[i] != ':') {
            continue; // the text of a value, not a key
        }
        ++i;
        while (i < json.size() &&
               (json[i] == ' ' || json[i] == '\t' || json[i] == '\r' || json[i] == '\n')) {
            ++i;
        }
        if (i < json.size() && json[i] == '"') {
            std::string value;
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                if (json[i] != '\\' || i + 1 >= json.size()) {
                    value += json[i];
                    continue;
                }
                const char e = json[++i];
                if (e == 'u' && i + 4 < json.size()) {
                    appendUtf8(value, static_cast<unsigned>(std::stoul(
                                          std::string(json.substr(i + 1, 4)), nullptr, 16)));
                    i += 4;
                } else {
                    value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
            }
            return value;
        }
        const std::size_t end = json.find_first_of(",} \t\r\n]", i);
        return std::string(json.substr(i, end == std::string_view::npos ? end : end - i));
    }
    return std::nullopt;
}

// A channel's own words (UTF-8) as the panel shows them (GBK), shortened.
std::string ownWords(std::string_view utf8) {
    std::string cut(utf8.substr(0, 200));
    if (auto converted = data::Utf8ToGbk(cut)) {
        return *converted;
    }
    std::string ascii;
    for (const char c : cut) {
        if (static_cast<unsigned char>(c) < 0x80) {
            ascii += c;
        }
    }
    return ascii;
}

struct KnownCode {
    ChannelKind kind;
    long code;
    const t::FixedText* meaning;
};

constexpr std::array kKnownCodes{
    KnownCode{ChannelKind::DingTalk, 310000, &t::kRefusedSignOrKeyword},
    KnownCode{ChannelKind::DingTalk, 300001, &t::kRefusedBadToken},
    KnownCode{ChannelKind::DingTalk, 300005, &t::kRefusedBadToken},
    KnownCode{ChannelKind::DingTalk, 130101, &t::kRefusedTooFast},
    KnownCode{ChannelKind::WeCom, 93000, &t::kRefusedBadToken},
    KnownCode{ChannelKind::WeCom, 45009, &t::kRefusedTooFast},
    KnownCode{ChannelKind::Feishu, 19021, &t::kRefusedBadSign},
    KnownCode{ChannelKind::Feishu, 19022, &t::kRefusedIp},
    KnownCode{ChannelKind::Feishu, 19024, &t::kRefusedKeyword},
    KnownCode{ChannelKind::Feishu, 11232, &t::kRefusedTooFast},
    KnownCode{ChannelKind::Telegram, 401, &t::kRefusedBadToken},
    KnownCode{ChannelKind::Telegram, 429, &t::kRefusedTooFast},
};

// "对方拒收：errcode 310000（meaning or the channel's own words）".
std::string refusal(ChannelKind kind, std::string_view field, std::string_view code,
                    std::string_view ownReason) {
    std::string note = gbk(t::kWebhookRefused) + std::string(field) + " " + std::string(code);
    std::string why = ownWords(ownReason);
    const long number = t::TextToInt(code);
    for (const KnownCode& known : kKnownCodes) {
        if (known.kind == kind && known.code == number) {
            why = gbk(*known.meaning);
        }
    }
    if (!why.empty()) {
        note += "\xA3\xA8" + why + "\xA3\xA9"; // （ ）
    }
    return note;
}

// What every HTTP channel shares: no answer, a redirect, a server error. True when `verdict`
// is settled by it.
bool judgeTransport(const web::HttpFetchResult& result, ChannelVerdict& verdict) {
    if (result.error == web::FetchError::TooLarge) {
        verdict.note = gbk(t::kChannelTooLarge);
        return true;
    }
    if (!result.Answered()) {
        verdict.note = gbk(t::kWebhookNoAnswer);
        verdict.worthRetry = true;
        return true;
    }
    if (result.status >= 300 && result.status < 400) {
        const std::string location = std::string(
            t::TrimBlanks(web::TextBetween(result.responseHeaders, "\nLocation:", "\r")));
        verdict.note = gbk(t::kChannelRedirected) + web::UrlHost(location, true);
        return true;
    }
    if (result.status >= 500) {
        verdict.note = gbk(t::kWebhookBadStatus) + t::IntToText(result.status);
        verdict.worthRetry = true;
        return true;
    }
    return false;
}

// The robot's success field: `field` must be present and equal `success`.
ChannelVerdict judgeField(ChannelKind kind, const web::HttpFetchResult& result,
                          std::initializer_list<std::string_view> fields, std::string_view success,
                          std::initializer_list<std::string_view> reasons) {
    ChannelVerdict verdict;
    if (judgeTransport(result, verdict)) {
        return verdict;
    }
    std::string reason;
    for (const std::string_view r : reasons) {
        if (auto said = jsonField(result.body, r); said && reason.empty()) {
            reason = *said;
        }
    }
    for (const std::string_view field : fields) {
        const auto value = jsonField(result.body, field);
        if (!value) {
            continue;
        }
        if (*value == success && result.Succeeded()) {
            verdict.delivered = true;
            return verdict;
        }
        verdict.note = refusal(kind, field, *value, reason);
        return verdict;
    }
    if (!result.Succeeded()) {
        verdict.note = gbk(t::kWebhookBadStatus) + t::IntToText(result.status);
        if (!reason.empty()) {
            verdict.note += "\xA3\xA8" + ownWords(reason) + "\xA3\xA9";
        }
        return verdict;
    }
    verdict.note = gbk(t::kChannelNoSuccessField);
    return verdict;
}

ChannelVerdict judgeErrcode(const web::HttpFetchResult& result, ChannelKind kind) {
    return judgeField(kind, result, {"errcode"}, "0", {"errmsg"});
}
ChannelVerdict judgeDingTalk(const web::HttpFetchResult& result) {
    return judgeErrcode(result, ChannelKind::DingTalk);
}
ChannelVerdict judgeWeCom(const web::HttpFetchResult& result) {
    return judgeErrcode(result, ChannelKind::WeCom);
}
ChannelVerdict judgeFeishu(const web::HttpFetchResult& result) {
    return judgeField(ChannelKind::Feishu, result, {"code", "StatusCode"}, "0",
                      {"msg", "StatusMessage"});
}
ChannelVerdict judgeTelegram(const web::HttpFetchResult& result) {
    ChannelVerdict verdict =
        judgeField(ChannelKind::Telegram, result, {"ok"}, "true", {"description"});
    if (!verdict.delivered) {
        // Telegram's number is in error_code beside ok:false: show that one.
        if (auto code = jsonField(result.body, "error_code")) {
            verdict.note = refusal(ChannelKind::Telegram, "error_code", *code,
                                   jsonField(result.body, "description").value_or(""));
        }
    }
    return verdict;
}
ChannelVerdict judgeBark(const web::HttpFetchResult& result) {
    return judgeField(ChannelKind::Bark, result, {"code"}, "200", {"message"});
}
ChannelVerdict judgeWebhook(const web::HttpFetchResult& result) {
    ChannelVerdict verdict;
    if (judgeTransport(result, verdict)) {
        return verdict;
    }
    if (!result.Succeeded()) {
        verdict.note = gbk(t::kWebhookBadStatus) + t::IntToText(result.status);
        return verdict;
    }
    verdict.delivered = true; // the seller's own endpoint has no success field of ours to read
    return verdict;
}

// --- forming the requests ----------------------------------------------------------------------

// Content cut to `limit` bytes on a UTF-8 character boundary, with an ellipsis.
std::string fit(std::string_view content, std::size_t limit) {
    if (limit == 0 || content.size() <= limit) {
        return std::string(content);
    }
    constexpr std::string_view kEllipsis = "\xE2\x80\xA6"; // …
    std::size_t cut = limit - kEllipsis.size();
    while (cut > 0 && (static_cast<unsigned char>(content[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(content.substr(0, cut)) + std::string(kEllipsis);
}

web::HttpFetchRequest jsonPost(std::string url, std::string body) {
    web::HttpFetchRequest request;
    request.url = std::move(url);
    request.method = "POST";
    request.postData = std::move(body);
    request.extraHeaders = std::string(kJsonContentType);
    return request;
}

std::string_view queryValue(std::string_view url, std::string_view name) {
    const std::size_t q = url.find('?');
    if (q == std::string_view::npos) {
        return {};
    }
    std::string_view rest = url.substr(q + 1);
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
            pair[name.size()] == '=') {
            return pair.substr(name.size() + 1);
        }
        if (amp == std::string_view::npos) {
            break;
        }
        rest = rest.substr(amp + 1);
    }
    return {};
}

// Empty when the address may be used for `kind`, else the note.
std::string addressProblem(const AlertChannel& channel) {
    if (channel.kind == ChannelKind::Smtp) {
        return {};
    }
    if (!IsWebAddress(channel.address)) {
        return gbk(t::kWebhookBadUrl);
    }
    if (channel.plain) {
        return {};
    }
    if (const auto seen = KindFromAddress(channel.address); seen && *seen != channel.kind) {
        return gbk(t::kChannelWrongKindHead) + ChannelLabel(*seen) + gbk(t::kChannelWrongKindTail);
    }
    return {};
}

std::string withQuery(std::string url, std::string_view pairs) {
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += pairs;
    return url;
}

ChannelRequest formDingTalk(const AlertChannel& c, const ChannelMessage& m, std::int64_t nowMs) {
    ChannelRequest r;
    std::string url = c.address;
    if (!c.plain && !c.secret.empty()) {
        const std::string stamp = std::to_string(nowMs);
        const std::string sign = HmacSha256Base64(c.secret, stamp + "\n" + c.secret);
        url = withQuery(std::move(url), "timestamp=" + stamp + "&sign=" + PercentEncode(sign));
    }
    r.http = jsonPost(std::move(url), WebhookBody(m.content));
    return r;
}

ChannelRequest formWeCom(const AlertChannel& c, const ChannelMessage& m, std::int64_t) {
    ChannelRequest r;
    r.http = jsonPost(c.address, WebhookBody(m.content));
    return r;
}

ChannelRequest formFeishu(const AlertChannel& c, const ChannelMessage& m, std::int64_t nowMs) {
    ChannelRequest r;
    std::string body = "{";
    if (!c.secret.empty()) {
        const std::string stamp = std::to_string(nowMs / 1000);
        body += R"("timestamp":")" + stamp + R"(","sign":")" +
                HmacSha256Base64(stamp + "\n" + c.secret, "") + "\",";
    }
    body += R"("msg_type":"text","content":{"text":")" + JsonEscape(m.content) + "\"}}";
    r.http = jsonPost(c.address, std::move(body));
    return r;
}

ChannelRequest formTelegram(const AlertChannel& c, const ChannelMessage& m, std::int64_t) {
    ChannelRequest r;
    const std::string_view chat = queryValue(c.address, "chat_id");
    if (chat.empty()) {
        r.refusal = gbk(t::kChannelNeedsChatId);
        return r;
    }
    const std::string url = c.address.substr(0, c.address.find('?'));
    r.http = jsonPost(url, R"({"chat_id":")" + JsonEscape(chat) + R"(","text":")" +
                               JsonEscape(m.content) + "\"}");
    return r;
}

ChannelRequest formBark(const AlertChannel& c, const ChannelMessage& m, std::int64_t) {
    ChannelRequest r;
    std::string url = c.address.substr(0, c.address.find('?'));
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    web::HttpFetchRequest request;
    request.url = url + "/" + PercentEncode(m.title) + "/" + PercentEncode(m.content);
    r.http = std::move(request);
    return r;
}

ChannelRequest formWebhook(const AlertChannel& c, const ChannelMessage& m, std::int64_t) {
    ChannelRequest r;
    std::string body = c.shape.empty() ? std::string(kDefaultShape) : c.shape;
    auto replace = [&body](std::string_view mark, const std::string& with) {
        for (std::size_t at = body.find(mark); at != std::string::npos;
             at = body.find(mark, at + with.size())) {
            body.replace(at, mark.size(), with);
        }
    };
    replace(kTitleMark, JsonEscape(m.title));
    replace(kContentMark, JsonEscape(m.content));
    r.http = jsonPost(c.address, std::move(body));
    return r;
}

std::string base64(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

// smtp[s]://USER@HOST:PORT/RECIPIENT: the user may itself be a mail address, so the host
// starts after the last '@' before the path.
ChannelRequest formSmtp(const AlertChannel& c, const ChannelMessage& m, std::int64_t nowMs) {
    ChannelRequest r;
    const std::string lower = t::ToLowerAscii(c.address);
    const std::size_t schemeEnd = lower.rfind("smtps://", 0) == 0  ? 8
                                  : lower.rfind("smtp://", 0) == 0 ? 7
                                                                   : 0;
    const std::size_t slash = schemeEnd == 0 ? std::string::npos : c.address.find('/', schemeEnd);
    if (slash == std::string::npos || slash + 1 >= c.address.size()) {
        r.refusal = gbk(t::kChannelBadMailAddress);
        return r;
    }
    const std::string authority = c.address.substr(schemeEnd, slash - schemeEnd);
    const std::size_t at = authority.rfind('@');
    web::MailRequest mail;
    mail.userName = at == std::string::npos ? std::string() : authority.substr(0, at);
    const std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
    mail.to = c.address.substr(slash + 1);
    if (host.empty() || mail.to.find('@') == std::string::npos ||
        mail.to.find_first_of("<>\r\n ,") != std::string::npos ||
        mail.userName.find_first_of("<>\r\n ") != std::string::npos) {
        r.refusal = gbk(t::kChannelBadMailAddress);
        return r;
    }
    mail.server = c.address.substr(0, schemeEnd) + host;
    mail.password = c.secret;
    mail.from = mail.userName.find('@') != std::string::npos ? mail.userName : mail.to;
    const std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    std::string body = base64(m.content);
    std::string wrapped;
    for (std::size_t i = 0; i < body.size(); i += 76) {
        wrapped += body.substr(i, 76) + "\r\n";
    }
    mail.message = "Date: " + std::string(date) + "\r\nFrom: <" + mail.from + ">\r\nTo: <" +
                   mail.to + ">\r\nSubject: =?UTF-8?B?" + base64(m.title) +
                   "?=\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                   "Content-Transfer-Encoding: base64\r\n\r\n" +
                   wrapped;
    r.mail = std::move(mail);
    return r;
}

constexpr std::array kRows{
    ChannelRow{ChannelKind::DingTalk, "dingtalk", "oapi.dingtalk.com",
               "https://oapi.dingtalk.com/robot/send?access_token=... [SECRET: SEC... to sign]",
               20000, formDingTalk, judgeDingTalk},
    ChannelRow{ChannelKind::WeCom, "wecom", "qyapi.weixin.qq.com",
               "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=...", 2048, formWeCom,
               judgeWeCom},
    ChannelRow{ChannelKind::Feishu, "feishu", "open.feishu.cn",
               "https://open.feishu.cn/open-apis/bot/v2/hook/... [SECRET: to sign]", 20000,
               formFeishu, judgeFeishu},
    ChannelRow{ChannelKind::Telegram, "telegram", "api.telegram.org",
               "https://api.telegram.org/bot<TOKEN>/sendMessage?chat_id=<CHAT>", 4000, formTelegram,
               judgeTelegram},
    ChannelRow{ChannelKind::Bark, "bark", "api.day.app", "https://api.day.app/<KEY>", 1500,
               formBark, judgeBark},
    ChannelRow{ChannelKind::Webhook, "webhook", "",
               "http(s)://... [SHAPE: the JSON body with {标题} {内容}]", 20000, formWebhook,
               judgeWebhook},
    ChannelRow{ChannelKind::Smtp, "smtp", "",
               "smtps://USER@HOST:465/TO or smtp://USER@HOST:587/TO (STARTTLS) [SECRET: password]",
               100000, formSmtp, nullptr},
};

ChannelVerdict judgeMail(const web::MailResult& result) {
    ChannelVerdict verdict;
    if (result.sent) {
        verdict.delivered = true;
        return verdict;
    }
    if (result.serverCode >= 400) {
        verdict.note = gbk(t::kMailRefused) + t::IntToText(result.serverCode);
        verdict.worthRetry = result.serverCode < 500;
        return verdict;
    }
    verdict.note = gbk(t::kMailNoServer);
    verdict.worthRetry = true;
    return verdict;
}

} // namespace

std::string WebhookBody(std::string_view utf8Content) {
    return R"({"msgtype":"text","text":{"content":")" + JsonEscape(utf8Content) + "\"}}";
}

std::string JsonEscape(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 8);
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::span<const ChannelRow> ChannelRows() {
    return kRows;
}

const ChannelRow& RowOf(ChannelKind kind) {
    for (const ChannelRow& row : kRows) {
        if (row.kind == kind) {
            return row;
        }
    }
    return kRows.front();
}

std::optional<ChannelKind> KindByName(std::string_view name) {
    for (const ChannelRow& row : kRows) {
        if (row.name == t::ToLowerAscii(name)) {
            return row.kind;
        }
    }
    return std::nullopt;
}

std::optional<ChannelKind> KindFromAddress(std::string_view address) {
    const std::string lower = t::ToLowerAscii(address);
    if (lower.rfind("smtp://", 0) == 0 || lower.rfind("smtps://", 0) == 0) {
        return ChannelKind::Smtp;
    }
    const std::string host = t::ToLowerAscii(web::UrlHost(address, false));
    for (const ChannelRow& row : kRows) {
        if (!row.hostSuffix.empty() &&
            (host == row.hostSuffix || host.ends_with("." + std::string(row.hostSuffix)))) {
            return row.kind;
        }
    }
    return std::nullopt;
}

std::string ChannelLabel(ChannelKind kind) {
    switch (kind) {
    case ChannelKind::DingTalk:
        return gbk(t::kChannelDingTalk);
    case ChannelKind::WeCom:
        return gbk(t::kChannelWeCom);
    case ChannelKind::Feishu:
        return gbk(t::kChannelFeishu);
    case ChannelKind::Telegram:
        return gbk(t::kChannelTelegram);
    case ChannelKind::Bark:
        return gbk(t::kChannelBark);
    case ChannelKind::Webhook:
        return gbk(t::kChannelWebhook);
    case ChannelKind::Smtp:
        return gbk(t::kChannelSmtp);
    }
    return {};
}

ChannelRequest FormRequest(const AlertChannel& channel, const ChannelMessage& message,
                           std::int64_t nowMs) {
    if (std::string problem = addressProblem(channel); !problem.empty()) {
        ChannelRequest refused;
        refused.refusal = std::move(problem);
        return refused;
    }
    const ChannelRow& row = RowOf(channel.kind);
    ChannelMessage fitted{message.title, fit(message.content, row.contentLimit)};
    ChannelRequest request = row.form(channel, fitted, nowMs);
    if (request.http) {
        // A robot's answer is small, and a POST must never be carried on to another host.
        request.http->followRedirects = false;
        request.http->wantHeaders = true;
        request.http->bodyLimit = kAnswerLimit;
    }
    return request;
}

ChannelVerdict SendThroughChannel(const AlertChannel& channel, const ChannelMessage& message,
                                  const ChannelPorts& ports) {
    const std::int64_t now = ports.nowMs ? ports.nowMs() : 0;
    ChannelRequest request = FormRequest(channel, message, now);
    if (request.mail) {
        request.mail->timeoutSeconds = ports.timeoutSeconds;
        return judgeMail(ports.mail(*request.mail));
    }
    if (!request.http) {
        ChannelVerdict refused;
        refused.note = std::move(request.refusal);
        return refused;
    }
    request.http->timeoutSeconds = ports.timeoutSeconds;
    return RowOf(channel.kind).judge(ports.fetch(*request.http));
}

std::string HmacSha256Base64(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const unsigned char empty = 0;
    const auto* data =
        message.empty() ? &empty : reinterpret_cast<const unsigned char*>(message.data());
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data, message.size(), digest,
             &length) == nullptr) {
        return {};
    }
    return base64(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string PercentEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '_' || b == '.' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

std::string MaskSecret(std::string_view secret) {
    if (secret.empty()) {
        return {};
    }
    return std::string(secret.substr(0, std::min<std::size_t>(3, secret.size() / 4))) + "******";
}

std::string MaskAddress(std::string_view address) {
    // Tokens and keys are long runs between '/', '?', '&' and '='; names and hosts are short.
    constexpr std::size_t kLong = 16;
    std::string out;
    std::size_t start = 0;
    const std::size_t path = address.find("//") == std::string_view::npos
                                 ? 0
                                 : address.find('/', address.find("//") + 2);
    for (std::size_t i = 0; i <= address.size(); ++i) {
        const bool end = i == address.size() || address[i] == '/' || address[i] == '?' ||
                         address[i] == '&' || address[i] == '=';
        if (!end) {
            continue;
        }
        const std::string_view piece = address.substr(start, i - start);
        out += path != std::string_view::npos && start > path && piece.size() >= kLong
                   ? MaskSecret(piece)
                   : std::string(piece);
        if (i < address.size()) {
            out += address[i];
        }
        start = i + 1;
    }
    return out;
}

std::vector<AlertChannel> ReadChannels(const data::OwnSettings& settings) {
    std::map<long, AlertChannel> byNumber;
    std::map<long, bool> known;
    for (const auto& [key, value] : settings.ReadAll(kKeyPrefix)) {
        const std::string_view rest = std::string_view(key).substr(kKeyPrefix.size());
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos) {
            continue;
        }
        const long n = t::TextToInt(rest.substr(0, dot));
        const std::string_view field = rest.substr(dot + 1);
        AlertChannel& channel = byNumber[n];
        if (field == "kind") {
            const auto kind = KindByName(value);
            known[n] = kind.has_value();
            channel.kind = kind.value_or(ChannelKind::Webhook);
        } else if (field == "address") {
            channel.address = value;
        } else if (field == "secret") {
            channel.secret = value;
        } else if (field == "shape") {
            channel.shape = value;
        }
    }
    std::vector<AlertChannel> channels;
    for (auto& [n, channel] : byNumber) {
        if (known[n] && !channel.address.empty()) {
            channels.push_back(std::move(channel));
        }
    }
    return channels;
}

data::OwnSettingsResult WriteChannels(data::OwnSettings& settings,
                                      const std::vector<AlertChannel>& channels) {
    data::OwnSettingsChange change;
    for (const auto& [key, value] : settings.ReadAll(kKeyPrefix)) {
        change[key] = std::nullopt;
    }
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const AlertChannel& c = channels[i];
        const std::string head = std::string(kKeyPrefix) + std::to_string(i + 1) + ".";
        change[head + "kind"] = std::string(RowOf(c.kind).name);
        change[head + "address"] = c.address;
        if (!c.secret.empty()) {
            change[head + "secret"] = c.secret;
        }
        if (!c.shape.empty()) {
            change[head + "shape"] = c.shape;
        }
    }
    return settings.Apply(change);
}

std::vector<AlertChannel> AlertDestinations(const data::AlertSettings& settings,
                                            const std::vector<AlertChannel>& kept) {
    std::vector<AlertChannel> all;
    if (!settings.webhookUrl.empty()) {
        AlertChannel legacy;
        legacy.kind = ChannelKind::DingTalk;
        legacy.address = settings.webhookUrl;
        legacy.plain = true;
        all.push_back(std::move(legacy));
    }
    all.insert(all.end(), kept.begin(), kept.end());
    return all;
}

} // namespace quorvel::delivery
