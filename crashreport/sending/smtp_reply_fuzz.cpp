// The SMTP reply reader on arbitrary bytes in arbitrary splits (the first
// byte chooses the piece size): every split reads the same reply, within
// its cap.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "crashreport/sending/smtp_reply.h"
#include "tests/support/fuzz_end.h"

namespace {

// Feeds the bytes in pieces of at most piece bytes until the reader stops reading or the input
// runs out; taken ends as the count it consumed.
crashreport::TSmtpReplyReader Read(std::string_view bytes, size_t piece, size_t& taken) {
    crashreport::TSmtpReplyReader reader;
    taken = 0;
    while (taken < bytes.size() &&
           reader.State() == crashreport::TSmtpReplyReader::TState::Reading) {
        const size_t n = reader.Feed(bytes.substr(taken, piece));
        // A reader still reading that takes nothing from a non-empty piece would loop forever.
        if (n == 0) std::abort();
        taken += n;
    }
    return reader;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Piece sizes run from 1 to 16; a first byte of 20 gives 5.
    const size_t piece = data[0] % 16 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t wholeTaken = 0;
    size_t splitTaken = 0;
    // A piece one longer than the input hands it all over in a single Feed.
    const auto whole = Read(bytes, bytes.size() + 1, wholeTaken);
    const auto split = Read(bytes, piece, splitTaken);
    if (whole.State() != split.State() || whole.Code() != split.Code() ||
        whole.Text() != split.Text() || wholeTaken != splitTaken)
        std::abort();
    if (whole.Text().size() > crashreport::kMaxSmtpReplySize) std::abort();
    if (whole.State() == crashreport::TSmtpReplyReader::TState::Done &&
        (whole.Code() < 0 || whole.Code() > 999))
        std::abort();
    // Only inputs that finish a reply reach the end marker.
    if (whole.State() == crashreport::TSmtpReplyReader::TState::Done) serplow::fuzz::ReachedEnd();
    return 0;
}
