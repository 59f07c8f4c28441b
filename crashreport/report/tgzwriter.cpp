/*
 * Builds a ".tgz" file in memory and writes it in one step. AddFile and AddStream append a
 * 512-byte tar header and the zero-padded data to `tar_` for each file. GzipMember adds the two
 * closing zero blocks, compresses the image through the zlib block codec and wraps the raw deflate
 * data in a single gzip member. Save writes that member to the file. KeptCopyName and
 * TrimKeptCopies name and prune the "CompressFiles_<time>.tgz" copies kept in the log file's
 * folder.
 */
#include "crashreport/report/tgzwriter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/crc32.h"
#include "codecs/zblock.h"
#include "runtime/exceptions.h"
#include "runtime/os/files.h"
#include "runtime/os/paths.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

// Tar pads headers, file data and the archive's end to this block size.
constexpr size_t blockSize = 512;
// The header's fields: offset and size.
struct Field {
    size_t offset, size;
};
constexpr Field nameField{0, 100};
constexpr Field modeField{100, 8};
constexpr Field ownerField{108, 8};
constexpr Field groupField{116, 8};
constexpr Field sizeField{124, 12};
constexpr Field timeField{136, 12};
constexpr Field checksumField{148, 8};
constexpr size_t typeOffset = 156;
// The magic sits far past the other fields; the bytes between them stay zero.
constexpr Field magicField{257, 8};
// Readable by everyone, writable by the owner: the files come out of the
// archive as ordinary files.
constexpr uint64_t fileMode = 0644;
// Eleven octal digits: sizes and times up to this fit.
constexpr uint64_t largestNumber = 077777777777;
// Kept copies beyond this many are deleted, the oldest first.
constexpr size_t keptCopies = 10;

// Only names starting with this prefix and ending with this extension are treated as kept copies.
constexpr std::u16string_view keptPrefix = u"CompressFiles";
constexpr std::u16string_view keptExtension = u".tgz";

// `digits` octal digits with the leading zeros written as blanks (one digit
// stays), then `tail`.
void putOctal(std::string& header, Field field, uint64_t value, size_t digits,
              std::string_view tail) {
    std::string text(digits, ' ');
    // Fills digits from the right, leaving blanks on the left. For 0644 with 6 digits: '4', '4',
    // '6', then value is 0, so the text is "   644"; with the tail " \0" that is 8 bytes. A value
    // of 0 still writes one '0'.
    for (size_t i = digits; i-- > 0;) {
        text[i] = static_cast<char>('0' + (value & 7));
        value >>= 3;
        if (value == 0) break;
    }
    text += tail;
    // The text is cut to the field's size, so a longer value or tail cannot spill into the next
    // field.
    header.replace(field.offset, std::min(text.size(), field.size), text, 0, field.size);
}

std::string headerOf(std::string_view name, uint64_t size, uint64_t modified) {
    std::string header(blockSize, '\0');
    // A name longer than 100 bytes is cut; a name of exactly 100 bytes fills the field with no
    // terminating zero.
    header.replace(nameField.offset, std::min(name.size(), nameField.size), name.data(),
                   std::min(name.size(), nameField.size));
    // A blank and then a zero byte end the mode, owner, group and checksum fields; size and time
    // end with a single blank (11 + 1 = 12 bytes).
    const std::string_view idTail(" \0", 2);
    putOctal(header, modeField, fileMode, 6, idTail);
    putOctal(header, ownerField, 0, 6, idTail);
    putOctal(header, groupField, 0, 6, idTail);
    putOctal(header, sizeField, size, 11, " ");
    putOctal(header, timeField, modified, 11, " ");
    // Type '0' marks an ordinary file.
    header[typeOffset] = '0';
    header.replace(magicField.offset, magicField.size, "ustar   ");
    // The checksum is taken while its own field holds blanks.
    header.replace(checksumField.offset, checksumField.size, checksumField.size, ' ');
    // All 512 bytes are summed as unsigned values. At most 512 × 255 = 130560, which is below 8^6
    // = 262144, so six octal digits always hold the sum.
    uint64_t sum = 0;
    for (const char c : header) sum += static_cast<unsigned char>(c);
    putOctal(header, checksumField, sum, 6, idTail);
    return header;
}

// Gzip stores its trailer words least significant byte first.
void putLittleEndian32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool isKeptCopy(std::u16string_view name) {
    const auto startsWith = [](std::u16string_view text, std::u16string_view part) {
        return text.size() >= part.size() &&
               runtime::WideCompareText(text.substr(0, part.size()), part) == 0;
    };
    const auto endsWith = [](std::u16string_view text, std::u16string_view part) {
        return text.size() >= part.size() &&
               runtime::WideCompareText(text.substr(text.size() - part.size()), part) == 0;
    };
    // The length check keeps the prefix and the extension from overlapping in a short name; both
    // parts are compared with WideCompareText.
    return name.size() >= keptPrefix.size() + keptExtension.size() &&
           startsWith(name, keptPrefix) && endsWith(name, keptExtension);
}

}  // namespace

TTGZWriter::TTGZWriter(std::u16string fileName) : fileName_(std::move(fileName)) {}

void TTGZWriter::AddFile(const std::u16string& fileName, std::string name) {
    // A given name is cut to its last path part as well, so no folder ends up in the archive.
    const std::string archived = name.empty()
                                     ? runtime::WideToAnsi(runtime::os::ExtractFileName(fileName))
                                     : runtime::os::ExtractFileName(name);
    runtime::TFileStream file(fileName, runtime::fmOpenRead | runtime::fmShareDenyNone);
    int64_t modified = 0;
    // When the time cannot be read, the header gets 0.
    if (!runtime::os::FileModifiedUnixTime(fileName, modified)) modified = 0;
    AddStream(file, archived, modified);
}

void TTGZWriter::AddStream(runtime::TStream& stream, std::string_view name, int64_t modified) {
    // Only the bytes from the current position onward are archived; a freshly opened file starts
    // at 0.
    const int64_t size = stream.Size() - stream.Position();
    // 077777777777 is 8^11 − 1, the most that the 11 octal digits of the size field can hold.
    if (size < 0 || static_cast<uint64_t>(size) > largestNumber) {
        throw runtime::EWriteError("The file is too large for the archive");
    }
    // An out-of-range time is written as 0 rather than rejected, so an odd timestamp never stops
    // the file from being archived.
    const uint64_t time =
        modified < 0 || static_cast<uint64_t>(modified) > largestNumber ? 0 : modified;
    tar_ += headerOf(name, static_cast<uint64_t>(size), time);
    const size_t at = tar_.size();
    // Rounds up to whole blocks: 0 → 0, 511 → 512, 512 → 512, 513 → 1024. The bytes beyond the
    // data stay zero from the resize.
    const size_t padded = (static_cast<size_t>(size) + blockSize - 1) / blockSize * blockSize;
    tar_.resize(at + padded, '\0');
    // The data is read straight into the space reserved after the header.
    stream.ReadBuffer(tar_.data() + at, size);
}

std::string TTGZWriter::GzipMember() const {
    // Two zero blocks close the archive; an archive with no files is just these 1024 bytes.
    const std::string image = tar_ + std::string(2 * blockSize, '\0');
    const std::string stream = codecs::CompressBlock(image);
    // The raw deflate data lies between the zlib stream's 2-byte header
    // and its 4-byte check value.
    constexpr size_t zlibHeader = 2, zlibCheck = 4;
    // The fixed ten-byte gzip header. The file name after it is ended by a zero byte.
    std::string out = {'\x1F', '\x8B', 8, 8, 0, 0, 0, 0, 0, 0};
    out += runtime::WideToAnsi(
        runtime::os::ChangeFileExt(runtime::os::ExtractFileName(fileName_), u".tar"));
    out.push_back('\0');
    // Only the deflate data is copied. The zlib header and the Adler check are dropped, because
    // gzip brings its own framing and check.
    out.append(stream, zlibHeader, stream.size() - zlibHeader - zlibCheck);
    // The CRC-32 is taken over the uncompressed image, closing blocks included.
    putLittleEndian32(out, codecs::Crc32(image));
    // The size is stored modulo 2^32, as gzip's trailer holds only 32 bits.
    putLittleEndian32(out, static_cast<uint32_t>(image.size()));
    return out;
}

void TTGZWriter::Save() const {
    // The member is built before the file is created, so a failure during compression leaves any
    // existing file untouched.
    const std::string member = GzipMember();
    runtime::TFileStream file(fileName_, runtime::fmCreate);
    file.WriteBuffer(member.data(), static_cast<int64_t>(member.size()));
}

void PackAttachments(const TAttachmentContext& c, const std::u16string& target,
                     const std::vector<std::u16string>& files) {
    // Returning before the writer exists means no target file is created.
    if (files.empty()) return;
    TTGZWriter writer(target);
    for (const std::u16string& file : files) {
        writer.AddFile(file, runtime::WideToAnsi(AttachmentName(c, file)));
    }
    writer.Save();
}

std::u16string KeptCopyName(const TAttachmentContext& c) {
    const std::u16string stem =
        runtime::os::ExtractFilePath(c.LogFileName) + std::u16string(keptPrefix) + u"_" +
        runtime::AnsiToWide(runtime::FormatDateTime("yyyymmddhhnnss", c.ExceptionTime));
    std::u16string name = stem + std::u16string(keptExtension);
    // Tries "_2", "_3", ... until a free name turns up; the bare stem is tried first.
    for (int n = 2; runtime::os::FileExists(name); ++n) {
        name = stem + u"_" + runtime::AnsiToWide(std::to_string(n)) + std::u16string(keptExtension);
    }
    return name;
}

void TrimKeptCopies(const std::u16string& folder) {
    std::vector<std::u16string> kept;
    for (std::u16string& name : runtime::os::FileNamesIn(folder)) {
        if (isKeptCopy(name)) kept.push_back(std::move(name));
    }
    // With ten or fewer copies, nothing is deleted.
    if (kept.size() <= keptCopies) return;
    // The names carry yyyymmddhhnnss, so name order is age order. "….tgz" sorts before "…_2.tgz"
    // because '.' comes before '_'.
    std::sort(kept.begin(), kept.end());
    const std::u16string prefix = runtime::os::IncludeTrailingPathDelimiter(folder);
    // Deletes the first size − 10 names: with 13 copies, the 3 oldest. A failed delete is ignored.
    for (size_t i = 0; i + keptCopies < kept.size(); ++i) {
        (void)runtime::os::DeleteFile(prefix + kept[i]);
    }
}

}  // namespace crashreport
