// How readers that must stay linear grow with their input: the attributes
// of one XML element, names whose hashes all collide in a name table,
// children added to a project document's element in an order far from the
// sorted one, and a jar taking many Set-Cookie lines. Each runs at n and at
// 8n; the ratio of the times is about 8 for linear work (a little more when
// the larger input outgrows the caches) and 64 for quadratic work. The
// script compiler's growth with its declarations is in script_bench.
//
//   growth_bench        (from a Release tree without sanitizers, see
//                        CMakeLists.txt)

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/growth.h"
#include "core/xmldocument.h"
#include "net/cookies.h"
#include "runtime/stringlist.h"
#include "runtime/strings.h"
#include "xml/document.h"

namespace {

constexpr int kRuns = 5;

std::function<void()> ElementOfAttributes(int count) {
    std::u16string text = u"<e";
    for (int i = 0; i < count; ++i) {
        std::u16string name;
        for (int v = i; v > 0 || name.empty(); v /= 26)
            name += static_cast<char16_t>(u'a' + v % 26);
        text += u" " + name + u"='v'";
    }
    text += u" a='again'/>";
    return [text] {
        xml::Ref<xml::IXmlDocument> doc =
            xml::CreateXmlDocument(u"", "1.0", "UTF-16", xml::CreateNameTable(4096));
        doc->LoadXML(text);
    };
}

// "aZ" and "b9" add the same to the hash h * 33 + unit, so every string
// of such pairs collides with every other of its length.
std::function<void()> CollidingNames(int count) {
    auto names = std::make_shared<std::vector<std::u16string>>();
    for (int i = 0; i < count; ++i) {
        std::u16string name;
        for (int bit = 0; bit < 16; ++bit) name += (i >> bit & 1) ? u"b9" : u"aZ";
        names->push_back(std::move(name));
    }
    return [names] {
        xml::Ref<xml::IXmlNameTable> table = xml::CreateNameTable(4096);
        for (const std::u16string& name : *names) table->GetID(name);
    };
}

// "Link0", "Link1", ...: far from the locale's order ("Link10" before
// "Link2"), so that each child lands inside the list.
std::function<void()> ChildrenAdded(int count) {
    auto names = std::make_shared<std::vector<std::u16string>>();
    for (int i = 0; i < count; ++i)
        names->push_back(u"Link" + runtime::AnsiToWide(std::to_string(i)));
    return [names] {
        core::TXmlDocument document;
        for (const std::u16string& name : *names) document.Root().AddChild(name);
    };
}

std::function<void()> SetCookieLines(int count) {
    auto headers = std::make_shared<runtime::TStringList>();
    for (int i = 0; i < count; ++i)
        headers->Add("Set-Cookie: c" + std::to_string(i) + "=value" + std::to_string(i) +
                     "; Path=/");
    return [headers] {
        runtime::TStringList cookies;
        net::ApplySetCookies(cookies, *headers, 1748779200);
    };
}

}  // namespace

int main() {
    bench::ReportGrowth("attributes of one element", "names", 12500, kRuns, ElementOfAttributes);
    bench::ReportGrowth("colliding names", "names", 4096, kRuns, CollidingNames);
    bench::ReportGrowth("children added out of order", "children", 6000, kRuns, ChildrenAdded);
    bench::ReportGrowth("Set-Cookie lines", "lines", 3000, kRuns, SetCookieLines);
    return 0;
}
