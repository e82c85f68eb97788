// The ways an alert leaves for the seller: group-chat robots, Telegram, a phone push, a webhook of
// the seller's shaping and e-mail. Each kind is one row of a small table (its short name, the
// host it is recognised by, how its request is formed and how its answer is judged), so a new
// channel is a new row. An alert counts as delivered only when the channel's own success field
// says so, not on HTTP 200 alone.
//
// The channels are kept in Quorvel's own settings, `alert.channel.<n>.kind/address/secret/shape`
// (n from 1); the old single 提醒网址 stays where it was and goes first, formed exactly as before.
//
// Thread-safe: the functions are; SendThroughChannel blocks for the request.
#pragma once

#include "data/OwnSettings.h"
#include "data/SettingsStore.h"
#include "delivery/FetchPort.h"
#include "web/MailSend.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::delivery {

enum class ChannelKind { DingTalk, WeCom, Feishu, Telegram, Bark, Webhook, Smtp };

struct AlertChannel {
    AlertChannel() = default;
    AlertChannel(ChannelKind k, std::string a, std::string s = {}, std::string b = {})
        : kind(k), address(std::move(a)), secret(std::move(s)), shape(std::move(b)) {}

    ChannelKind kind = ChannelKind::DingTalk;
    std::string address; // as pasted: the robot's address, the Telegram sendMessage address ...
    std::string secret;  // the signing secret or mail password; may be empty
    std::string shape;  // webhook only: the body with {标题} {内容} (UTF-8); empty: the default
    bool plain = false; // the 提醒网址: formed as it always was, whatever its host
    bool operator==(const AlertChannel&) const = default;
};

// The message for one channel, UTF-8.
struct ChannelMessage {
    std::string title;
    std::string content;
};

// What one channel made of one message.
struct ChannelVerdict {
    bool delivered = false;
    bool worthRetry = false; // no answer or a server error: a later attempt may get through
    std::string note;        // GBK: why not (the channel's own reason where it gave one)
};

struct ChannelPorts {
    Fetch fetch = DefaultFetch();
    std::function<web::MailResult(const web::MailRequest&)> mail = web::SendMail;
    std::function<std::int64_t()> nowMs; // the wall clock in milliseconds (signatures, mail)
    std::int32_t timeoutSeconds = 10;
};

// The request one channel makes: an HTTP request or a mail; `refusal` (GBK) when the channel's
// settings cannot make one (an address of another kind, a Telegram address without chat id).
struct ChannelRequest {
    std::optional<web::HttpFetchRequest> http;
    std::optional<web::MailRequest> mail;
    std::string refusal;
};

struct ChannelRow {
    ChannelKind kind;
    std::string_view name;        // in settings and on the command line: "dingtalk" ...
    std::string_view hostSuffix;  // the host its addresses have; empty: any
    std::string_view addressForm; // for the command line's help
    std::size_t contentLimit;     // bytes of UTF-8 content the channel takes
    ChannelRequest (*form)(const AlertChannel&, const ChannelMessage&, std::int64_t nowMs);
    ChannelVerdict (*judge)(const web::HttpFetchResult&);
};

std::span<const ChannelRow> ChannelRows();
const ChannelRow& RowOf(ChannelKind kind);
std::optional<ChannelKind> KindByName(std::string_view name);
// The kind whose host the address has; nullopt for another host (a proxy, a loopback test).
std::optional<ChannelKind> KindFromAddress(std::string_view address);
// The channel's name for the seller (GBK): "钉钉", "邮件" ...
std::string ChannelLabel(ChannelKind kind);

// The request, without sending it.
ChannelRequest FormRequest(const AlertChannel& channel, const ChannelMessage& message,
                           std::int64_t nowMs);
// One attempt: forms the request, sends it and judges the answer. Never throws.
ChannelVerdict SendThroughChannel(const AlertChannel& channel, const ChannelMessage& message,
                                  const ChannelPorts& ports);

// The robot's JSON body {"msgtype":"text","text":{"content":...}} for a UTF-8 content.
std::string WebhookBody(std::string_view utf8Content);
// An http:// or https:// address with a host (letters of the scheme in any case).
bool IsWebAddress(std::string_view url);

// HMAC-SHA256 of message keyed with key, base64 (OpenSSL).
std::string HmacSha256Base64(std::string_view key, std::string_view message);
// Every byte but unreserved ASCII as %XX.
std::string PercentEncode(std::string_view bytes);
// A JSON string's inside for UTF-8 text (quotes, backslashes and control bytes escaped).
std::string JsonEscape(std::string_view utf8);

// For display: the secret as its first 3 characters and stars; the address with every long
// path segment or query value (tokens, keys) cut the same way.
std::string MaskSecret(std::string_view secret);
std::string MaskAddress(std::string_view address);

// The channels kept in the settings, by number; a key of an unknown kind is skipped.
std::vector<AlertChannel> ReadChannels(const data::OwnSettings& settings);
// Replaces the kept channels with `channels`, all or none.
data::OwnSettingsResult WriteChannels(data::OwnSettings& settings,
                                      const std::vector<AlertChannel>& channels);
// Where an alert goes: the 提醒网址 (formed as it always was) first, then the kept channels.
std::vector<AlertChannel> AlertDestinations(const data::AlertSettings& settings,
                                            const std::vector<AlertChannel>& kept);

} // namespace quorvel::delivery
