/*
 * Formats the reporter's own errors and warnings as text, keeps them in a log file of bounded
 * size, and offers to mail that file. The text functions only build strings. AppendInternalLog
 * writes one entry, and failures while writing are swallowed. OfferInternalBugMail asks through
 * the desktop, tries the MAPI channel, then a mail link, and finally tells the user which file to
 * send and where.
 */
#include "crashreport/sending/internal_error.h"

#include <array>

#include "crashreport/options/options_stream.h"
#include "runtime/exceptions.h"
#include "runtime/os/files.h"
#include "runtime/os/paths.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

constexpr int addressDigits = 16;
constexpr std::string_view lineBreak = "\r\n";

// InternalWarningLine indexes this array by code, so it holds one name for each code from 0 to
// eeWebFTPError, in that order.
constexpr std::array<const char*, eeWebFTPError + 1> codeNames = {
    "eeNone",           "eeShowError",       "eeLogError",
    "eeEmailMAPIError", "eeEmailShellError", "eeEmailSMTPError",
    "eeWebHTTPError",   "eeWebHTTPSError",   "eeWebFTPError"};

std::string hex(uintptr_t address) {
    // Addresses are always written as sixteen hexadecimal digits.
    return runtime::IntToHex(static_cast<int64_t>(address), addressDigits);
}

// The log's text from its first line at or after `from`.
std::string fromLine(const std::string& text, size_t from) {
    // The cut is made at a line start, so the kept text never begins mid-line. With no line break
    // after `from`, nothing is kept.
    const size_t next = text.find('\n', from);
    return next == std::string::npos ? std::string() : text.substr(next + 1);
}

}  // namespace

std::string InternalErrorText(const TInternalError& e, std::string_view date, std::string_view os) {
    return "Version: " + std::string(LibraryVersionText) + "\r\nDate   : " + std::string(date) +
           "\r\nOS     : " + std::string(os) + "\r\nRAD    : mingw-w64 g++\r\nDump   : " + e.Dump +
           "\r\nSection: " + e.Step + "\r\nAddress: $" + hex(e.Address) +
           "\r\nMessage: " + e.Message;
}

std::string InternalErrorLine(const TInternalError& e) {
    return "[ERROR] - Section: " + e.Step + " - Address: " + hex(e.Address) + " - Message: \"" +
           e.Message + "\"";
}

std::string InternalWarningLine(TVuvuvuVozErrorCode code, uintptr_t address,
                                std::string_view message) {
    return std::string("[WARNING] - Code: ") + codeNames[code] + " - Address: " + hex(address) +
           " - Message: \"" + std::string(message) + "\"";
}

std::string MissingLinesNote(std::string_view module, std::string_view why) {
    return "[NOTE] - No lines for " + std::string(module) + ": " + std::string(why) +
           ". Its frames are listed by address and module.";
}

std::string StepFailureMessage(std::string_view step, const std::exception_ptr& error) {
    try {
        // Rethrowing the stored exception is how its message is reached. A null pointer skips the
        // throw and gets the general text.
        if (error) std::rethrow_exception(error);
    } catch (const runtime::Exception& e) {
        return "[" + std::string(step) + "] " + e.Message();
    } catch (const std::exception& e) {
        return "[" + std::string(step) + "] " + e.what();
    } catch (...) {
        // Anything else carries no message: the general text below says so.
    }
    return "General '" + std::string(step) + "' error.";
}

void AppendInternalLog(const std::u16string& file, std::string_view entry) {
    try {
        std::string text;
        if (runtime::os::FileExists(file)) {
            runtime::TFileStream log(file, runtime::fmOpenReadWrite | runtime::fmShareDenyWrite);
            const int64_t size = log.Size();
            // While the file plus the entry fit in kInternalLogLimit, the entry is appended in
            // place. Otherwise the file is read, cut at the first line after its middle, and
            // rewritten with the entry: a full 1000-byte log keeps the lines that start after byte
            // 500.
            if (size + static_cast<int64_t>(entry.size()) <= kInternalLogLimit) {
                log.Seek(0, runtime::soFromEnd);
                log.WriteBuffer(entry.data(), static_cast<int64_t>(entry.size()));
                log.WriteBuffer(lineBreak.data(), static_cast<int64_t>(lineBreak.size()));
                return;
            }
            text.resize(static_cast<size_t>(size));
            log.ReadBuffer(text.data(), size);
            text = fromLine(text, text.size() / 2);
        }
        // When the file does not exist, it is created holding only this entry.
        text.append(entry).append(lineBreak);
        runtime::TFileStream log(file, runtime::fmCreate);
        log.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    } catch (const std::exception&) {
        // Nowhere left to tell it.
    }
}

std::string InternalBugQuestion(std::string_view message) {
    return "Error: '" + std::string(message) +
           "'\r\n\r\nThis is an internal VuvuvuVoz bug.\r\nDo you want to send the bug "
           "information to VuvuvuVoz author?";
}

std::string InternalBugSubject() {
    return "VuvuvuVoz " + std::string(LibraryVersionText) + " critical bug.";
}

void OfferInternalBugMail(const std::u16string& file, std::string_view message,
                          TSendChannels& channels, TSendDesktop& desktop) {
    // Only a yes answer leads to a mail; any other answer returns at once.
    if (desktop.ShowMessage(std::string(kInternalBugCaption), InternalBugQuestion(message),
                            kInternalBugFlags) != kAnswerYes) {
        return;
    }
    TMailClientJob job;
    job.Recipients = kInternalBugAddress;
    job.Subject = InternalBugSubject();
    job.Body = job.Subject;
    job.Attachments = {{file, runtime::os::ExtractFileName(file)}};
    // A mail link carries no file: the log goes in its text.
    job.Report = ReadFileBytes(file).value_or("");
    const TMapiResult result = channels.SendByMAPI(job);
    // Any MAPI result other than Failed ends here. The mail link is tried only after Failed, and
    // the information box appears only when the link fails too.
    if (result != TMapiResult::Failed || channels.SendByShellMailto(job)) return;
    desktop.ShowMessage("Information",
                        "Please send the file \"" + runtime::WideToAnsi(file) + "\" to " +
                            std::string(kInternalBugAddress) + ".",
                        kInformationBoxFlags);
}

}  // namespace crashreport
