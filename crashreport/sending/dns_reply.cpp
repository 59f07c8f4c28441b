/*
 * Builds the MX question for a domain and reads a DNS reply to it, checking every offset against
 * the reply's size. BuildMXQuery writes the id, fixed header bytes and the domain's labels.
 * ParseMXReply checks the id and the flags, skips the questions, then walks the answers and keeps
 * the MX target with the lowest preference. ReadName serves both walks: it follows compression
 * pointers up to a jump limit and accepts only letters, digits, '-' and '_' in labels.
 */
#include "crashreport/sending/dns_reply.h"

namespace crashreport {

namespace {

constexpr int kTypeMX = 15;
constexpr int kClassIN = 1;
constexpr size_t kHeaderSize = 12;
// A name's text, as DNS bounds it.
constexpr size_t kMaxNameLength = 255;
// Compression pointers followed in one name; a loop fails instead of hanging.
constexpr int kMaxPointerJumps = 16;

// Reads a big-endian 16-bit field at `at`; callers first check that both bytes lie inside the
// data.
uint16_t Word(std::string_view data, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(data[at]) << 8 |
                                 static_cast<uint8_t>(data[at + 1]));
}

bool LabelCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '_';
}

// Reads the name at `at` (moved past it); false when it is damaged.
bool ReadName(std::string_view reply, size_t& at, std::string& name) {
    name.clear();
    size_t pos = at;
    bool jumped = false;
    int jumps = 0;
    while (true) {
        // Every step checks pos against the size, because a pointer can land anywhere in the
        // reply.
        if (pos >= reply.size()) return false;
        const uint8_t length = static_cast<uint8_t>(reply[pos]);
        // A zero length ends the name. `at` moves past it only when no pointer was followed; after
        // a pointer, the name in place ended with the pointer's two bytes.
        if (length == 0) {
            if (!jumped) at = pos + 1;
            break;
        }
        // A length byte of 192 or more starts a two-byte pointer whose low 14 bits give an offset
        // from the start of the reply: 0xC0 0x0C points to offset 12, the first question's name.
        if (length >= 192) {
            if (pos + 1 >= reply.size() || ++jumps > kMaxPointerJumps) return false;
            if (!jumped) at = pos + 2;
            jumped = true;
            pos = static_cast<size_t>(length - 192) << 8 | static_cast<uint8_t>(reply[pos + 1]);
            continue;
        }
        // Lengths from 64 to 191 are neither labels nor pointers and fail. A label that runs past
        // the end also fails.
        if (length >= 64 || pos + 1 + length > reply.size()) return false;
        const std::string_view label = reply.substr(pos + 1, length);
        for (char c : label)
            if (!LabelCharacter(c)) return false;
        if (!name.empty()) name += '.';
        name += label;
        // The dotted text is bounded, so long pointer chains cannot grow the name past 255
        // characters.
        if (name.size() > kMaxNameLength) return false;
        pos += 1 + length;
    }
    return true;
}

}  // namespace

std::string BuildMXQuery(std::string_view domain, uint16_t id) {
    while (domain.ends_with('.')) domain.remove_suffix(1);
    if (domain.empty() || domain.size() > kMaxNameLength) return {};
    std::string query;
    query += static_cast<char>(id >> 8);
    query += static_cast<char>(id & 0xFF);
    query += std::string("\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10);
    size_t start = 0;
    // For "mail.example.test" the labels mail, example and test are each written after their
    // length byte; start ends at size + 1. An empty label, as in "a..b", fails.
    while (start <= domain.size()) {
        size_t end = domain.find('.', start);
        if (end == std::string_view::npos) end = domain.size();
        const std::string_view label = domain.substr(start, end - start);
        if (label.empty() || label.size() >= 64) return {};
        for (char c : label)
            if (!LabelCharacter(c)) return {};
        query += static_cast<char>(label.size());
        query += label;
        start = end + 1;
    }
    query += '\0';
    query += std::string("\x00\x0F\x00\x01", 4);
    return query;
}

TMXAnswer ParseMXReply(std::string_view reply, uint16_t id, std::string_view domain,
                       std::string& host) {
    host.clear();
    // A reply shorter than the header, or with another id, is not ours. Flag bit 0x8000 marks a
    // reply rather than a question.
    if (reply.size() < kHeaderSize || Word(reply, 0) != id) return TMXAnswer::NotOurs;
    const uint16_t flags = Word(reply, 2);
    if ((flags & 0x8000) == 0) return TMXAnswer::NotOurs;
    const int rcode = flags & 0x000F;
    // rcode 3 means the domain does not exist. Any other nonzero rcode, or the truncation bit
    // 0x0200, makes the reply Damaged.
    if (rcode == 3) return TMXAnswer::NoSuchDomain;
    if (rcode != 0 || (flags & 0x0200) != 0) return TMXAnswer::Damaged;
    const int questions = Word(reply, 4);
    const int answers = Word(reply, 6);
    size_t at = kHeaderSize;
    std::string name;
    // Each question is a name plus four bytes of type and class, which are skipped unread.
    for (int q = 0; q < questions; ++q) {
        if (!ReadName(reply, at, name) || at + 4 > reply.size()) return TMXAnswer::Damaged;
        at += 4;
    }
    int best = -1;
    for (int a = 0; a < answers; ++a) {
        // Each answer has ten fixed bytes after its name: type, class, a four-byte time to live,
        // and the data length at offset 8.
        if (!ReadName(reply, at, name) || at + 10 > reply.size()) return TMXAnswer::Damaged;
        const int type = Word(reply, at);
        const int klass = Word(reply, at + 2);
        const size_t length = Word(reply, at + 8);
        at += 10;
        // The data must lie inside the reply even for records of other types, which are skipped by
        // their length.
        if (at + length > reply.size()) return TMXAnswer::Damaged;
        if (type == kTypeMX && klass == kClassIN) {
            if (length < 3) return TMXAnswer::Damaged;
            const int preference = Word(reply, at);
            size_t exchanger = at + 2;
            std::string target;
            // The name is read in a view cut at the record's end, so it cannot run into the next
            // record. Its pointers can still reach earlier bytes.
            if (!ReadName(reply.substr(0, at + length), exchanger, target))
                return TMXAnswer::Damaged;
            // The lowest preference wins and a tie keeps the earlier answer: preferences 20 (a),
            // 10 (b), 10 (c) give b. An empty target is skipped.
            if (!target.empty() && (best < 0 || preference < best)) {
                best = preference;
                host = target;
            }
        }
        at += length;
    }
    // best is still -1 when no usable MX answer came, even if the reply held other records.
    if (best < 0) {
        // Without an MX answer the domain is its own exchanger.
        host = std::string(domain);
        while (host.ends_with('.')) host.pop_back();
    }
    return TMXAnswer::Found;
}

}  // namespace crashreport
