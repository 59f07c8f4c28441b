#pragma once

// A report's files packed into one tar archive compressed as a gzip member
// (".tgz"), and the copies of it kept when sending failed.
//
// Each file is a 512-byte header (name cut to 100 bytes, mode 0644, size
// and modification time in octal, checksum) and its data in 512-byte
// blocks, the last one filled with zeros; two zero blocks end the archive.
// The gzip member names the archive ("CompressFiles.tar") and holds the raw
// deflate stream at level 9, the CRC-32 and the size.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crashreport/report/attachments.h"
#include "runtime/object.h"
#include "runtime/streams.h"

namespace crashreport {

class TTGZWriter : public runtime::TObject {
  public:
    // An empty archive to be written to fileName.
    explicit TTGZWriter(std::u16string fileName);

    // Adds a file, read whole (other readers and writers allowed), under
    // `name` (the file's own name when empty) with its modification time.
    // The runtime's file errors when it cannot be read.
    void AddFile(const std::u16string& fileName, std::string name = {});
    // Adds the stream from its position to its end. `modified` is in
    // seconds since 1970 (UTC); an earlier or unwritable time is stored as 0.
    void AddStream(runtime::TStream& stream, std::string_view name, int64_t modified);

    // The archive as the file holds it.
    [[nodiscard]] std::string GzipMember() const;
    // Ends the archive and writes the file (EFCreateError or EWriteError).
    // Nothing is written without it, so a writer left by an error leaves
    // no half archive behind.
    void Save() const;

  private:
    std::u16string fileName_;
    std::string tar_;
};

// Packs every listed file under its attachment name into `target`; nothing
// when the list is empty.
void PackAttachments(const TAttachmentContext& c, const std::u16string& target,
                     const std::vector<std::u16string>& files);

// A kept copy's name: the log file's folder + "CompressFiles_" + the
// report's time + ".tgz", with "_2", "_3", ... added while a copy of that
// name exists, so no copy replaces another.
std::u16string KeptCopyName(const TAttachmentContext& c);

// Keeps the newest 10 kept copies (the last by name) in the folder and
// deletes the older ones. Other files are left alone.
void TrimKeptCopies(const std::u16string& folder);

}  // namespace crashreport
