#include "ChannelCommand.h"

#include "common/GbkUtf8.h"
#include "data/OwnSettings.h"
#include "data/SettingsStore.h"
#include "data/Tables.h"
#include "delivery/AlertChannels.h"
#include "delivery/WebhookSender.h"
#include "text/Gbk.h"
#include "text/Texts.h"

#include <condition_variable>
#include <mutex>

namespace quorvel::tools {

namespace {

using delivery::AlertChannel;

std::string describe(const AlertChannel& c) {
    std::string line =
        std::string(delivery::RowOf(c.kind).name) + "  " + delivery::MaskAddress(c.address);
    if (!c.secret.empty()) {
        line += "  secret " + delivery::MaskSecret(c.secret);
    }
    if (!c.shape.empty()) {
        line += "  shape " + c.shape;
    }
    return line;
}

int add(const std::string& dir, const std::string& kindName, const std::string& address,
        const std::string& secret, std::ostream& out, std::ostream& err) {
    const auto kind = delivery::KindByName(kindName);
    if (!kind) {
        err << "quorvel-tables: " << kindName << " is not a channel kind\n" << ChannelUsage();
        return 2;
    }
    AlertChannel channel(*kind, address);
    (*kind == delivery::ChannelKind::Webhook ? channel.shape : channel.secret) = secret;
    // The refusal a send would give (an address of another kind, no chat id), told now.
    const std::string refusal = delivery::FormRequest(channel, {"t", "c"}, 0).refusal;
    if (!refusal.empty()) {
        err << "quorvel-tables: not added: " << GbkToUtf8Display(refusal) << "\n";
        return 1;
    }
    data::OwnSettings settings(dir);
    std::vector<AlertChannel> channels = delivery::ReadChannels(settings);
    channels.push_back(channel);
    if (const auto written = delivery::WriteChannels(settings, channels); !written.ok()) {
        err << "quorvel-tables: not added: " << written.reason << "\n";
        return 1;
    }
    out << "added " << channels.size() << "  " << describe(channel) << "\n";
    return 0;
}

int list(const std::string& dir, std::ostream& out) {
    data::Tables tables(dir);
    const data::AlertSettings alert = data::SettingsStore(tables).ReadAlertSettings();
    if (!alert.webhookUrl.empty()) {
        out << "0  " << GbkToUtf8Display(text::kSettingAlertUrl.gbk) << "  "
            << delivery::MaskAddress(alert.webhookUrl) << "\n";
    }
    const auto channels = delivery::ReadChannels(data::OwnSettings(dir));
    for (std::size_t i = 0; i < channels.size(); ++i) {
        out << i + 1 << "  " << describe(channels[i]) << "\n";
    }
    return 0;
}

int remove(const std::string& dir, const std::string& number, std::ostream& out,
           std::ostream& err) {
    data::OwnSettings settings(dir);
    std::vector<AlertChannel> channels = delivery::ReadChannels(settings);
    const std::int32_t n = text::TextToInt(number);
    if (n < 1 || static_cast<std::size_t>(n) > channels.size() || text::IntToText(n) != number) {
        err << "quorvel-tables: no channel " << number << " (channel list shows the numbers; "
            << "the 提醒网址 is changed in the window)\n";
        return 1;
    }
    const AlertChannel gone = channels[static_cast<std::size_t>(n - 1)];
    channels.erase(channels.begin() + (n - 1));
    if (const auto written = delivery::WriteChannels(settings, channels); !written.ok()) {
        err << "quorvel-tables: not removed: " << written.reason << "\n";
        return 1;
    }
    out << "removed " << n << "  " << describe(gone) << "\n";
    return 0;
}

} // namespace

std::string ChannelUsage() {
    std::string usage =
        "       quorvel-tables channel add DIR KIND ADDRESS [SECRET]\n"
        "                                   add an alert channel; KIND and ADDRESS:\n";
    for (const delivery::ChannelRow& row : delivery::ChannelRows()) {
        usage += "           " + std::string(row.name) +
                 std::string(10 - std::min<std::size_t>(row.name.size(), 9), ' ') +
                 std::string(row.addressForm) + "\n";
    }
    usage += "       quorvel-tables channel list DIR   the channels, secrets masked\n"
             "       quorvel-tables channel remove DIR N\n"
             "       quorvel-tables alert-test DIR     one test alert through every channel\n";
    return usage;
}

int ChannelCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() >= 4 && args.size() <= 5 && args[0] == "add") {
        return add(args[1], args[2], args[3], args.size() == 5 ? args[4] : std::string(), out, err);
    }
    if (args.size() == 2 && args[0] == "list") {
        return list(args[1], out);
    }
    if (args.size() == 3 && args[0] == "remove") {
        return remove(args[1], args[2], out, err);
    }
    err << "usage:\n" << ChannelUsage();
    return 2;
}

int AlertTest(const std::string& dataDirectory, std::ostream& out, std::ostream& err) {
    data::Tables tables(dataDirectory);
    const auto channels =
        delivery::AlertDestinations(data::SettingsStore(tables).ReadAlertSettings(),
                                    delivery::ReadChannels(data::OwnSettings(dataDirectory)));
    if (channels.empty()) {
        err << "quorvel-tables: no alert channel is set (channel add, or the 提醒网址)\n";
        return 1;
    }
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<delivery::WebhookOutcome> outcomes;
    {
        delivery::WebhookSender::Options options;
        options.onOutcome = [&](const delivery::WebhookOutcome& o) {
            std::lock_guard lock(mutex);
            outcomes.push_back(o);
            arrived.notify_all();
        };
        delivery::WebhookSender sender(std::move(options));
        sender.Enqueue({channels, {std::string(text::kAlertTestText.gbk)}, true});
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return outcomes.size() >= channels.size(); });
    }
    int failed = 0;
    for (const delivery::WebhookOutcome& o : outcomes) {
        const AlertChannel& c = channels[o.index];
        out << (o.delivered ? "ok      " : "FAILED  ") << GbkToUtf8Display(o.channel) << "  "
            << std::string(delivery::RowOf(c.kind).name) << "  "
            << delivery::MaskAddress(c.address);
        if (!o.delivered) {
            out << "  " << GbkToUtf8Display(o.note);
            ++failed;
        }
        out << "\n";
    }
    return failed == 0 ? 0 : 1;
}

} // namespace quorvel::tools
