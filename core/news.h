#pragma once

// The maker's news page and version file (core/maker.h), each fetched over
// plain HTTP through the proxy of the settings, on a thread of its own
// beside the check (TMakerRequest): nothing waits for the maker's server.
// As a check starts, the news page is asked for unless news waits to be
// shown, and the version file when the settings ask for it; each answer is
// read on the main thread when it comes. A news page whose text and date
// line are new is kept in TempDir + "newsblock.txt" and flagged to be
// shown (NeedToShowNews); a version file that names a newer version sets
// NewVersionText. The window tells both after the check, the version
// question first; what comes after the check has ended is told then
// (TellMakerAnswersWhenIn). Nothing raises for what the server answers:
// failures leave things as they were, with a line in the check log
// (CoreCallbacks::LogLine) where something was wrong with the answer.

#include <optional>
#include <string>
#include <string_view>

namespace core {

inline constexpr std::string_view kNewsPath = "/serplow_news.txt";
inline constexpr std::string_view kVersionPath = "/serplow-ver.txt";

// The kept copy of the news page: TempDir + "newsblock.txt".
[[nodiscard]] std::u16string NewsFileName();
// The kept copy's bytes; nothing when there is none. Runtime errors when
// it is there but cannot be read.
[[nodiscard]] std::optional<std::string> KeptNews();

// Main thread. Sends the news request unless one is out. Its answer, when
// it comes: only a status 200 answer with a body counts; NewsText is first
// refreshed from the kept copy when there is one; when the body differs
// from it, NewsText becomes the body, and when UpdateNewsDate finds a new
// date line too, the body is written to the kept copy, NeedToShowNews is
// set and the settings are saved. A copy that cannot be written is logged;
// the page is shown from NewsText all the same.
void StartNewsCheck();
// Main thread. Sends the version request unless one is out. Its answer,
// when it comes: when the version file's first line is a newer version
// than kProgramVersion, NewVersionText becomes the question with the
// file's other lines, and TakeNewerVersion tells it. A network failure, a
// status other than 200 and a file whose first line is no version change
// nothing (the last with a log line).
void StartVersionCheck();
// Whether a news or version request is out: its answer not read yet.
[[nodiscard]] bool MakerChecksOut();
// Whether a version answer read since the last call named a newer version
// (main thread).
[[nodiscard]] bool TakeNewerVersion();
// Once no request is out (at once when none is), CoreCallbacks::
// MakerAnswered runs on the main thread: for a check that has ended before
// the maker's answers came. Forgotten when a request is sent again and at
// AbortMakerChecks.
void TellMakerAnswersWhenIn();
// Ends the requests out, for good, and waits for their threads: their
// answers are never read, and MakerAnswered is not called. Called by
// AbortCheck before the window and the settings go.
void AbortMakerChecks();

// `headers`: the answer's head lines joined with CR LF. Takes the
// NewsDateLine; when it differs from LastNewsDate, it becomes LastNewsDate,
// the settings are saved and the answer is true. False without such a line.
[[nodiscard]] bool UpdateNewsDate(std::string_view headers);

// The whole "Last-Modified:" line of `headers`, else the "Date:" line (names
// in any letter case); nothing without either.
[[nodiscard]] std::optional<std::string_view> NewsDateLine(std::string_view headers);

// What a version file says against the running version `own`.
struct TVersionFile {
    std::string FirstLine;
    bool IsVersion = false;  // the first line is a version
    bool IsNewer = false;    // ... newer than `own`
    std::string Notes;       // when newer: the other lines, each ended by CR LF
};
[[nodiscard]] TVersionFile ReadVersionFile(std::string_view text, std::string_view own);

// Versions are four decimal numbers separated by "."; `remote` is newer when
// it is greater component by component in order (2.6.0.0 and 3.0.0.0 are
// newer than 2.5.32.93). A text that is no version is never newer, nor
// newer than.
[[nodiscard]] bool IsNewerVersion(std::string_view remote, std::string_view own);

// Whether a link of the news page may be opened: http, https and mailto
// addresses only.
[[nodiscard]] bool IsNewsLinkAllowed(std::string_view url);

}  // namespace core
