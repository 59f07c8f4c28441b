#pragma once

// The reporter's own failures. A step of a report that raises ends that
// report: an internal error. A show, log or send step that fails lets the
// report go on: an internal warning. Neither leaves the reporter, and each
// leaves an entry in the reporter's own log, the report log's name with
// ".log" ("serplow.log" beside "serplow.elf"), so a failure is never
// silent. The log also holds notes of what a report lacks, and why. Under a debugger an internal
// error is also told to the debugger, and the user is asked whether to mail that log to the
// reporter's maker.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "crashreport/sending/box_flags.h"
#include "crashreport/sending/internal_warning.h"
#include "crashreport/sending/send_report.h"

namespace crashreport {

// A failure of the reporter itself: the step that failed (its number), the
// exception that ended it and where that was raised.
struct TInternalError {
    std::string Step;
    uintptr_t Address = 0;
    // The exception's message, or "General internal error.".
    std::string Message;
    // The 32 code bytes at Address as "$XX " each, when readable.
    std::string Dump;
    // A silent abort, which is no failure.
    bool Abort = false;
};

// The log entry of an internal error, dated `date`, on the system `os`:
// "Version: 5.0.2\r\nDate   : ...\r\n...\r\nMessage: ...".
std::string InternalErrorText(const TInternalError& error, std::string_view date,
                              std::string_view os);
// What a debugger is told: "[ERROR] - Section: 16 - Address: ... -
// Message: "..."".
std::string InternalErrorLine(const TInternalError& error);
// "[WARNING] - Code: eeLogError - Address: ... - Message: "..."".
std::string InternalWarningLine(TVuvuvuVozErrorCode code, uintptr_t address,
                                std::string_view message);
// The note that a report lists a module's frames without lines, and why:
// "[NOTE] - No lines for serplow.exe: the debug information is cut short.
// Its frames are listed by address and module.".
std::string MissingLinesNote(std::string_view module, std::string_view why);
// The warning of a failed step: "[GUI] " and the message of the exception
// that ended it, or "General 'GUI' error." when that carries no message.
std::string StepFailureMessage(std::string_view step, const std::exception_ptr& error);

// The reporter's own log keeps its newest entries within this size.
inline constexpr int64_t kInternalLogLimit = 64 * 1024;

// Appends `entry` (and a line break) to the reporter's own log; when the log
// has grown past kInternalLogLimit, its older half goes first. Failures to
// write are ignored: there is nothing left to tell them to.
void AppendInternalLog(const std::u16string& file, std::string_view entry);

// The question about an internal error, its caption and its flags (yes and
// no, error icon, task-modal, top-most, service notification).
inline constexpr std::string_view kInternalBugCaption = "Probably internal bug";
inline constexpr uint32_t kInternalBugFlags = kQuestionBoxFlags;
std::string InternalBugQuestion(std::string_view message);
// Where, and with what subject and text, the reporter's log goes.
inline constexpr std::string_view kInternalBugAddress = "crashreport@localhost";
std::string InternalBugSubject();

// Asks the user whether to mail the reporter's log `file` to its maker and,
// on yes, hands it to the mail program (Simple MAPI, else a mail link); when
// neither takes it, tells the user to send the file by hand.
void OfferInternalBugMail(const std::u16string& file, std::string_view message,
                          TSendChannels& channels, TSendDesktop& desktop);

}  // namespace crashreport
