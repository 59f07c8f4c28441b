/*
 * Methods of the document node: clearing, making nodes tied to its name table, starting a new
 * document, and loading and saving in text or binary. Loading checks whether the bytes begin with
 * the binary signature. A memory stream holding binary is read where it lies. Any other stream
 * gives up a head the length of the signature: binary continues in LoadBinaryRest, which maps a
 * file or reads the rest into a growing block, and text goes to the parser with the head. Every
 * load clears the tree first, so it replaces rather than adds to it.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "runtime/os/file_view.h"
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "runtime/textmarks.h"
#include "xml/binary.h"
#include "xml/encoding.h"
#include "xml/node_classes.h"
#include "xml/resource.h"
#include "xml/text_reader.h"
#include "xml/text_writer.h"
#include "xml/values.h"

namespace xml {

// Removes attributes as well as children, so a load leaves nothing of the previous content.
void TXmlDocument::Clear() {
    RemoveAllChildren();
    RemoveAllAttrs();
}

void TXmlDocument::SetText(std::u16string_view text) {
    RemoveAllChildren();
    AppendText(text);
}

Ref<IXmlElement> TXmlDocument::DocumentElement() const {
    // The first element among the children, skipping declarations and comments; null when there
    // are no children or no element.
    if (const TXmlNodeList* children = Children())
        for (TXmlNode* child : children->Items())
            if (child->NodeType() == ntElement) return child->AsElement();
    return nullptr;
}

std::string TXmlDocument::BinaryXML() const {
    return WriteBinaryXml(*this, 0);
}

Ref<IXmlElement> TXmlDocument::NewDocument(std::string_view version, std::string_view encoding,
                                           int32_t rootNameId) {
    // Only the children are replaced; the document's attributes stay.
    RemoveAllChildren();
    // For example, version 1.0 and encoding UTF-8 give version="1.0" encoding="UTF-8".
    std::string data = "version=\"";
    data += version;
    data += "\" encoding=\"";
    data += encoding;
    data += '"';
    TXmlNodeList& children = EnsureChildren();
    Ref<TXmlProcessingInstruction> declaration(
        new TXmlProcessingInstruction(Names(), Names().GetID(u"xml"), runtime::AnsiToWide(data)));
    // The declaration comes first and the root second, so DocumentElement finds this root.
    children.Insert(0, declaration.get());
    Ref<TXmlElement> root(new TXmlElement(Names(), rootNameId));
    children.Insert(1, root.get());
    return root;
}

Ref<IXmlElement> TXmlDocument::NewDocument(std::string_view version, std::string_view encoding,
                                           std::u16string_view rootName) {
    return NewDocument(version, encoding, Names().GetID(rootName));
}

Ref<IXmlElement> TXmlDocument::CreateElement(int32_t nameId) {
    return Ref<IXmlElement>(new TXmlElement(Names(), nameId));
}

Ref<IXmlElement> TXmlDocument::CreateElement(std::u16string_view name) {
    return CreateElement(Names().GetID(name));
}

Ref<IXmlText> TXmlDocument::CreateText(std::u16string_view text) {
    return Ref<IXmlText>(TXmlText::New(Names(), text));
}

Ref<IXmlCDATASection> TXmlDocument::CreateCDATASection(std::u16string_view text) {
    return Ref<IXmlCDATASection>(new TXmlCDATASection(Names(), text));
}

Ref<IXmlComment> TXmlDocument::CreateComment(std::u16string_view text) {
    return Ref<IXmlComment>(new TXmlComment(Names(), text));
}

Ref<IXmlProcessingInstruction> TXmlDocument::CreateProcessingInstruction(std::u16string_view target,
                                                                         std::string_view data) {
    return CreateProcessingInstruction(Names().GetID(target), data);
}

Ref<IXmlProcessingInstruction> TXmlDocument::CreateProcessingInstruction(int32_t targetId,
                                                                         std::string_view data) {
    return Ref<IXmlProcessingInstruction>(
        new TXmlProcessingInstruction(Names(), targetId, runtime::AnsiToWide(data)));
}

void TXmlDocument::LoadXML(std::u16string_view text) {
    // Each UTF-16 unit is compared with a signature byte, so only wide text that widens the
    // signature byte for byte counts as binary.
    if (text.size() >= kBinaryXmlSignature.size() &&
        std::equal(kBinaryXmlSignature.begin(), kBinaryXmlSignature.end(), text.begin())) {
        // Narrowed before reading, so the binary path gets one byte per unit.
        LoadBinaryXML(runtime::WideToAnsi(text));
        return;
    }
    Clear();
    ParseXmlText(*this, text);
}

void TXmlDocument::LoadXML(std::string_view text) {
    if (IsBinaryXml(text)) {
        LoadBinaryXML(text);
        return;
    }
    Clear();
    ParseXmlText(*this, runtime::AnsiToWide(text));
}

void TXmlDocument::LoadBinaryXML(std::string_view bytes) {
    // Clears first, so input that fails part way leaves only the nodes read before the error.
    Clear();
    ReadBinaryXml(*this, bytes);
}

void TXmlDocument::LoadBinaryRest(runtime::TStream& stream, std::string_view head) {
    // A file is read where the system caches it, from the head's place on.
    // Any other stream, or a file the system will not map, is read on to
    // its end into a block that grows, so that the counts of the form can
    // be checked against what is left of it (other streams are not asked
    // their size: some measure it by reading on to their end, a
    // decompressing reader, and cannot then go back).
    if (auto* file = dynamic_cast<runtime::THandleStream*>(&stream)) {
        // Position is past the head already taken from the stream.
        const int64_t position = file->Position();
        const int64_t size = file->Size();
        const runtime::os::TFileView view(file->Handle());
        // The mapped view is used only when it covers the whole file and the head lies within it.
        // Otherwise the file is read like any other stream.
        if (view && static_cast<int64_t>(view.Size()) == size &&
            position >= static_cast<int64_t>(head.size()) && position <= size) {
            // The head was read just before the position, so reading starts that many bytes back.
            // A 14-byte head read from offset 0 leaves the position at 14, and start is 0.
            const size_t start = static_cast<size_t>(position) - head.size();
            // Leaves the stream at its end, where reading the whole rest would leave it.
            file->Seek(0, runtime::soFromEnd);
            ReadBinaryXml(*this, std::string_view(view.Data() + start, view.Size() - start));
            return;
        }
    }
    constexpr size_t kPiece = 64 * 1024;
    // Starts with the head and one piece, 65550 bytes for a 14-byte head.
    size_t room = head.size() + kPiece;
    auto block = std::make_unique_for_overwrite<char[]>(room);
    size_t filled = head.copy(block.get(), head.size());
    for (;;) {
        if (filled == room) {
            // Grows by half, but never by less than a piece: 65550 grows by 65536, while 131086
            // grows by 65543.
            room += std::max(room / 2, kPiece);
            auto larger = std::make_unique_for_overwrite<char[]>(room);
            std::memcpy(larger.get(), block.get(), filled);
            block = std::move(larger);
        }
        const int64_t n = stream.Read(block.get() + filled, static_cast<int64_t>(room - filled));
        // Zero or a negative count ends the read; whatever was gathered is handed to the binary
        // reader, which checks it.
        if (n <= 0) break;
        filled += static_cast<size_t>(n);
    }
    ReadBinaryXml(*this, std::string_view(block.get(), filled));
}

void TXmlDocument::Load(runtime::TStream& stream) {
    Clear();
    // A binary document in memory is read where it stands.
    if (auto* memory = dynamic_cast<runtime::TCustomMemoryStream*>(&stream)) {
        const int64_t position = memory->Position();
        const int64_t size = memory->Size();
        // The position must lie inside the data. At the end, or with no memory, the stream takes
        // the general path.
        if (memory->Memory() && position >= 0 && position < size) {
            const std::string_view rest(static_cast<const char*>(memory->Memory()) + position,
                                        static_cast<size_t>(size - position));
            if (IsBinaryXml(rest)) {
                // Set to the end first, so the stream stands after the document as if it had been
                // read out.
                memory->SetPosition(size);
                ReadBinaryXml(*this, rest);
                return;
            }
        }
    }
    // The stream is read on to its end and need not seek: a stream that
    // cannot (a decompressing reader) loads as well. Streams may hand out
    // less than asked for; the head is gathered.
    std::string head(kBinaryXmlSignature.size(), '\0');
    size_t got = 0;
    // Loops because a read may return fewer bytes than asked. It stops early at the stream's end,
    // so short input leaves a shorter head.
    while (got < head.size()) {
        int64_t n = stream.Read(head.data() + got, static_cast<int64_t>(head.size() - got));
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // A head shorter than the signature cannot match it and goes to the text parser with only the
    // bytes it holds.
    head.resize(got);
    if (head == kBinaryXmlSignature) {
        // Read whole, so that its counts can be checked against its length.
        LoadBinaryRest(stream, head);
        return;
    }
    ParseXmlStream(*this, stream, std::move(head));
}

void TXmlDocument::Load(const std::string& fileName) {
    // Other processes may read the file while it loads, but may not write to it.
    runtime::TFileStream stream(fileName, runtime::fmOpenRead | runtime::fmShareDenyWrite);
    Load(stream);
}

void TXmlDocument::LoadResource(std::u16string_view type, std::u16string_view name) {
    std::string bytes;
    // Loads only when the resource is found and not empty; otherwise the document is left as it
    // was.
    if (ReadOwnResource(type, name, bytes) && !bytes.empty()) LoadXML(std::string_view(bytes));
}

void TXmlDocument::Save(runtime::TStream& stream) const {
    // In the encoding the declaration names where it can be written here;
    // UTF-16 behind a byte-order mark without a declaration or for another
    // encoding, which the declaration then names.
    std::u16string declared;
    // Only a declaration as the first child counts.
    if (const TXmlNodeList* children = Children(); children && children->Size() > 0) {
        const TXmlNode* first = children->At(0);
        if (first->NodeType() == ntProcessingInstruction &&
            first->NodeNameID() == TXmlNameTable::kXmlId) {
            const auto& declaration = static_cast<const TXmlProcessingInstruction&>(*first);
            // The encoding comes from the declaration's data, or from its encoding attribute when
            // the data is empty.
            declared = declaration.Data().empty()
                           ? declaration.GetAttr(u"encoding", u"")
                           : std::u16string(DeclaredEncoding<char16_t>(declaration.Data()));
        }
    }
    const std::u16string lower = runtime::WideLowerCase(declared);
    std::optional<TXmlCharset> charset = TXmlCharset::ByName(runtime::WideToAnsi(declared));
    std::string bytes;
    TXmlWriteTarget target;
    // For a name the charset table does not know, UTF-16LE is written. A named declaration then
    // says UTF-16, so the text does not name an encoding it is not in.
    if (!charset) {
        charset = TXmlCharset::Utf16LE();
        if (!declared.empty()) target.declaredEncoding = u"UTF-16";
    }
    // UTF-16 named without its byte order goes behind a mark.
    if (charset->IsUtf16() && !lower.ends_with(u"le") && !lower.ends_with(u"be"))
        bytes = runtime::TextMarkBytes(runtime::TTextMark::Utf16LE);
    target.charset = &*charset;
    std::u16string text;
    // The whole text is built first, then encoded and written in one call.
    WriteNodeXml(*this, text, 0, target);
    charset->Encode(text, bytes);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TXmlDocument::Save(const std::string& fileName) const {
    runtime::TFileStream stream(fileName, runtime::fmCreate);
    Save(stream);
}

void TXmlDocument::SaveBinary(runtime::TStream& stream, uint32_t options) const {
    WriteBinaryXml(*this, stream, options);
}

void TXmlDocument::SaveBinary(const std::string& fileName, uint32_t options) const {
    runtime::TFileStream stream(fileName, runtime::fmCreate);
    SaveBinary(stream, options);
}

Ref<IXmlDocument> CreateXmlDocument(std::u16string_view rootName, std::string_view version,
                                    std::string_view encoding, Ref<IXmlNameTable> nameTable) {
    // A name table that is not a TXmlNameTable, or none at all, falls back to the default table.
    auto* names = dynamic_cast<TXmlNameTable*>(nameTable.get());
    Ref<TXmlDocument> doc(new TXmlDocument(names ? *names : DefaultNameTable()));
    // A root and declaration are made only when a root name is given; otherwise the document
    // starts with no children.
    if (!rootName.empty()) doc->NewDocument(version, encoding, rootName);
    return doc;
}

}  // namespace xml
