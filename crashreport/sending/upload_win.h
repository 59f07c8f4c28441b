#pragma once

// Uploads of a report's files through the system's internet library,
// loaded for each transfer: a multipart form posted by HTTP or HTTPS, or
// files stored on an FTP server.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "crashreport/sending/send_parts.h"

namespace crashreport {

// (stage, total bytes, position): 0 before connecting, 1 connected, 2 after
// each block sent.
using TTransferProgress = std::function<void(int stage, int64_t total, int64_t position)>;

// 0 success; -1 the internet library is missing; else the internet error
// code or the HTTP status, with the reason.
struct TTransferResult {
    int Code = 0;
    std::string ErrorText;
};

// The proxy of the uploads: none in this program.
struct TUploadProxy {
    std::string Server;
    std::string User;
    std::string Password;
};

// Every wait of a transfer (connecting, each send, each answer) ends
// after this: a server that accepts and never answers cannot hold a
// report.
inline constexpr uint32_t kUploadTimeoutMs = 30000;

struct TTransferTarget {
    std::string Host;
    int Port = 0;
    std::string User;
    std::string Password;
    // The document of a POST, the folder of FTP files (no leading "/").
    std::string Path;
    TUploadProxy Proxy;
    uint32_t TimeoutMs = kUploadTimeoutMs;
};

TTransferResult PostMultipartForm(const TTransferTarget& target, bool secure,
                                  const std::vector<std::string>& fieldNames,
                                  const std::vector<std::string>& fieldValues,
                                  const std::vector<TMailAttachment>& attachments,
                                  const TTransferProgress& progress);

TTransferResult FtpPutFiles(const TTransferTarget& target,
                            const std::vector<TMailAttachment>& attachments,
                            const TTransferProgress& progress);

// One upload of the report: the transfer, the progress window closed, and a
// failure reported as "HTTP error code: 404 (Not Found)".
struct TUploadJob {
    TTransferTarget Target;
    std::vector<std::string> FieldNames;
    std::vector<std::string> FieldValues;
    std::vector<TMailAttachment> Attachments;
    TSendProgress* Progress = nullptr;
    TSendTexts Texts;
    // The internal warning of the failed upload.
    std::function<void(const std::string&)> OnFailure;
};
// HTTP, or HTTPS when `secure`; true on success.
bool UploadByHTTP(const TUploadJob& job, bool secure);
bool UploadByFTP(const TUploadJob& job);

}  // namespace crashreport
