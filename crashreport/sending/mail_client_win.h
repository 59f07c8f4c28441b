#pragma once

// A report handed to the user's mail program: through Simple MAPI of the
// default mail client, or through the shell's "mailto:" command.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "crashreport/sending/send_parts.h"

namespace crashreport {

enum class TMapiResult {
    Sent,
    // The user closed the mail program's window without sending: not sent,
    // and no other way is tried.
    Cancelled,
    // Another way may be tried (the mail link).
    Failed,
};

struct TMailClientJob {
    std::string Recipients;
    std::string Subject;
    std::string Body;
    std::vector<TMailAttachment> Attachments;
    // Shows the mail program's window (SendFlags 0x01).
    bool ShowDialog = false;
    // The report that follows the body in a mail link.
    std::string Report;
    // The internal warning of a failure (MAPI or shell).
    std::function<void(const std::string&)> OnFailure;
};

TMapiResult SendByMAPI(const TMailClientJob& job);

// The mail program's end is waited for this long after it takes input.
inline constexpr uint32_t kMailProgramWaitMs = 10 * 60 * 1000;

// Starts the mail link's command and waits for the program to end; true
// when it was started and its end was seen.
bool SendByShellMailto(const TMailClientJob& job);

}  // namespace crashreport
