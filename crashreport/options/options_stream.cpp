/*
 * Converts TVvOptionsValues to and from a little-endian byte stream and supplies the default
 * texts. SaveOptions always writes the newest layout. LoadOptions reads the layout of a given data
 * version: it skips fields that version lacks, converts older encodings into the current flags,
 * and leaves untouched any field the version did not store. Strings are a 32-bit length followed
 * by bytes XORed with ScrambleByte. They are read through a TByteSource whose memory form throws
 * EOptionsStreamError on short data.
 */
#include "crashreport/options/options_stream.h"

#include <algorithm>
#include <cstring>

namespace crashreport {

namespace {

// Indexed by text number; the trailing comments mark every tenth entry, and textStored decides
// which of them older data carries.
constexpr std::array<const char*, TextCount> defaultTexts = {
    "Information.",
    "Question.",
    "Error.",
    "An error has occurred during program execution.\r\n"
    "Please read the following information for further details.",
    "General",
    "General Information",
    "Call Stack",
    "Call Stack Information",
    "Modules",
    "Modules Information",
    "CPU",  // 10
    "CPU Information",
    "Other",
    "Other Information",
    "&OK",
    "&Terminate",
    "&Restart",
    "&Details",
    "&Send this error via Internet",
    "&Attach a Screenshot image",
    "&Copy to Clipboard",  // 20
    "Go to the Support Page",
    "Application",
    "Start Date",
    "Name/Description",
    "Version Number",
    "Parameters",
    "Compilation Date",
    "Exception",
    "Date",
    "Address",  // 30
    "Module",
    "Type",
    "Message",
    "Active Controls",
    "Form Class",
    "Form Text",
    "Control Class",
    "Control Text",
    "Computer",
    "Name",  // 40
    "User",
    "Total Memory",
    "Free Memory",
    "Total Disk",
    "Free Disk",
    "System Up Time",
    "Processor",
    "Display Mode",
    "Operating System",
    "Type",  // 50
    "Build #",
    "Update",
    "Language",
    "Network",
    "IP Address",
    "Submask",
    "Gateway",
    "DNS 1",
    "DNS 2",
    "DHCP",  // 60
    "Custom Information",
    "Address",
    "Module",
    "Unit",
    "Class",
    "Procedure/Method",
    "Line",
    "Main",
    "Exception Thread",
    "Running Thread",  // 70
    "Calling Thread",
    "ID",
    "Priority",
    "Class",
    "Send.",
    "Message",
    "Resolving DNS...",
    "Connecting with server...",
    "Connected with server.",
    "Sending message...",  // 80
    "Request",
    "Please describe the steps to reproduce the error:",
    "&OK",
    "Handle",
    "Name",
    "Description",
    "Version",
    "Size",
    "Modified",
    "Path",  // 90
    "Registers",
    "Stack",
    "Memory Dump",
    "The message was sent successfully.",
    "Sorry, sending the message didn't work.",
};
// Fails the build if an entry is added or removed without changing TextCount.
static_assert(defaultTexts.size() == TextCount);

// Reads the little-endian scalars of the stream.
class Reader {
  public:
    // Each read takes exactly its width from the source; a source that cannot supply it is
    // expected to throw from Read.
    explicit Reader(TByteSource& source) : source_(source) {}

    uint8_t Byte() {
        uint8_t b;
        source_.Read(&b, 1);
        return b;
    }
    uint16_t Word() {
        uint8_t b[2];
        source_.Read(b, 2);
        // Low byte first: bytes 0x34 0x12 give 0x1234.
        return static_cast<uint16_t>(b[0] | b[1] << 8);
    }
    int32_t Int() {
        uint8_t b[4];
        source_.Read(b, 4);
        // Assembled as unsigned so the shift into the top byte is well defined, then
        // reinterpreted: bytes FF FF FF FF give -1.
        return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                    static_cast<uint32_t>(b[2]) << 16 |
                                    static_cast<uint32_t>(b[3]) << 24);
    }
    std::string Str() { return ReadScrambledString(source_); }

  private:
    TByteSource& source_;
};

void putByte(std::string& out, uint8_t value) {
    out.push_back(static_cast<char>(value));
}

void putWord(std::string& out, uint16_t value) {
    putByte(out, static_cast<uint8_t>(value));
    putByte(out, static_cast<uint8_t>(value >> 8));
}

void putInt(std::string& out, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    // Low byte first, matching Reader::Int: 0x01020304 is written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) putByte(out, static_cast<uint8_t>(u >> shift));
}

void setBit(uint8_t& flags, uint8_t bit, bool on) {
    // Sets or clears only the given bits and leaves the others as they were.
    flags = on ? (flags | bit) : (flags & ~bit);
}

void setBit(uint16_t& flags, uint16_t bit, bool on) {
    flags = static_cast<uint16_t>(on ? (flags | bit) : (flags & ~bit));
}

// Older data kept 32 field bits in a different order, with nine bits that
// the current list no longer has; drop those and renumber the rest.
void convertOldShownFields(std::array<uint8_t, ShownFieldBytes>& fields) {
    std::string bits;
    for (int i = 0; i < 8 * ShownFieldBytes; ++i) {
        // Character i holds bit i, which is bit i%8 of byte i/8.
        bits += (fields[i / 8] >> (i % 8) & 1) ? '1' : '0';
    }
    // Each erase counts positions in the already shortened string: this drops old bit 4, the next
    // drops old bits 20 to 22, the last old bits 27 to 31, nine in all; old bit 5 becomes 4 and
    // old bit 23 becomes 19.
    bits.erase(4, 1);
    bits.erase(19, 3);
    bits.erase(23, 5);
    // Bytes are rebuilt from scratch, so the positions freed at the end by the erasures read as
    // zero.
    fields.fill(0);
    for (size_t k = 0; k < bits.size(); ++k) {
        if (bits[k] == '1') fields[k / 8] |= static_cast<uint8_t>(1 << (k % 8));
    }
}

// True when text i was already stored by data of `version`.
bool textStored(int i, uint16_t version) {
    // Example: text 16 first appears after version 420 and text 17 at 420, so data of version 420
    // holds 17 but not 16; texts 47 and 48 are in both lists, so data up to 499 lacks them.
    if (version < 420 && i == 17) return false;
    if (version <= 420 && i == 16) return false;
    if (version < 450) {
        static constexpr int added450[] = {8, 9, 10, 11, 18, 19, 20, 26, 41, 47, 48, 52};
        if (std::find(std::begin(added450), std::end(added450), i) != std::end(added450) ||
            i >= 75) {
            return false;
        }
    }
    if (version < 500) {
        static constexpr int added500[] = {12, 13, 21, 27, 46, 47, 48, 89, 94, 95};
        if (std::find(std::begin(added500), std::end(added500), i) != std::end(added500) ||
            (i >= 54 && i <= 61) || (i >= 68 && i <= 74)) {
            return false;
        }
    }
    return true;
}

}  // namespace

const char* const DefaultHtmlPageLayout =
    "<html>\r\n  <head>\r\n  </head>\r\n  <body TopMargin=10 LeftMargin=10>\r\n"
    "    <table width=\"100%\" border=\"0\">\r\n      <tr>\r\n        <td nowrap>\r\n"
    "          <font face=\"Lucida Console, Courier\" size=\"2\">\r\n"
    "            <%HTML_TAG%>\r\n          </font>\r\n        </td>\r\n      </tr>\r\n"
    "    </table>\r\n  </body>\r\n</html>";

const char* const DefaultSmtpSender = "crashreport@localhost";

const std::array<const char*, TextCount>& DefaultTexts() {
    return defaultTexts;
}

TVvOptionsValues::TVvOptionsValues() {
    // Each default text is copied in, so a fresh value set carries every text before anything is
    // loaded.
    std::copy(defaultTexts.begin(), defaultTexts.end(), Texts.begin());
}

bool TVvOptionsValues::FieldShown(int bit) const {
    // Bits outside the array read as not shown; bit 9 is bit 1 of byte 1.
    if (bit < 0 || bit >= 8 * ShownFieldBytes) return false;
    return (ShownFields[bit / 8] >> (bit % 8) & 1) != 0;
}

void TMemoryByteSource::Read(void* buffer, size_t count) {
    // Compared with what remains, so a huge count cannot wrap position_ + count; the check comes
    // before the copy, so a failing read consumes nothing.
    if (count > bytes_.size() - position_) throw EOptionsStreamError("Stream read error");
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
}

void WriteScrambledString(std::string& out, std::string_view text) {
    // Only a trailing "\r\n" that is also the first one is dropped: "abc\r\n" is stored as "abc",
    // while "a\r\nb\r\n" is stored whole.
    if (text.size() > 1 && text.find("\r\n") == text.size() - 2) text.remove_suffix(2);
    // The length is the byte count before scrambling; each byte is XORed with ScrambleByte, which
    // ReadScrambledString undoes.
    putInt(out, static_cast<int32_t>(text.size()));
    for (char c : text) putByte(out, static_cast<uint8_t>(c) ^ ScrambleByte);
}

std::string ReadScrambledString(TByteSource& source) {
    Reader reader(source);
    const int32_t length = reader.Int();
    // A negative length is refused outright; zero gives an empty string.
    if (length < 0) throw EOptionsStreamError("Stream read error");
    std::string text;
    // Read in pieces, so a corrupt length fails at the stream's end instead
    // of allocating what it claims.
    constexpr size_t piece = 4096;
    // Example: length 10000 reads pieces of 4096, 4096 and 1808 bytes; if the source ends, Read
    // throws after at most one more piece was allocated.
    while (text.size() < static_cast<size_t>(length)) {
        const size_t count = std::min(piece, static_cast<size_t>(length) - text.size());
        const size_t at = text.size();
        text.resize(at + count);
        source.Read(text.data() + at, count);
    }
    for (char& c : text) c = static_cast<char>(static_cast<uint8_t>(c) ^ ScrambleByte);
    return text;
}

std::string SaveOptions(const TVvOptionsValues& v) {
    std::string out;
    // Field order here is the layout LoadOptions reads for version 500 and later; any field moved
    // or added here needs the same change there.
    putByte(out, v.LogActive);
    putByte(out, v.FilterActive);
    putByte(out, v.LogFlags);
    putByte(out, v.LogInMailBody);
    putByte(out, v.SaveLogFile);
    putByte(out, v.FirstDialogTab);
    putByte(out, v.FreezeCheckActive);
    putInt(out, v.FreezeTimeoutSecs);
    WriteScrambledString(out, v.FrozenText);
    WriteScrambledString(out, v.SmtpSender);
    WriteScrambledString(out, v.SmtpServer);
    putWord(out, v.SmtpServerPort);
    WriteScrambledString(out, v.SmtpLogin);
    WriteScrambledString(out, v.SmtpLoginPassword);
    putByte(out, v.TerminateAction);
    putByte(out, v.TerminateButtonShown);
    putInt(out, v.LogEntriesKept);
    putInt(out, v.ErrorsBeforeTerminateButton);
    WriteScrambledString(out, v.MailRecipients);
    WriteScrambledString(out, v.MailSubject);
    putByte(out, v.MailMode);
    for (uint8_t b : v.ShownFields) putByte(out, b);
    WriteScrambledString(out, v.OutputPath);
    putByte(out, v.UploadMode);
    WriteScrambledString(out, v.UploadURL);
    WriteScrambledString(out, v.UploadLogin);
    WriteScrambledString(out, v.UploadPassword);
    putInt(out, v.UploadPort);
    WriteScrambledString(out, v.ExtraFiles);
    putWord(out, v.SendFlags);
    putByte(out, v.DialogFlags);
    putInt(out, v.DialogAutoCloseSecs);
    WriteScrambledString(out, v.SupportPageURL);
    WriteScrambledString(out, v.HtmlPageLayout);
    putByte(out, v.CallStackFlags);
    putByte(out, v.BehaviourFlags);
    putByte(out, v.RepeatCrashAction);
    putInt(out, v.RepeatCrashCount);
    putInt(out, v.RepeatCrashMinutes);
    // The shorter list is padded with empty strings: 3 classes and 1 message write 3 pairs with
    // the last two messages empty, so the lists load back with equal length.
    const size_t pairs = std::max(v.FilterClasses.size(), v.FilterMessages.size());
    putInt(out, static_cast<int32_t>(pairs));
    for (size_t i = 0; i < pairs; ++i) {
        WriteScrambledString(out, i < v.FilterClasses.size() ? v.FilterClasses[i] : "");
        WriteScrambledString(out, i < v.FilterMessages.size() ? v.FilterMessages[i] : "");
    }
    WriteScrambledString(out, v.MailBody);
    // All TextCount texts are written; loading older data skips those textStored excludes.
    for (const std::string& text : v.Texts) WriteScrambledString(out, text);
    return out;
}

void LoadOptions(TByteSource& source, uint16_t version, TVvOptionsValues& v) {
    Reader r(source);
    // Fields a version did not store are left as they were in v, so callers see defaults or
    // earlier values for them.
    const uint16_t V = version;
    v.LogActive = r.Byte();
    v.FilterActive = r.Byte();
    v.LogFlags = r.Byte();
    if (V < 500) {
        // Before 500 a separate byte set dfShowReport; before 450 its meaning was inverted, so 0
        // there means show.
        uint8_t show = r.Byte();
        if (V < 450) show ^= 1;
        setBit(v.DialogFlags, dfShowReport, show != 0);
    }
    v.LogInMailBody = r.Byte();
    if (V >= 450 && V < 500) {
        // From 450 to 499 three bytes carried what SendFlags now packs; only those bits change.
        setBit(v.SendFlags, sfWholeLog, r.Byte() != 0);
        setBit(v.SendFlags, sfScreenshot, r.Byte() != 0);
        setBit(v.SendFlags, sfShowProgress, r.Byte() != 0);
    }
    if (V > 400) {
        v.SaveLogFile = r.Byte();
        v.FirstDialogTab = r.Byte();
    }
    // From 403 to 499 a separate byte set dfOwnLook.
    if (V > 402 && V < 500) setBit(v.DialogFlags, dfOwnLook, r.Byte() != 0);
    if (V >= 420) {
        v.FreezeCheckActive = r.Byte();
        v.FreezeTimeoutSecs = r.Int();
        // Data before 422 held the timeout in milliseconds: 60000 becomes 60.
        if (V < 422) v.FreezeTimeoutSecs /= 1000;
        v.FrozenText = r.Str();
        if (V >= 450) v.SmtpSender = r.Str();
    }
    v.SmtpServer = r.Str();
    if (V >= 450) v.SmtpServerPort = r.Word();
    if (V > 420) {
        v.SmtpLogin = r.Str();
        v.SmtpLoginPassword = r.Str();
        v.TerminateAction = r.Byte();
    }
    v.TerminateButtonShown = r.Byte();
    // Clamped as SetLogEntriesKept does: a stored 0 loads as 1.
    v.LogEntriesKept = std::max<int32_t>(1, r.Int());
    v.ErrorsBeforeTerminateButton = r.Int();
    v.MailRecipients = r.Str();
    v.MailSubject = r.Str();
    v.MailMode = r.Byte();
    // Data before 450 only said whether to mail; a nonzero mode becomes 1 without an SMTP server
    // and 2 with one.
    if (V < 450 && v.MailMode != 0) v.MailMode = v.SmtpServer.empty() ? 1 : 2;
    if (V >= 500) {
        for (uint8_t& b : v.ShownFields) b = r.Byte();
    } else {
        // Older data stored four bytes of field bits in the old order; they are renumbered in
        // place.
        for (int i = 0; i < 4; ++i) v.ShownFields[i] = r.Byte();
        convertOldShownFields(v.ShownFields);
    }
    // Data before 450 has one more byte here, read and dropped.
    if (V < 450) r.Byte();
    v.OutputPath = r.Str();
    if (V >= 500) {
        v.UploadMode = r.Byte();
        v.UploadURL = r.Str();
        v.UploadLogin = r.Str();
        v.UploadPassword = r.Str();
        v.UploadPort = r.Int();
        v.ExtraFiles = r.Str();
        v.SendFlags = r.Word();
        // From 500 the flag fields are read whole, replacing the bits set from older bytes above.
        v.DialogFlags = r.Byte();
        v.DialogAutoCloseSecs = r.Int();
        v.SupportPageURL = r.Str();
        v.HtmlPageLayout = r.Str();
        v.CallStackFlags = r.Byte();
        v.BehaviourFlags = r.Byte();
        v.RepeatCrashAction = r.Byte();
        v.RepeatCrashCount = r.Int();
        v.RepeatCrashMinutes = r.Int();
    }
    // Filters are replaced, not merged; a zero or negative count leaves both lists empty.
    v.FilterClasses.clear();
    v.FilterMessages.clear();
    const int32_t pairs = r.Int();
    for (int32_t i = 0; i < pairs; ++i) {
        v.FilterClasses.push_back(r.Str());
        v.FilterMessages.push_back(r.Str());
    }
    v.MailBody = r.Str();
    for (int i = 0; i < TextCount; ++i) {
        // Texts a version lacks keep their current value in v.
        if (textStored(i, V)) v.Texts[i] = r.Str();
    }
}

}  // namespace crashreport
