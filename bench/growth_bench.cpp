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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/xmldocument.h"
#include "net/cookies.h"
#include "runtime/stringlist.h"
#include "runtime/strings.h"
#include "xml/document.h"

namespace {

constexpr int kRounds = 5;

// The best of a few runs of `work`, in milliseconds: a busy machine only
// ever adds time.
double BestMs(const std::function<void()>& work) {
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// `make(size)` prepares the input outside the timing and gives the work.
void Report(const char* what, int n, const std::function<std::function<void()>(int)>& make) {
    const double small = BestMs(make(n));
    const double large = BestMs(make(8 * n));
    std::printf("%-32s %7d and %7d: %9.2f ms, %9.2f ms: %5.1f times\n", what, n, 8 * n, small,
                large, large / small);
    std::fflush(stdout);
}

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
    Report("attributes of one element", 12500, ElementOfAttributes);
    Report("colliding names", 4096, CollidingNames);
    Report("children added out of order", 6000, ChildrenAdded);
    Report("Set-Cookie lines", 3000, SetCookieLines);
    return 0;
}
