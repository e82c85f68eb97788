#include "app/UpdateCheck.h"

#include "text/Gbk.h"
#include "text/Texts.h"
#include "web/Endpoints.h"
#include "web/HttpFetch.h"

namespace quorvel::app {

namespace t = quorvel::text;

FetchUpdateFile HttpUpdateFetch() {
    return [](const std::string& path) {
        web::HttpFetchRequest request;
        request.url = web::UpdateFileUrl(path);
        const web::HttpFetchResult result = web::HttpFetch(request);
        // A 404 or error page is the host's words about itself, never a notice or a version.
        if (!result.Succeeded()) {
            return std::string();
        }
        return std::string(t::UpToNul(result.body));
    };
}

void ShowStartupNotice(const UpdatePorts& ports) {
    const std::string notice = ports.fetch(std::string(t::kUpdateTipPath.gbk));
    if (!notice.empty()) {
        ports.dialogs.ShowMessage(notice, t::kNoticeTitle.gbk, platform::DialogIcon::Information);
    }
}

std::optional<std::string> PlausibleVersion(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    // Two to four groups of at most nine digits: 1.0.0.1009. Anything else (an error page, a
    // sentence, a blank in front) is no version.
    std::size_t groups = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (++digits > 9) {
                return std::nullopt;
            }
        } else if (c == '.' && digits > 0) {
            ++groups;
            digits = 0;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || groups < 1 || groups > 3) {
        return std::nullopt;
    }
    return std::string(text);
}

void CheckForUpdate(const UpdatePorts& ports) {
    const std::string fetched = ports.fetch(std::string(t::kUpdateVersionPath.gbk));
    const std::string notes = ports.fetch(std::string(t::kUpdateNotesPath.gbk));
    const std::string address = ports.fetch(std::string(t::kUpdateAddressPath.gbk));
    // A host that could not be reached, or answered with anything but a version, says nothing
    // about versions: no offer then (OK would end the program for nothing).
    const std::optional<std::string> version = PlausibleVersion(fetched);
    if (!version || *version == t::kCheckedVersion.gbk) {
        return;
    }
    std::string prompt(t::kUpdatePromptHead.gbk);
    prompt += *version;
    prompt += t::kUpdatePromptMiddle.gbk;
    prompt += notes;
    if (ports.dialogs.AskOkCancel(prompt, t::kUpdateTitle.gbk)) {
        if (!address.empty()) {
            ports.urlOpener.Open(address);
        }
        ports.processExit.Exit(0);
    }
    ports.dialogs.ShowMessage(t::kDeclinedText.gbk, t::kDeclinedTitle.gbk,
                              platform::DialogIcon::Information);
}

} // namespace quorvel::app
