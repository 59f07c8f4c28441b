#pragma once

// The class library's message texts: every library that raises one of the
// runtime's errors for these reasons takes its text from here, so that a
// message reads the same whoever raises it. "%d" and "%s" are Format
// patterns (runtime/format.h).

namespace runtime {

// Lists (EListError; EStringListError for the string lists).
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SListCapacityError = "List capacity out of bounds (%d)";
inline constexpr const char* SListCountError = "List count out of bounds (%d)";
inline constexpr const char* SDuplicateString = "String list does not allow duplicates";
inline constexpr const char* SSortedListError = "Operation not allowed on sorted list";

// Streams and files; "%s" is the file name.
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SFCreateError = "Cannot create file %s";
inline constexpr const char* SFOpenError = "Cannot open file %s";
// The file name, then the system's reason.
inline constexpr const char* SFReadError = "Cannot read file %s: %s";
inline constexpr const char* SMemoryStreamError = "Out of memory while expanding memory stream";
inline constexpr const char* SIniFileWriteError = "Unable to write to %s";

// The component stream and published properties.
inline constexpr const char* SInvalidImage = "Invalid stream format";
inline constexpr const char* SInvalidPropertyValue = "Invalid property value";
inline constexpr const char* SInvalidPropertyType = "Invalid property type";
inline constexpr const char* SStreamNestingTooDeep = "Stream nesting too deep";

// Components (EComponentError).
inline constexpr const char* SInvalidName = "'%s' is not a valid component name";
inline constexpr const char* SDuplicateName = "A component named %s already exists";

// Values, casts and variants.
inline constexpr const char* SRangeError = "Range check error";
inline constexpr const char* SInvalidCast = "Invalid class typecast";
inline constexpr const char* SVarArrayCreate = "Error creating variant or safe array";
inline constexpr const char* SVarNotArray = "Variant is not an array";

// Threads (EThread).
inline constexpr const char* SThreadCreateError = "Thread creation error";

// Pictures (EInvalidGraphic, EInvalidGraphicOperation, EOutOfMemory).
inline constexpr const char* SInvalidBitmap = "Bitmap image is not valid";
inline constexpr const char* SScanLine = "Scan line index out of range";
inline constexpr const char* SUnknownClipboardFormat = "Clipboard format not supported";
inline constexpr const char* SOutOfResources = "Out of system resources";

}  // namespace runtime
