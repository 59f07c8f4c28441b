/*
 * Encodes bytes as Base64 text by handing them to net::EncodeToBase64.
 */
#include "crashreport/report/encodings.h"

#include "net/base64.h"

namespace crashreport {

std::string ToBase64(std::string_view bytes) {
    return net::EncodeToBase64(bytes);
}

}  // namespace crashreport
