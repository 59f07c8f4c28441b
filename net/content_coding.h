#pragma once

// The content codings the HTTP client takes off a response body: gzip
// (also named x-gzip) and deflate, inflated by the codecs' inflater as the
// body arrives; identity is no coding at all.

#include <string_view>

#include "codecs/zinflater.h"

namespace net {

enum class TContentCoding { Identity, Gzip, Deflate };

// The coding of a Content-Encoding name (case aside); false for a name the
// client cannot take off.
[[nodiscard]] bool FindContentCoding(std::string_view name, TContentCoding& coding);

// The zlib format an inflater takes a coding's body in (Identity has none).
codecs::TInflateFormat InflateFormatOf(TContentCoding coding);

}  // namespace net
