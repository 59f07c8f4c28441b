/*
 * Reads and writes a module's library data: MD5 key derivation and a length-preserving block
 * cipher that hide debug names, variable-length line records and dotted name parts for the debug
 * information, and zlib framing for the options and debug parts. BuildDebugInformation passes each
 * unit's rows to UnitWriter, which encodes records with WriteLineRecord and names with WriteName.
 * BuildLibraryData then puts the options, a check value and that debug information behind a fixed
 * head. Reading goes the other way: LibraryDataHeadSize says how many bytes the head needs,
 * ParseLibraryData decodes it, CheckValueMatches tests the key, and UnpackDebugInformation
 * inflates the rest under size caps. Fields and Inflater turn short or damaged input into
 * EDebugDataError.
 */
#include "crashreport/options/debugformat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "codecs/limits.h"
#include "crashreport/options/limits.h"
#include "crashreport/options/options_stream.h"

namespace crashreport {

namespace {

// ---- little-endian fields ---------------------------------------------------

void putU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void putU32(std::string& out, uint32_t v) {
    // Emits the bytes from least to most significant, so 0x11223344 becomes 44 33 22 11.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(v >> shift & 0xFF));
}

// Reads fields from a byte range; running past its end throws.
class Fields {
  public:
    // pos lets a reader start inside data, as the trailer and options-size readers do.
    explicit Fields(std::string_view data, size_t pos = 0) : data_(data), pos_(pos) {}

    std::string_view Take(size_t count) {
        // Compares count against the bytes left rather than adding it to pos_, so a huge count
        // from damaged data cannot wrap the sum and slip past the check.
        if (count > data_.size() - pos_) throw EDebugDataError("library data ends early");
        const std::string_view piece = data_.substr(pos_, count);
        pos_ += count;
        return piece;
    }
    uint32_t U32() {
        const std::string_view b = Take(4);
        return static_cast<uint32_t>(static_cast<uint8_t>(b[0])) |
               static_cast<uint32_t>(static_cast<uint8_t>(b[1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(b[2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(b[3])) << 24;
    }
    uint16_t U16() {
        const std::string_view b = Take(2);
        return static_cast<uint16_t>(static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8);
    }
    std::string_view Rest() { return Take(data_.size() - pos_); }
    [[nodiscard]] size_t Position() const { return pos_; }

  private:
    std::string_view data_;
    size_t pos_;
};

// ---- MD5 (RFC 1321) ---------------------------------------------------------

constexpr uint32_t md5Shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t md5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// One MD5 compression over a 64-byte block: the block is read as sixteen little-endian words and
// mixed into state over 64 steps, four rounds of sixteen.
void md5Block(std::array<uint32_t, 4>& state, const uint8_t* block) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
        m[i] = static_cast<uint32_t>(block[4 * i]) | static_cast<uint32_t>(block[4 * i + 1]) << 8 |
               static_cast<uint32_t>(block[4 * i + 2]) << 16 |
               static_cast<uint32_t>(block[4 * i + 3]) << 24;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        // Each round has its own boolean function and its own order of message words; g picks the
        // word that step i adds.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t rotated = a + f + md5Sines[i] + m[g];
        // The four words rotate one place each step; only b takes the new rotated sum, which is
        // built from the old a.
        a = d;
        d = c;
        c = b;
        b += rotated << md5Shifts[i] | rotated >> (32 - md5Shifts[i]);
    }
    // The block's result is added to the incoming state, so successive blocks chain.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// ---- the block cipher ---------------------------------------------------------

constexpr uint32_t cipherDelta = 0x9E3779B9;
constexpr uint32_t cipherRounds = 32;

// Cipher words are big-endian, unlike the little-endian file fields around them.
uint32_t loadBigEndian(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void storeBigEndian(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Enciphers one 8-byte block in place as two 32-bit halves over 32 rounds; l mixes with key words
// 0 and 1, r with words 2 and 3, and sum grows by cipherDelta each round.
void encipherBlock(const TCipherKey& key, uint8_t* block) {
    const auto& k = key.Words;
    uint32_t l = loadBigEndian(block), r = loadBigEndian(block + 4), sum = 0;
    for (uint32_t i = 0; i < cipherRounds; ++i) {
        sum += cipherDelta;
        l += (r << 4) + (r ^ k[0]) + ((r >> 5) ^ sum) + k[1];
        r += (l << 4) + (l ^ k[2]) + ((l >> 5) ^ sum) + k[3];
    }
    storeBigEndian(block, l);
    storeBigEndian(block + 4, r);
}

void decipherBlock(const TCipherKey& key, uint8_t* block) {
    const auto& k = key.Words;
    uint32_t l = loadBigEndian(block), r = loadBigEndian(block + 4);
    // sum starts where enciphering left it after 32 rounds, because the product wraps modulo 2^32
    // exactly as the repeated additions did; each round undoes r before l, the reverse of
    // encipherBlock.
    uint32_t sum = cipherDelta * cipherRounds;
    for (uint32_t i = 0; i < cipherRounds; ++i) {
        r -= (l << 4) + (l ^ k[2]) + ((l >> 5) ^ sum) + k[3];
        l -= (r << 4) + (r ^ k[0]) + ((r >> 5) ^ sum) + k[1];
        sum -= cipherDelta;
    }
    storeBigEndian(block, l);
    storeBigEndian(block + 4, r);
}

// ---- names --------------------------------------------------------------------

constexpr uint8_t namePartFollows = 0x80;

// Splits a long name at its points so every part fits a length byte; a
// stretch between points that is still too long is cut and marked "~".
std::vector<std::string> nameParts(std::string_view name) {
    // Greedily joins the dot-separated pieces while the joined text fits MaxNamePart, and starts a
    // new part otherwise; the dot between two parts is dropped because ReadName puts it back.
    // Example: a 100-byte piece and then a 40-byte one give two parts, since 100 + 1 + 40 exceeds
    // 127.
    std::vector<std::string> parts;
    std::string current;
    size_t start = 0;
    // The <= lets a trailing dot yield a final empty piece, so "a." keeps its dot; an empty name
    // gives one empty part.
    while (start <= name.size()) {
        size_t dot = name.find('.', start);
        if (dot == std::string_view::npos) dot = name.size();
        std::string piece(name.substr(start, dot - start));
        // 126 bytes plus the marker keep the piece at exactly MaxNamePart.
        if (piece.size() > MaxNamePart) piece = piece.substr(0, MaxNamePart - 1) + "~";
        // Only the first piece starts current without a dot; any later piece brings its dot even
        // when current is empty, so a leading dot survives.
        if (current.empty() && start == 0) {
            current = piece;
        } else if (current.size() + 1 + piece.size() <= MaxNamePart) {
            current += "." + piece;
        } else {
            parts.push_back(current);
            current = piece;
        }
        start = dot + 1;
    }
    parts.push_back(current);
    return parts;
}

void writeNamePart(std::string& out, std::string_view part, bool more, const TCipherKey& key) {
    // Parts are at most 127 bytes, so bit 7 of the length byte is free for the continuation flag;
    // the length fits the enciphered bytes too, because EncryptBlocks keeps the length.
    out.push_back(static_cast<char>(part.size() | (more ? namePartFollows : 0)));
    std::string bytes(part);
    EncryptBlocks(key, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    out += bytes;
}

// The code step a unit's last record takes: the tail of the unit's code
// belongs to the last record anyway.
uint32_t lastCodeStep(uint32_t remaining) {
    // Only 0, when no code is left, or 1 is stored; the unit header carries the full code size up
    // to codeEnd.
    return remaining == 0 ? 0 : 1;
}

// Encodes units into out and counts them in units, so BuildDebugInformation can put the count in
// front once every unit is written.
struct UnitWriter {
    const TCipherKey& key;
    std::string& out;
    uint32_t units = 0;

    // Writes rows [first, end) of u as one unit; `announce` is the procedure
    // the first row continues when it starts none itself.
    void Write(const TUnitRows& u, size_t first, size_t end, uint32_t codeEnd,
               const std::string& announce) {
        // The line table is built apart first, because the unit header written below needs its
        // size before its bytes.
        std::string table;
        std::string previousClass;
        for (size_t k = first; k < end; ++k) {
            const TLineRow& row = u.Rows[k];
            const bool last = k + 1 == end;
            TLineRecord record;
            // Steps before the last are differences to the next row; BuildDebugInformation splits
            // runs so they stay within maxStep with a rising line, otherwise WriteLineRecord would
            // throw.
            record.CodeStep =
                last ? lastCodeStep(codeEnd - row.Offset) : u.Rows[k + 1].Offset - row.Offset;
            record.LineStep = last ? 1 : static_cast<uint32_t>(u.Rows[k + 1].Line - row.Line);
            // Only the run's first row falls back to announce, so a unit that continues a
            // procedure after a split names it again at its start.
            const std::string& procedure =
                !row.Procedure.empty() ? row.Procedure : (k == first ? announce : row.Procedure);
            record.HasName = !procedure.empty();
            WriteLineRecord(table, record);
            if (!record.HasName) continue;
            const size_t dot = procedure.find('.');
            const std::string cls = dot == std::string::npos ? "" : procedure.substr(0, dot);
            // A name whose class matches the previous name in this table is stored from its dot
            // on, e.g. "A.Show" after "A.Hide" becomes ".Show"; previousClass starts empty for
            // each unit.
            if (!cls.empty() && cls == previousClass) {
                WriteName(table, procedure.substr(dot), key);
            } else {
                WriteName(table, procedure, key);
            }
            previousClass = cls;
        }
        // Unit header: name, first line, start offset, code size from the first row to codeEnd,
        // then the table size and the table.
        WriteName(out, u.Name, key);
        putU32(out, static_cast<uint32_t>(u.Rows[first].Line));
        putU32(out, u.Rows[first].Offset);
        putU32(out, codeEnd - u.Rows[first].Offset);
        putU32(out, static_cast<uint32_t>(table.size()));
        out += table;
        ++units;
    }
};

// Largest steps a single record can hold.
constexpr uint32_t maxStep = 65536;

// The fixed start of library data: magic, version, date and the size of the
// symbol table.
constexpr size_t fixedHeadSize = 18;

// Inflating a part of unknown length grows its output by this much at a
// time.
constexpr size_t inflateStep = 64 * 1024;

// A zlib inflate state over one input, freed however the inflate ends: an
// error, a cap, or an allocation that throws in between. `what` names the
// input in its errors ("the debug information is cut short").
class Inflater {
  public:
    Inflater(std::string_view input, std::string what) : what_(std::move(what)) {
        // The size check comes before inflateInit, so a throw here leaves no zlib state to free.
        if (input.size() > std::numeric_limits<uInt>::max()) Fail("is too large to inflate");
        const int code = inflateInit(&z_);
        // A memory failure is reported as std::bad_alloc and other init failures as
        // EDebugDataError, the same split Inflate makes for its codes.
        if (code == Z_MEM_ERROR) throw std::bad_alloc();
        if (code != Z_OK) Fail("cannot be inflated");
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        z_.avail_in = static_cast<uInt>(input.size());
    }
    ~Inflater() { inflateEnd(&z_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates into [out, out + size) until it is full, the stream ends or
    // the input runs out; the bytes produced. EDebugDataError when the
    // stream is damaged.
    size_t Inflate(char* out, size_t size) {
        // Once the stream has ended nothing more comes, which lets callers probe for extra bytes
        // with a one-byte Inflate.
        if (ended_) return 0;
        z_.next_out = reinterpret_cast<Bytef*>(out);
        z_.avail_out = static_cast<uInt>(size);
        const int code = inflate(&z_, Z_NO_FLUSH);
        // Counted before the code is judged, so bytes produced by the call that ends the stream
        // are still returned.
        const size_t produced = size - z_.avail_out;
        switch (code) {
            case Z_STREAM_END:
                ended_ = true;
                break;
            case Z_OK:
            case Z_BUF_ERROR:  // no progress: the input ran out
                break;
            case Z_MEM_ERROR:
                throw std::bad_alloc();
            default:
                Fail(z_.msg != nullptr ? "is damaged (" + std::string(z_.msg) + ")" : "is damaged");
        }
        return produced;
    }
    // Inflates exactly `size` bytes into out, or fails: the stream ends or
    // the input runs out before.
    void Fill(char* out, size_t size) {
        // A stream that ends exactly at size still counts as filled; only fewer bytes fail.
        if (Inflate(out, size) < size) Fail("is cut short");
    }
    // The stream has ended, its check value matched.
    [[nodiscard]] bool Ended() const { return ended_; }
    [[noreturn]] void Fail(const std::string& why) const {
        throw EDebugDataError(what_ + " " + why);
    }

  private:
    z_stream z_{};
    std::string what_;
    bool ended_ = false;
};

}  // namespace

TMD5Digest MD5Digest(const void* data, size_t length) {
    std::array<uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    // Whole 64-byte blocks are hashed straight from the input; the rest goes through tail with the
    // padding.
    for (; length - done >= 64; done += 64) md5Block(state, bytes + done);
    uint8_t tail[128] = {};
    const size_t rest = length - done;
    if (rest > 0) std::memcpy(tail, bytes + done, rest);
    tail[rest] = 0x80;
    // The 0x80 marker plus the 8-byte bit length need 9 bytes, so with 56 or more bytes left a
    // second block is used. Example: length 60 puts the marker at tail[60] and the length in
    // tail[120..127].
    const size_t tailLength = rest < 56 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(length) * 8;
    for (int i = 0; i < 8; ++i) tail[tailLength - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
    md5Block(state, tail);
    if (tailLength == 128) md5Block(state, tail + 64);
    TMD5Digest digest;
    // The digest bytes are the state words in little-endian order, word 0 first.
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(state[i / 4] >> (8 * (i % 4)));
    return digest;
}

TCipherKey CipherKeyOf(std::string_view password) {
    const TMD5Digest digest = MD5Digest(password.data(), password.size());
    TCipherKey key;
    // Digest bytes 0 to 3, read big-endian, become word 0, and so on for the other three words.
    for (int i = 0; i < 4; ++i) key.Words[i] = loadBigEndian(digest.data() + 4 * i);
    return key;
}

void EncryptBlocks(const TCipherKey& key, uint8_t* data, size_t count) {
    uint8_t previous[8];
    // Each full block is XOR-ed with the previous cipher block before it is enciphered, so equal
    // plain blocks give different cipher blocks.
    std::memset(previous, 0xFF, sizeof previous);
    size_t at = 0;
    for (; count - at >= 8; at += 8) {
        for (int i = 0; i < 8; ++i) data[at + i] ^= previous[i];
        encipherBlock(key, data + at);
        std::memcpy(previous, data + at, 8);
    }
    // A tail shorter than 8 bytes is XOR-ed with the enciphered last cipher block, or with the
    // enciphered starting bytes when there is no full block, so the output is as long as the
    // input; a 4-byte check value takes only this path.
    if (at < count) {
        encipherBlock(key, previous);
        for (size_t i = 0; at + i < count; ++i) data[at + i] ^= previous[i];
    }
}

void DecryptBlocks(const TCipherKey& key, uint8_t* data, size_t count) {
    uint8_t previous[8];
    std::memset(previous, 0xFF, sizeof previous);
    size_t at = 0;
    for (; count - at >= 8; at += 8) {
        uint8_t cipher[8];
        // The cipher block is saved before it is deciphered in place, because the next block
        // chains on the cipher text, not the plain text.
        std::memcpy(cipher, data + at, 8);
        decipherBlock(key, data + at);
        for (int i = 0; i < 8; ++i) data[at + i] ^= previous[i];
        std::memcpy(previous, cipher, 8);
    }
    if (at < count) {
        // The tail uses encipherBlock, not decipherBlock: previous holds the same last cipher
        // block as in EncryptBlocks, so XOR with the same keystream undoes it.
        encipherBlock(key, previous);
        for (size_t i = 0; at + i < count; ++i) data[at + i] ^= previous[i];
    }
}

void WriteLineRecord(std::string& out, const TLineRecord& r) {
    // A line step of 0 cannot be stored, because every form stores dL as LineStep - 1.
    if (r.LineStep < 1 || r.LineStep > maxStep || r.CodeStep > maxStep) {
        throw EDebugDataError("line record step out of range");
    }
    const uint32_t dL = r.LineStep - 1;
    if (r.CodeStep >= 1) {
        const uint32_t dA = r.CodeStep - 1;
        // Forms go from the shortest up. One byte without a name: bit 0 clear, dL in bits 6-7, dA
        // in bits 1-5. Example: LineStep 2 and CodeStep 5 give dL 1, dA 4 and the byte 0x48.
        if (!r.HasName && dL < 4 && dA < 32) {
            out.push_back(static_cast<char>(dL << 6 | dA << 1));
            return;
        }
        // One byte with a name: low bits 01, dA in bits 2-4, dL in bits 5-7. Example: LineStep 3
        // and CodeStep 4 give 0x4D.
        if (r.HasName && dL < 8 && dA < 8) {
            out.push_back(static_cast<char>(dL << 5 | dA << 2 | 1));
            return;
        }
        // Two bytes: low bits 11, bit 2 the name flag, bit 3 clear, dA in bits 4-10, dL in bits
        // 11-15.
        if (dL < 32 && dA < 128) {
            const uint32_t w = dL << 11 | dA << 4 | (r.HasName ? 4u : 0u) | 3;
            putU16(out, static_cast<uint16_t>(w));
            return;
        }
    }
    // The four-byte form: a 12-bit code step (4095 standing for 0) and a
    // 16-bit line step; the pair 4094/0xFFFE announces two 16-bit steps.
    const uint32_t codeField = r.CodeStep == 0 ? 4095 : r.CodeStep - 1;
    const uint32_t flags = (r.HasName ? 4u : 0u) | 8 | 3;
    // Bit 3 set marks the four-byte form. codeField is at most 4095 only for CodeStep up to 4096;
    // larger steps, and the one pair that would read as the escape, take the escape form.
    if (codeField <= 4095 && !(codeField == 4094 && dL == 0xFFFE)) {
        putU32(out, (codeField << 16 | dL) << 4 | flags);
        return;
    }
    // Escape: the marker word, then dL and CodeStep - 1 as 16-bit fields; ReadLineRecord reads it
    // as an escape only for versions above 422.
    putU32(out, (0x0FFEu << 16 | 0xFFFEu) << 4 | flags);
    putU16(out, static_cast<uint16_t>(dL));
    putU16(out, static_cast<uint16_t>(r.CodeStep - 1));
}

std::optional<TLineRecord> ReadLineRecord(std::string_view table, size_t& pos, uint16_t version) {
    // nullopt comes both at the table's end and inside a record cut short.
    if (pos >= table.size()) return std::nullopt;
    const auto byte = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(table[i]));
    };
    const uint32_t f = byte(pos);
    TLineRecord r;
    // The low bits pick the form as WriteLineRecord lays it out: bit 0 clear is the unnamed byte,
    // 01 the named byte, and bit 3 then tells two bytes from four.
    if ((f & 1) == 0) {
        r.LineStep = (f >> 6) + 1;
        r.CodeStep = ((f >> 1) & 31) + 1;
        pos += 1;
        return r;
    }
    if ((f & 3) == 1) {
        r.LineStep = (f >> 5) + 1;
        r.CodeStep = ((f >> 2) & 7) + 1;
        r.HasName = true;
        pos += 1;
        return r;
    }
    r.HasName = (f & 4) != 0;
    if ((f & 8) == 0) {
        // Each size check runs before pos moves, so pos advances only over a whole record.
        if (table.size() - pos < 2) return std::nullopt;
        const uint32_t w = f | byte(pos + 1) << 8;
        r.LineStep = (w >> 11) + 1;
        r.CodeStep = ((w >> 4) & 127) + 1;
        pos += 2;
        return r;
    }
    if (table.size() - pos < 4) return std::nullopt;
    const uint32_t d = f | byte(pos + 1) << 8 | byte(pos + 2) << 16 | byte(pos + 3) << 24;
    const uint32_t x = d >> 4;
    pos += 4;
    // For version 422 or below the same bits are read as an ordinary four-byte record.
    if (x == 0x0FFEFFFE && version > 422) {
        if (table.size() - pos < 4) return std::nullopt;
        r.LineStep = (byte(pos) | byte(pos + 1) << 8) + 1;
        r.CodeStep = (byte(pos + 2) | byte(pos + 3) << 8) + 1;
        pos += 4;
        return r;
    }
    r.LineStep = (x & 0xFFFF) + 1;
    // Code field 4095 stands for a step of 0, which no other form can store.
    r.CodeStep = (x >> 16) == 4095 ? 0 : (x >> 16) + 1;
    return r;
}

void WriteName(std::string& out, std::string_view name, const TCipherKey& key) {
    // Each part is enciphered separately, so ReadName can decipher the name part by part.
    const std::vector<std::string> parts = nameParts(name);
    for (size_t i = 0; i < parts.size(); ++i)
        writeNamePart(out, parts[i], i + 1 < parts.size(), key);
}

std::optional<TRawName> ReadName(std::string_view data, size_t& pos, uint16_t version,
                                 const TCipherKey* key) {
    TRawName name;
    std::vector<std::string> parts;
    for (bool more = true; more;) {
        if (pos >= data.size()) return std::nullopt;
        size_t length = static_cast<uint8_t>(data[pos++]);
        // Before version 502 the length byte has no continuation bit, so a name is one part of up
        // to 255 bytes.
        more = version > 501 && (length & namePartFollows) != 0;
        if (more) length &= ~static_cast<size_t>(namePartFollows);
        // Checked against the bytes left, so a damaged length cannot read past the data.
        if (length > data.size() - pos) return std::nullopt;
        std::string part(data.substr(pos, length));
        pos += length;
        if (version < 500) {
            for (char& c : part) c = static_cast<char>(static_cast<uint8_t>(c) ^ ScrambleByte);
        } else if (key != nullptr) {
            DecryptBlocks(*key, reinterpret_cast<uint8_t*>(part.data()), part.size());
        }
        parts.push_back(std::move(part));
    }
    // Without a key the enciphered parts are not joined into text but kept apart for the caller.
    if (version >= 500 && key == nullptr) {
        name.RawParts = std::move(parts);
        return name;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) name.Text += '.';
        name.Text += parts[i];
    }
    return name;
}

// Units go into body as they are counted, and the count is put in front at the end, because it is
// known only after the splits.
std::string BuildDebugInformation(const std::vector<TUnitRows>& units, const TCipherKey& key) {
    std::string body;
    UnitWriter writer{key, body};
    for (const TUnitRows& u : units) {
        // A unit with no rows writes nothing and is not counted.
        if (u.Rows.empty()) continue;
        std::string current;  // the procedure the rows are in
        size_t first = 0;
        for (size_t k = 0; k < u.Rows.size(); ++k) {
            const bool lastRow = k + 1 == u.Rows.size();
            const bool split =
                !lastRow && (u.Rows[k + 1].Line <= u.Rows[k].Line ||
                             static_cast<uint32_t>(u.Rows[k + 1].Line - u.Rows[k].Line) > maxStep ||
                             u.Rows[k + 1].Offset - u.Rows[k].Offset > maxStep);
            if (!split && !lastRow) continue;
            // A run's code ends where the next row starts; only the unit's final run uses CodeEnd.
            const uint32_t end = lastRow ? u.CodeEnd : u.Rows[k + 1].Offset;
            writer.Write(u, first, k + 1, end, current);
            // current becomes the last procedure named in the written run, so the next run can
            // announce it; it starts empty for each input unit.
            for (size_t i = first; i <= k; ++i) {
                if (!u.Rows[i].Procedure.empty()) current = u.Rows[i].Procedure;
            }
            first = k + 1;
        }
    }
    std::string out;
    putU32(out, writer.units);
    return out + body;
}

// The debug-data tool links this file without the runtime, so the format
// calls zlib itself instead of the codec library's blocks.
std::string Compress(std::string_view data) {
    // compressBound gives the worst-case size, so one compress2 call is enough; the buffer is then
    // cut down to the bytes written.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw EDebugDataError("cannot compress");
    }
    out.resize(size);
    return out;
}

std::string Decompress(std::string_view data, size_t limit) {
    // The output grows one chunk at a time instead of being sized up front, so only what the
    // stream yields is allocated, and never more than limit.
    Inflater z(data, "compressed library data");
    std::string out;
    while (!z.Ended()) {
        // Reaching limit before the stream has ended fails here, before any more is allocated.
        if (out.size() >= limit)
            z.Fail("inflates to more than " + std::to_string(limit) + " bytes");
        const size_t at = out.size();
        // Example: a limit of 100000 gives chunks of 65536 and then 34464 bytes.
        const size_t chunk = std::min(inflateStep, limit - at);
        out.resize(at + chunk);
        const size_t produced = z.Inflate(out.data() + at, chunk);
        out.resize(at + produced);
        // A short chunk without the stream end means the input ran out.
        if (produced < chunk && !z.Ended()) z.Fail("is cut short");
    }
    return out;
}

std::string BuildLibraryData(double compileDate, const std::vector<TDebugSymbol>& symbols,
                             std::string_view options, std::string_view debugInformation,
                             const TCipherKey& key) {
    // A reporter would refuse it: no line of the program could be named.
    if (debugInformation.size() > kMaxDebugInformationSize) {
        throw EDebugDataError("the debug information is larger than the reporter reads");
    }
    std::string out;
    putU32(out, LibraryDataMagic);
    putU16(out, LibraryDataVersion);
    char date[8];
    // The date's eight bytes are copied as they lie in memory.
    std::memcpy(date, &compileDate, sizeof date);
    out.append(date, sizeof date);
    // Nine bytes per symbol: the id byte, the offset and four zero bytes.
    putU32(out, static_cast<uint32_t>(symbols.size() * 9));
    for (const TDebugSymbol& s : symbols) {
        out.push_back(static_cast<char>(s.Id));
        putU32(out, s.Offset);
        putU32(out, 0);
    }
    const std::string packedOptions = Compress(options);
    putU32(out, static_cast<uint32_t>(packedOptions.size()));
    out += packedOptions;
    std::string check;
    putU32(check, LibraryDataMagic);
    // The 4-byte magic is shorter than a cipher block, so it is only XOR-ed with the enciphered
    // starting bytes; CheckValueMatches reverses this with the same key.
    EncryptBlocks(key, reinterpret_cast<uint8_t*>(check.data()), check.size());
    out += check;
    std::string debug;
    // The length goes inside the compressed stream, ahead of the bytes, so UnpackDebugInformation
    // learns N from the first inflated bytes and can check it before allocating.
    putU32(debug, static_cast<uint32_t>(debugInformation.size()));
    debug += debugInformation;
    out += Compress(debug);
    return out;
}

std::optional<uint16_t> LibraryDataVersionOf(std::string_view data) {
    // Data too short for magic and version gives nullopt instead of letting Fields throw.
    if (data.size() < 6) return std::nullopt;
    Fields f(data);
    if (f.U32() != LibraryDataMagic) return std::nullopt;
    return f.U16();
}

TLibraryDataParts ParseLibraryData(std::string_view data, const TCipherKey& key,
                                   bool withDebugInformation) {
    Fields f(data);
    if (f.U32() != LibraryDataMagic) throw EDebugDataError("no library data");
    TLibraryDataParts parts;
    parts.Version = f.U16();
    if (parts.Version < SplitDataVersion) {
        throw EDebugDataError("library data of an unsupported version");
    }
    std::memcpy(&parts.CompileDate, f.Take(8).data(), 8);
    const uint32_t symbolBytes = f.U32();
    Fields symbols(f.Take(symbolBytes));
    // Any bytes after the last whole 9-byte entry are skipped.
    for (uint32_t i = 0; i + 9 <= symbolBytes; i += 9) {
        TDebugSymbol s;
        s.Id = static_cast<uint8_t>(symbols.Take(1)[0]);
        s.Offset = symbols.U32();
        symbols.Take(4);
        parts.Symbols.push_back(s);
    }
    // The options inflate under kMaxInflatedPart, whatever size the stream would reach.
    parts.Options = Decompress(f.Take(f.U32()), kMaxInflatedPart);
    parts.NamesReadable = CheckValueMatches(f.Take(CheckValueSize), key);
    // Everything after the check value is the compressed debug part; without withDebugInformation
    // it is neither read nor needed.
    if (withDebugInformation) parts.DebugInformation = UnpackDebugInformation(f.Rest());
    return parts;
}

size_t LibraryDataHeadSize(std::string_view prefix) {
    // First asks for the fixed head: magic, version, date and symbol-table size, 4 + 2 + 8 + 4
    // bytes.
    if (prefix.size() < fixedHeadSize) return fixedHeadSize;
    Fields f(prefix);
    if (f.U32() != LibraryDataMagic || f.U16() < SplitDataVersion) {
        throw EDebugDataError("no library data of a split version");
    }
    f.Take(8);
    // The size of the compressed options follows the symbol table.
    const size_t optionsSizeAt = fixedHeadSize + size_t{f.U32()};
    // Example: with a 27-byte symbol table the options size sits at 45, so 49 bytes are needed,
    // and then the head is 49 + L2 + 4 bytes.
    if (prefix.size() < optionsSizeAt + 4) return optionsSizeAt + 4;
    return optionsSizeAt + 4 + Fields(prefix, optionsSizeAt).U32() + CheckValueSize;
}

bool CheckValueMatches(std::string_view check, const TCipherKey& key) {
    std::string value(check);
    DecryptBlocks(key, reinterpret_cast<uint8_t*>(value.data()), value.size());
    // The size is compared first, so a value of the wrong length is rejected without being read as
    // a field.
    return value.size() == CheckValueSize && Fields(value).U32() == LibraryDataMagic;
}

std::string UnpackDebugInformation(std::string_view packed, const TDebugBufferSource& buffer) {
    Inflater z(packed, "the debug information");
    char lengthBytes[4];
    // The first four inflated bytes are N, little-endian.
    z.Fill(lengthBytes, sizeof lengthBytes);
    const uint32_t length = Fields(std::string_view(lengthBytes, sizeof lengthBytes)).U32();
    const auto announces = [&](std::string_view beyond) {
        z.Fail("announces " + std::to_string(length) + " bytes, more than " + std::string(beyond));
    };
    if (length > kMaxDebugInformationSize) {
        announces("the " + std::to_string(kMaxDebugInformationSize) + " allowed");
    }
    // A length larger than the compressed bytes could hold at the codec ratio cap is refused
    // before any buffer is made for it.
    if (length > packed.size() * codecs::kMaxDeflateRatio) {
        announces("its " + std::to_string(packed.size()) + " compressed bytes can hold");
    }
    // The caller's buffer source lets it choose where the N bytes live.
    std::string debug = buffer ? buffer(length) : std::string(length, '\0');
    // A buffer of any other size would not match what Fill writes, so it is treated as a failed
    // allocation.
    if (debug.size() != length) throw std::bad_alloc();
    z.Fill(debug.data(), length);
    // The stream must end right after N bytes: one more byte means the data is longer than it
    // announces, and no end after that means the input ran out before zlib's end.
    if (!z.Ended()) {
        char beyond;
        if (z.Inflate(&beyond, 1) != 0) z.Fail("is damaged: longer than it announces");
        if (!z.Ended()) z.Fail("is cut short");
    }
    return debug;
}

std::string AppendedForm(std::string_view data) {
    std::string out(data);
    // The trailer follows the data: its size, then the magic as the last four bytes.
    putU32(out, static_cast<uint32_t>(data.size()));
    putU32(out, LibraryDataMagic);
    return out;
}

std::optional<std::string_view> FindAppendedData(std::string_view file) {
    if (file.size() < 8) return std::nullopt;
    Fields trailer(file, file.size() - 8);
    const uint32_t size = trailer.U32();
    // The size must fit in front of the trailer. Example: a 1000-byte file whose trailer says 200
    // gives the data at bytes 792 to 991.
    if (trailer.U32() != LibraryDataMagic || size > file.size() - 8) return std::nullopt;
    return file.substr(file.size() - 8 - size, size);
}

}  // namespace crashreport
