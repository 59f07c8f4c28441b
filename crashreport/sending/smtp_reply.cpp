/*
 * Parses an SMTP reply from bytes fed in pieces of any size: Feed moves byte by byte and hands
 * each finished line to TakeLine, which checks the line's code and says whether it ends the reply.
 */
#include "crashreport/sending/smtp_reply.h"

namespace crashreport {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

size_t TSmtpReplyReader::Feed(std::string_view bytes) {
    size_t taken = 0;
    while (state_ == TState::Reading && taken < bytes.size()) {
        const char c = bytes[taken++];
        text_ += c;
        // The byte that passes the cap still counts as taken.
        if (text_.size() > kMaxSmtpReplySize) {
            Fail("The server's reply is longer than " + std::to_string(kMaxSmtpReplySize) +
                 " bytes.");
            break;
        }
        if (c != '\n') {
            line_ += c;
            continue;
        }
        // A CR before the LF is dropped, so both "250 OK\r\n" and "250 OK\n" give the line "250
        // OK".
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        const bool last = TakeLine(line_);
        line_.clear();
        // The state becomes Done only while still Reading, so a line that failed inside TakeLine
        // leaves the reader Failed.
        if (state_ == TState::Reading && last) state_ = TState::Done;
    }
    return taken;
}

bool TSmtpReplyReader::TakeLine(std::string_view line) {
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]) ||
        (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
        Fail("The server's reply line is not \"NNN text\".");
        return false;
    }
    const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    // A code of 0 means no line has been taken yet; after "250-a", the line "251 b" fails.
    if (code_ != 0 && code != code_) {
        Fail("The server's reply lines carry different codes.");
        return false;
    }
    code_ = code;
    return line.size() == 3 || line[3] == ' ';
}

void TSmtpReplyReader::Fail(std::string why) {
    state_ = TState::Failed;
    error_ = std::move(why);
}

}  // namespace crashreport
