#include "core/news.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "core/maker.h"
#include "core/options.h"
#include "core/state.h"
#include "runtime/exceptions.h"
#include "runtime/os/files.h"
#include "runtime/streams.h"
#include "runtime/stringlist.h"
#include "runtime/strings.h"
#include "runtime/textmarks.h"

namespace core {

namespace {

using TVersion = std::array<uint32_t, 4>;

// Decimal digits per component: enough for any real version, and safe
// from overflow.
constexpr size_t kMaxVersionDigits = 9;

std::optional<TVersion> ParseVersion(std::string_view text) {
    // A version file saved as UTF-8 may start with a byte-order mark.
    if (runtime::DetectTextMark(text) == runtime::TTextMark::Utf8)
        text.remove_prefix(runtime::TextMarkBytes(runtime::TTextMark::Utf8).size());
    const std::string trimmed = runtime::Trim(text);
    TVersion version{};
    std::string_view rest = trimmed;
    for (size_t i = 0; i < version.size(); ++i) {
        const size_t dot = i + 1 < version.size() ? rest.find('.') : rest.size();
        if (dot == std::string_view::npos) return std::nullopt;
        const std::string_view part = rest.substr(0, dot);
        if (part.empty() || part.size() > kMaxVersionDigits) return std::nullopt;
        const auto [end, error] =
            std::from_chars(part.data(), part.data() + part.size(), version[i]);
        if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
        rest.remove_prefix(std::min(dot + 1, rest.size()));
    }
    return version;
}

void Log(const std::string& line) {
    if (Callbacks.LogLine) Callbacks.LogLine(runtime::AnsiToWide(line));
}

// The whole line of the header `name` ("Last-Modified"), the name as the
// server wrote it; nothing when the head has no such line.
std::optional<std::string_view> HeaderLine(std::string_view headers, std::string_view name) {
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find("\r\n", start);
        if (end == std::string_view::npos) end = headers.size();
        const std::string_view line = headers.substr(start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && runtime::SameText(line.substr(0, colon), name)) {
            return line;
        }
        start = end + 2;
    }
    return std::nullopt;
}

}  // namespace

std::u16string NewsFileName() {
    return TempDir + u"newsblock.txt";
}

std::optional<std::string> KeptNews() {
    const std::u16string kept = NewsFileName();
    if (!runtime::os::FileExists(kept)) return std::nullopt;
    return runtime::ReadWholeFile(kept);
}

// ---- the news and version requests -----------------------------------------------------

namespace {

enum TMakerFile : size_t { kNewsFile, kVersionFile, kMakerFiles };
constexpr std::array<std::string_view, kMakerFiles> kMakerPaths{kNewsPath, kVersionPath};

// The news and version requests sent and their answers (main thread).
class TMakerChecks {
  public:
    // The program ends with requests out: they end first.
    ~TMakerChecks() { Abort(); }

    void Start(TMakerFile file);
    [[nodiscard]] bool AnyOut() const {
        for (const TSlot& slot : slots_)
            if (slot.Out()) return true;
        return false;
    }
    void Abort();

    bool newer = false;
    bool tellWhenIn = false;

  private:
    struct TSlot {
        std::unique_ptr<TMakerRequest> request;  // the last one sent
        uint64_t id = 0;
        bool answered = false;
        [[nodiscard]] bool Out() const { return request && !answered; }
    };
    // The answer of request `id` has come.
    void AnswerCame(TMakerFile file, uint64_t id);

    std::array<TSlot, kMakerFiles> slots_;
    // Numbers the requests, so that an answer queued for a request that
    // has gone since (AbortMakerChecks) finds none.
    uint64_t lastId_ = 0;
};

TMakerChecks& MakerChecks() {
    static TMakerChecks checks;
    return checks;
}

// The news check's rules: whether the answer is news to be shown.
bool IsNews(const TMakerAnswer& answer) {
    // An error page is no news.
    if (!answer.Came || answer.ResultCode != 200 || answer.Body.empty()) return false;
    if (std::optional<std::string> kept = KeptNews()) Options->NewsText = std::move(*kept);
    if (answer.Body == Options->NewsText) return false;
    Options->NewsText = answer.Body;
    return UpdateNewsDate(answer.Headers);
}

void ReadNewsAnswer(const TMakerAnswer& answer) {
    try {
        if (!IsNews(answer)) return;
    } catch (const runtime::Exception& e) {
        Log("The news could not be checked: " + e.Message());
        return;
    }
    try {
        runtime::WriteWholeFile(NewsFileName(), answer.Body);
    } catch (const runtime::Exception& e) {
        Log("The news could not be kept: " + e.Message());
    }
    Options->NeedToShowNews = true;
    try {
        Options->Save();
    } catch (const runtime::Exception& e) {
        Log("The settings could not be saved: " + e.Message());
    }
}

// True when the version file names a newer version; NewVersionText is
// then the question.
bool ReadVersionAnswer(const TMakerAnswer& answer, const std::string& url) {
    if (!answer.Came || answer.ResultCode != 200) return false;
    const TVersionFile file = ReadVersionFile(answer.Body, kProgramVersion);
    if (!file.IsVersion) {
        Log("The version file " + url + " starts with no version: \"" + file.FirstLine + "\"");
        return false;
    }
    if (!file.IsNewer) return false;
    NewVersionText = "There is a newer version of Serplow available at " + MakerWebAddress() +
                     ".\r\n" + file.Notes +
                     "\r\nDo you want to download the latest version right now?";
    return true;
}

void TMakerChecks::Start(TMakerFile file) {
    // The check that sends it tells its answers itself.
    tellWhenIn = false;
    TSlot& slot = slots_[file];
    if (slot.Out()) return;
    const uint64_t id = ++lastId_;
    // The last request's thread has ended: its answer came.
    slot.request.reset();
    slot.answered = false;
    slot.id = id;
    slot.request = std::make_unique<TMakerRequest>(MakerURL(kMakerPaths[file]),
                                                   [this, file, id] { AnswerCame(file, id); });
}

void TMakerChecks::AnswerCame(TMakerFile file, uint64_t id) {
    TSlot& slot = slots_[file];
    if (slot.id != id || !slot.Out()) return;
    slot.answered = true;
    // The window and its settings have gone without a close.
    if (!Options) return;
    const TMakerAnswer& answer = slot.request->Answer();
    if (file == kNewsFile) {
        ReadNewsAnswer(answer);
    } else if (ReadVersionAnswer(answer, slot.request->URL())) {
        newer = true;
    }
    if (tellWhenIn && !AnyOut()) {
        tellWhenIn = false;
        if (Callbacks.MakerAnswered) Callbacks.MakerAnswered();
    }
}

void TMakerChecks::Abort() {
    tellWhenIn = false;
    std::array<std::unique_ptr<TMakerRequest>, kMakerFiles> requests;
    for (size_t i = 0; i < kMakerFiles; ++i) {
        requests[i] = std::move(slots_[i].request);
        slots_[i] = {};
        // Both end at once; then each thread is waited for.
        if (requests[i]) requests[i]->Stop();
    }
}

}  // namespace

void StartNewsCheck() {
    MakerChecks().Start(kNewsFile);
}

void StartVersionCheck() {
    MakerChecks().Start(kVersionFile);
}

bool MakerChecksOut() {
    return MakerChecks().AnyOut();
}

bool TakeNewerVersion() {
    return std::exchange(MakerChecks().newer, false);
}

void TellMakerAnswersWhenIn() {
    TMakerChecks& checks = MakerChecks();
    if (checks.AnyOut()) {
        checks.tellWhenIn = true;
    } else if (Callbacks.MakerAnswered) {
        Callbacks.MakerAnswered();
    }
}

void AbortMakerChecks() {
    MakerChecks().Abort();
}

std::optional<std::string_view> NewsDateLine(std::string_view headers) {
    const std::optional<std::string_view> line = HeaderLine(headers, "Last-Modified");
    return line ? line : HeaderLine(headers, "Date");
}

bool UpdateNewsDate(std::string_view headers) {
    const std::optional<std::string_view> line = NewsDateLine(headers);
    if (!line || *line == Options->LastNewsDate) return false;
    Options->LastNewsDate = std::string(*line);
    Options->Save();
    return true;
}

TVersionFile ReadVersionFile(std::string_view text, std::string_view own) {
    TVersionFile file;
    runtime::TStringList lines;
    lines.SetText(text);
    file.FirstLine = lines.Count() > 0 ? lines.Strings(0) : std::string();
    file.IsVersion = ParseVersion(file.FirstLine).has_value();
    file.IsNewer = file.IsVersion && IsNewerVersion(file.FirstLine, own);
    if (!file.IsNewer) return file;
    for (int i = 1; i < lines.Count(); ++i) file.Notes += lines.Strings(i) + "\r\n";
    return file;
}

bool IsNewerVersion(std::string_view remote, std::string_view own) {
    const std::optional<TVersion> theirs = ParseVersion(remote);
    const std::optional<TVersion> ours = ParseVersion(own);
    return theirs && ours && *theirs > *ours;
}

bool IsNewsLinkAllowed(std::string_view url) {
    for (const std::string_view scheme : {"http://", "https://", "mailto:"}) {
        if (url.size() >= scheme.size() &&
            runtime::SameText(url.substr(0, scheme.size()), scheme)) {
            return true;
        }
    }
    return false;
}

}  // namespace core
