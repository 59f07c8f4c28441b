#include <gtest/gtest.h>

#include <string>

#include "codecs/zblock.h"
#include "codecs/zstream.h"
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "xml/document.h"

namespace core {
namespace {

// The oldest project format loads its XML straight from the inflater,
// which reads forward only: both forms of the XML library load through it.
TEST(ZDecompressionStreamTest, TheXmlLibraryLoadsThroughIt) {
    auto document = xml::CreateXmlDocument(u"Sites", "1.0", "windows-1251");
    auto sites = document->DocumentElement();
    for (int i = 0; i < 2000; ++i) {
        auto site = sites->AppendElement(u"Site" + runtime::AnsiToWide(std::to_string(i)));
        site->SetAttr(u"URL", u"http://example.com/" + runtime::AnsiToWide(std::to_string(i)));
        site->SetAttr(u"Notes", u"caf\u00E9 & <notes>");
    }
    runtime::TMemoryStream text;
    document->Save(text);
    const std::string forms[] = {
        std::string(static_cast<const char*>(text.Memory()), static_cast<size_t>(text.Size())),
        document->BinaryXML()};
    for (const std::string& form : forms) {
        runtime::TStringStream source(codecs::CompressBlock(form));
        codecs::TZDecompressionStream inflater(source);
        auto loaded = xml::CreateXmlDocument(u"", "1.0", "windows-1251");
        loaded->Load(inflater);
        // The declaration may name another encoding: the text form is written
        // in UTF-16 when a character does not fit the declared one.
        EXPECT_TRUE(loaded->DocumentElement()->XML() == document->DocumentElement()->XML())
            << form.size();
    }
}

}  // namespace
}  // namespace core
