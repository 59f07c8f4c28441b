#include "core/project_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/core_test_support.h"
#include "core/options.h"
#include "core/progress_throttle.h"
#include "core/project_test_support.h"
#include "core/site.h"
#include "core/state.h"
#include "runtime/container_test_support.h"
#include "runtime/exceptions.h"
#include "runtime/locale.h"
#include "runtime/os/errors.h"
#include "runtime/os/file_faults.h"
#include "runtime/os/files.h"
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "xml/document.h"

namespace core {
namespace {

using namespace std::literals;

using runtime::testing::Exists;
using runtime::testing::ReadBytes;
using runtime::testing::TempFolder;
using runtime::testing::WriteBytes;
using testing::FlippedProject2007;
using testing::ScopedCallbacks;
using testing::StartAndClose;

std::u16string Wide(std::string_view s) {
    return runtime::AnsiToWide(s);
}

std::string Bytes(std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

std::string LengthField(size_t length) {
    return {char(length & 0xFF), char((length >> 8) & 0xFF), char((length >> 16) & 0xFF),
            char((length >> 24) & 0xFF)};
}

std::string Deflate(const std::string& data, int level = Z_DEFAULT_COMPRESSION) {
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), level),
              Z_OK);
    out.resize(size);
    return out;
}

// The whole model as text, so that two projects compare in one line.
std::string Describe(const TSiteList& sites) {
    std::string out;
    for (int i = 0; i < sites.Count(); ++i) {
        const TSite& site = *sites.Items(i);
        out += "site " + site.URL + " [" + runtime::WideToUtf8(site.Notes) + "]\n";
        for (int j = 0; j < site.Keywords.Count(); ++j) {
            const TKeyword& k = *site.Keywords.Items(j);
            out += " kw " + runtime::WideToUtf8(k.Name) + " " + std::to_string(k.Position) + "/" +
                   std::to_string(k.LastPosition) + "/" + std::to_string(k.Best) + " " +
                   (k.Active ? "on" : "off") + " " + std::to_string(k.Date) + "\n";
            for (int l = 0; l < k.Links.Count(); ++l) {
                const TLink& link = *k.Links.Links(l);
                out += "  link " + std::string(link.Name()) + " [" +
                       runtime::WideToUtf8(link.Title()) + "] [" +
                       runtime::WideToUtf8(link.Description()) + "] " +
                       std::to_string(link.Position) + " " + std::to_string(link.Page) + " " +
                       std::to_string(link.Cost) + "\n";
            }
        }
    }
    return out;
}

// The oldest format as its program wrote it: the model as an XML document
// of attributes, in the XML library's text or binary form, compressed.
std::string Project2004(const TSiteList& sites, bool binary) {
    auto document = xml::CreateXmlDocument(u"Project", "1.0", "windows-1251");
    auto list = document->DocumentElement()->AppendElement(u"Sites");
    for (int i = 0; i < sites.Count(); ++i) {
        const TSite& site = *sites.Items(i);
        auto siteNode = list->AppendElement(u"Site" + Wide(std::to_string(i)));
        siteNode->SetAttr(u"URL", Wide(site.URL));
        siteNode->SetAttr(u"Notes", site.Notes);
        auto keywords = siteNode->AppendElement(u"Keywords");
        for (int j = 0; j < site.Keywords.Count(); ++j) {
            const TKeyword& keyword = *site.Keywords.Items(j);
            auto keywordNode = keywords->AppendElement(u"Keyword" + Wide(std::to_string(j)));
            keywordNode->SetAttr(u"Name", keyword.Name);
            keywordNode->SetIntAttr(u"Position", keyword.Position);
            keywordNode->SetIntAttr(u"LastPosition", keyword.LastPosition);
            keywordNode->SetIntAttr(u"Best", keyword.Best);
            keywordNode->SetBoolAttr(u"Active", keyword.Active);
            keywordNode->SetFloatAttr(u"Date", keyword.Date);
            auto links = keywordNode->AppendElement(u"Links");
            for (int k = 0; k < keyword.Links.Count(); ++k) {
                const TLink& link = *keyword.Links.Links(k);
                auto linkNode = links->AppendElement(u"Link" + Wide(std::to_string(k)));
                linkNode->SetAttr(u"Name", Wide(link.Name()));
                linkNode->SetAttr(u"Title", link.Title());
                linkNode->SetAttr(u"Description", link.Description());
                linkNode->SetIntAttr(u"Position", link.Position);
                linkNode->SetIntAttr(u"Page", link.Page);
                linkNode->SetFloatAttr(u"Cost", link.Cost);
            }
        }
    }
    std::string payload;
    if (binary) {
        payload = document->BinaryXML();
    } else {
        runtime::TMemoryStream text;
        document->Save(text);
        payload.assign(static_cast<const char*>(text.Memory()), size_t(text.Size()));
    }
    return std::string(ProjectMagic2004) + LengthField(payload.size()) + Deflate(payload);
}

std::unique_ptr<TSiteList> SampleSites() {
    auto sites = std::make_unique<TSiteList>();
    auto& site = sites->Add(std::make_unique<TSite>("example.com"));
    site.Notes = u"Notes \u00fc & </Notes> <x>";
    for (int j = 0; j < 12; ++j) {
        auto& keyword = site.AddKeyword(u"keyword " + Wide(std::to_string(j)));
        keyword.Position = j;
        keyword.LastPosition = j + 1;
        keyword.Best = j / 2;
        keyword.Active = j % 3 != 0;
        keyword.Date = 46000 + j;
        for (int k = 0; k < (j == 5 ? 11 : 2); ++k)
            keyword.Links.Add(std::make_unique<TLink>(
                Wide("http://r" + std::to_string(k) + ".example/page?q=1&b=2"),
                u"Title \u4e2d\u6587 " + Wide(std::to_string(k)), u"lost on save", k + 1,
                k / 10 + 1, k == 0 ? -1.0 : 0.25 * k));
    }
    site.AddKeyword(u"Caf\u00e9 </Name>&&");
    sites->Add(std::make_unique<TSite>("b.org"));
    return sites;
}

// A project of many shapes at once: texts longer than the writer's and the
// reader's buffers, lists whose two- and three-digit names sort apart from
// their numbers, escaped and non-ASCII text in every string field, every
// kind of cost, whole and fractional dates. `linkCounts` gives each
// keyword's number of links, in turn; the first site's notes run to
// `noteUnits`.
std::unique_ptr<TSiteList> VariedSites(int sites, int keywords, std::vector<int> linkCounts,
                                       size_t noteUnits) {
    auto list = std::make_unique<TSiteList>();
    size_t turn = 0;
    for (int s = 0; s < sites; ++s) {
        auto& site =
            list->Add(std::make_unique<TSite>("site" + std::to_string(s) + ".example/\xe9"));
        if (s == 0) {
            // Escapes and a character beyond U+FFFF across the buffers' edges.
            for (int i = 0; site.Notes.size() < noteUnits; ++i)
                site.Notes +=
                    i % 5 == 0 ? u"</Notes>&\U0001F600 " : u"notes " + Wide(std::to_string(i));
        }
        for (int j = 0; j < keywords; ++j) {
            auto& keyword =
                site.AddKeyword(j % 4 == 1 ? u"k&<" + Wide(std::to_string(j)) + u"/>"
                                           : u"kw \u00e9\u4e2d " + Wide(std::to_string(j)));
            keyword.Position = (j * 7 + s) % 31;
            keyword.LastPosition = j % 3 == 0 ? 0 : j % 29 + 1;
            keyword.Best = j % 17;
            keyword.Active = j % 3 != 2;
            keyword.Date = j % 6 == 0   ? 0.0
                           : j % 2 == 0 ? 45000.0 + j
                                        : 45000.0 + j + 1.0 / (j + 2);
            const int links = linkCounts[turn++ % linkCounts.size()];
            for (int k = 0; k < links; ++k) {
                const double costs[] = {-1.0, 0.0, 0.25 * k, 1e-7 * (k + 1), 123456.789, 1e20};
                keyword.Links.Add(std::make_unique<TLink>(
                    Wide("http://r" + std::to_string(k) + ".example/p?q=" + std::to_string(j) +
                         (k % 7 == 3 ? "&x=\xe9\xfc" : "")),
                    k % 5 == 4 ? u""
                               : u"Title " + std::u16string(size_t(k % 13), u"ab&</\u00fc"[k % 6]) +
                                     Wide(std::to_string(k)),
                    u"not stored", k + 1, k / 10 + 1, costs[k % 6]));
            }
        }
    }
    return list;
}

// FNV-1a of the bytes: a large file's fingerprint.
uint64_t Fingerprint(const std::string& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// A data folder with settings, the program's state pointed at it, and the
// window's callbacks recorded.
class ProjectFileTest : public testing::DataFolderTest {
  protected:
    ProjectFileTest() : DataFolderTest(Recording()) {}

    CoreCallbacks Recording() {
        CoreCallbacks c;
        c.StageText = [this](const std::string& text) { log_.push_back("stage " + text); };
        c.SitesCleared = [this] { log_.push_back("cleared"); };
        c.SiteAdded = [this](const std::string& url) { log_.push_back("added " + url); };
        c.CurrentSiteShown = [this] { log_.push_back("shown"); };
        c.ShowMessage = [this](const std::string& text, const std::string& caption, MessageKind,
                               MessageOwner) {
            log_.push_back("message " + caption + ": " + text);
        };
        return c;
    }

    std::u16string Project() const { return Wide(folder_.File("project.spj")); }
    std::string ProjectFile() const { return folder_.File("project.spj"); }
    // The backup as the last load leaves it, once its copy is done.
    std::string BackupFile() const {
        FinishProjectBackup();
        return folder_.File("project.spj.backup");
    }

    // Where a start that found the project file lost kept the backup.
    std::string KeptBackupFile() const { return folder_.File("project.spj.backup.kept"); }

    void SaveSample() {
        Sites = SampleSites();
        SaveProject(Project());
        Sites = std::make_unique<TSiteList>();
    }

    std::vector<std::string> log_;
};

TEST_F(ProjectFileTest, SaveAndLoadRoundTrip) {
    Sites = SampleSites();
    std::string expected = Describe(*Sites);
    SaveProject(Project());
    EXPECT_EQ(log_, (std::vector<std::string>{"stage Preparing data for save... please wait",
                                              "stage Saving... please wait"}));
    EXPECT_FALSE(Exists(folder_.File("project.spj.saving")));

    std::string bytes = ReadBytes(ProjectFile());
    ASSERT_GT(bytes.size(), 29u);
    EXPECT_EQ(bytes.substr(0, 25), ProjectMagic2008);
    EXPECT_EQ(bytes.substr(25, 4), LengthField(bytes.size() - 29));

    Sites = std::make_unique<TSiteList>();
    log_.clear();
    ASSERT_TRUE(LoadProject(Project()));
    // Descriptions are not stored.
    size_t lost;
    while ((lost = expected.find("[lost on save]")) != std::string::npos)
        expected.replace(lost, 14, "[]");
    EXPECT_EQ(Describe(*Sites), expected);
    EXPECT_EQ(log_, (std::vector<std::string>{"stage Loading... Please wait", "cleared",
                                              "added example.com", "added b.org", "shown"}));
    EXPECT_EQ(CurrentSite, Sites->Items(0));
    EXPECT_EQ(CurrentKeyword, nullptr);
    EXPECT_EQ(ReadBytes(BackupFile()), ReadBytes(ProjectFile()));
    EXPECT_FALSE(Exists(BackupFile() + ".saving"));
}

// A data folder whose name the code page cannot spell: the project, its
// backup and a failed load's dump all land there, and the project reads
// back.
TEST_F(ProjectFileTest, LivesInADataFolderOutsideTheCodePage) {
    const std::u16string data = testing::MakeWideFolder(folder_);
    Options = std::make_unique<TOptions>(data);
    Sites = SampleSites();
    SaveProject(data + u"project.spj");
    Sites = std::make_unique<TSiteList>();
    ASSERT_TRUE(LoadProject(data + u"project.spj"));
    ASSERT_EQ(Sites->Count(), 2);
    EXPECT_EQ(Sites->Items(1)->URL, "b.org");
    const std::string saved = testing::ReadWideFile(data + u"project.spj");
    ASSERT_FALSE(saved.empty());
    FinishProjectBackup();
    EXPECT_EQ(testing::ReadWideFile(data + u"project.spj.backup"), saved);

    const std::u16string broken = u"<DocumentRoot><Sites";
    testing::WriteWideFile(data + u"project.spj",
                           std::string(ProjectMagic2008) + LengthField(0) + Bytes(broken));
    EXPECT_THROW(LoadProject(data + u"project.spj"), runtime::Exception);
    EXPECT_EQ(testing::ReadWideFile(data + u"debug.xml"), Bytes(broken));
}

// Projects are written byte for byte as the program always wrote them (a
// small one against a file written before, a large one against its
// fingerprint), and a load followed by a save writes the same bytes again.
TEST_F(ProjectFileTest, ProjectsAreWrittenByteForByteAsBefore) {
    struct Case {
        const char* name;
        int sites, keywords;
        std::vector<int> linkCounts;
        size_t noteUnits;
        std::string golden;  // file in the test data, or empty
        uint64_t fingerprint;
    };
    const Case cases[] = {
        {"small", 2, 5, {0, 3, 12, 2}, 40, "project_written.spj", 0xa2edbb72601d6842},
        {"large", 2, 40, {0, 1, 9, 10, 11, 99, 100, 101, 120, 37}, 70000, "", 0x0093a4cf7c4ac3b1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sites = VariedSites(c.sites, c.keywords, c.linkCounts, c.noteUnits);
        SaveProject(Project());
        const std::string written = ReadBytes(ProjectFile());
        if (!c.golden.empty()) {
            EXPECT_TRUE(written == ReadBytes(std::string(CORE_TESTDATA_DIR) + "/" + c.golden));
        }
        EXPECT_EQ(Fingerprint(written), c.fingerprint);

        Sites = std::make_unique<TSiteList>();
        ASSERT_TRUE(LoadProject(Project(), ProjectBackup::None));
        SaveProject(Project());
        EXPECT_TRUE(ReadBytes(ProjectFile()) == written) << "after a load and a save";
    }
}

TEST_F(ProjectFileTest, AProjectWithoutSitesLeavesTheSitesAlone) {
    SaveProject(Project());
    EXPECT_EQ(ReadBytes(ProjectFile()), std::string(ProjectMagic2008) + LengthField(88) +
                                            Bytes(u"<DocumentRoot><Sites></Sites></DocumentRoot>"));

    Sites = SampleSites();
    TSite* first = Sites->Items(0);
    ASSERT_TRUE(LoadProject(Project()));
    EXPECT_EQ(Sites->Items(0), first);
    EXPECT_EQ(CurrentSite, first);
    EXPECT_TRUE(Exists(BackupFile()));
}

TEST_F(ProjectFileTest, OlderFormatsLoad) {
    SaveSample();
    const std::string text = ReadBytes(ProjectFile()).substr(29);
    LoadProject(Project(), ProjectBackup::None);
    const std::string fromNewest = Describe(*Sites);

    // The middle format: the same text, compressed.
    WriteBytes(ProjectFile(),
               std::string(ProjectMagic2007) + LengthField(text.size()) + Deflate(text));
    Sites = std::make_unique<TSiteList>();
    ASSERT_TRUE(LoadProject(Project()));
    EXPECT_EQ(Describe(*Sites), fromNewest);

    // The oldest: an XML document with attributes, descriptions included.
    const std::u16string xml =
        u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><Project><Sites>"
        u"<Site1 URL=\"second.net\" Notes=\"\"/>"
        u"<Site0 URL=\"first.com\" Notes=\"n&amp;b\"><Keywords>"
        u"<Keyword0 Name=\"k \u00e9\" Position=\"4\" LastPosition=\"6\" Best=\"2\" Active=\"0\" "
        u"Date=\"45000.5\"><Links><Link0 Name=\"http://first.com/x\" Title=\"T\" "
        u"Description=\"D\" Position=\"1\" Page=\"1\" Cost=\"0.25\"/><Link5 Name=\"skipped\"/>"
        u"</Links></Keyword0><Keyword1 Name=\"plain\"/></Keywords></Site0>"
        u"<Site7 URL=\"beyond the count\"/></Sites></Project>";
    WriteBytes(ProjectFile(),
               std::string(ProjectMagic2004) + LengthField(xml.size() * 2) + Deflate(Bytes(xml)));
    ASSERT_TRUE(LoadProject(Project()));
    EXPECT_EQ(Describe(*Sites),
              "site first.com [n&b]\n"
              " kw k \xc3\xa9 4/6/2 off 45000.500000\n"
              "  link http://first.com/x [T] [D] 1 1 0.250000\n"
              " kw plain 0/0/0 on 0.000000\n"
              "site second.net []\n");

    // A whole model in both forms of the XML library, descriptions and
    // fractions of dates included.
    auto model = SampleSites();
    model->Items(0)->Keywords.Items(3)->Date = 45123.75;
    const std::string expected = Describe(*model);
    for (bool binary : {false, true}) {
        WriteBytes(ProjectFile(), Project2004(*model, binary));
        Sites = std::make_unique<TSiteList>();
        ASSERT_TRUE(LoadProject(Project())) << binary;
        EXPECT_EQ(Describe(*Sites), expected) << (binary ? "binary" : "text");
        EXPECT_TRUE(ProjectMaySave);
    }
}

TEST_F(ProjectFileTest, UnknownFormatsAreRefusedWithoutABackup) {
    for (std::string bytes : {std::string("SERPLOW PROJECT"), std::string(40, 'x'),
                              std::string("SERPLOW PROJECT FILE 2009") + LengthField(0)}) {
        WriteBytes(ProjectFile(), bytes);
        log_.clear();
        Sites = SampleSites();
        std::string before = Describe(*Sites);
        EXPECT_FALSE(LoadProject(Project()));
        EXPECT_EQ(log_,
                  (std::vector<std::string>{"message Error: " + std::string(SProjectWrongFormat)}));
        EXPECT_EQ(Describe(*Sites), before);
        EXPECT_FALSE(Exists(BackupFile()));
        EXPECT_FALSE(ProjectMaySave);
    }
}

// A file of the oldest format whose element holds more attributes than any
// project's does is damaged: kept aside as such, never taken for a machine
// without the memory to read it.
TEST_F(ProjectFileTest, AnElementOfCountlessAttributesIsDamage) {
    SaveSample();
    ASSERT_TRUE(LoadProject(Project()));
    std::u16string xml = u"<Project><Sites><Site0 URL=\"a.example\"";
    for (int i = 0; i <= 1 << 16; ++i) xml += u" n" + Wide(std::to_string(i)) + u"=\"\"";
    xml += u"/></Sites></Project>";
    const std::string file =
        std::string(ProjectMagic2004) + LengthField(xml.size() * 2) + Deflate(Bytes(xml));
    WriteBytes(ProjectFile(), file);
    TProjectLoadReport report;
    try {
        (void)LoadProject(Project(), ProjectBackup::Make, &report);
        ADD_FAILURE() << "loaded";
    } catch (const std::exception& e) {
        EXPECT_FALSE(IsReadFailure(e)) << e.what();
        EXPECT_NE(std::string(e.what()).find("An XML element has too many attributes."),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(report.Unread);
    EXPECT_EQ(ReadBytes(ProjectFile() + ".damaged"), file);
}

TEST_F(ProjectFileTest, TheNewestFormatReadsToTheEndWhateverItsLength) {
    const std::u16string text =
        u"<DocumentRoot><Sites><Site0><URL>\0a.com</URL></Site0></Sites></DocumentRoot>"s;
    WriteBytes(ProjectFile(), std::string(ProjectMagic2008) + LengthField(3) + Bytes(text));
    ASSERT_TRUE(LoadProject(Project()));
    ASSERT_EQ(Sites->Count(), 1);
    EXPECT_EQ(Sites->Items(0)->URL, "a.com");
}

TEST_F(ProjectFileTest, AFailedLoadKeepsSitesAndTheBackupAndDropsTheSelection) {
    SaveSample();
    LoadProject(Project());  // a clean load makes the backup
    const std::string backup = ReadBytes(BackupFile());
    TSite* site = Sites->Items(0);
    CurrentSite = site;
    CurrentKeyword = site->Keywords.Items(1);
    const std::string before = Describe(*Sites);

    const std::u16string broken =
        u"<DocumentRoot><Sites><Site0><Keywords><Keyword0><Position>\x01x</Position>"
        u"</Keyword0></Keywords></Site0></Sites></DocumentRoot>";
    const std::string bytes = std::string(ProjectMagic2008) + LengthField(0) + Bytes(broken);
    WriteBytes(ProjectFile(), bytes);
    try {
        LoadProject(Project());
        FAIL() << "loaded";
    } catch (const runtime::Exception& e) {
        std::string message = e.what();
        EXPECT_EQ(
            message.rfind("Error while loading project.\r\n'x' is not a valid integer value\r\n"
                          "Additional info: stream size=" +
                              std::to_string(bytes.size()) +
                              "; buf size=" + std::to_string(broken.size()) + "\r\n",
                          0),
            0u)
            << message;
        EXPECT_NE(message.find(folder_.File("debug.xml")), std::string::npos);
    }
    EXPECT_EQ(Describe(*Sites), before);
    EXPECT_EQ(Sites->Items(0), site);
    EXPECT_EQ(CurrentSite, nullptr);
    EXPECT_EQ(CurrentKeyword, nullptr);
    // The last whole project is kept under a name no load replaces.
    EXPECT_EQ(ReadBytes(KeptBackupFile()), backup);
    EXPECT_FALSE(Exists(BackupFile()));
    EXPECT_EQ(ReadBytes(folder_.File("debug.xml")), Bytes(broken));
    // The project in memory is not the file's: it must not be saved over it.
    EXPECT_FALSE(ProjectMaySave);

    SaveSample();
    ASSERT_TRUE(LoadProject(Project()));
    EXPECT_TRUE(ProjectMaySave);
}

// A damaged file never loads as an empty project (which the window would
// save over the file and, at the next start, over the backup): the load
// fails, the file stays byte for byte as it was, and the backup's bytes are
// kept under a name no load replaces.
TEST_F(ProjectFileTest, NoFailedLoadTouchesTheFileOrLosesTheBackup) {
    SaveSample();
    const std::string good = ReadBytes(ProjectFile());
    const std::string text = good.substr(29);
    std::string truncated = Deflate(text);
    truncated.resize(truncated.size() / 2);
    const std::u16string badXml = u"<Project><Sites><Site0 URL=\"a\"></Sites></Project>";
    const std::u16string noSitesXml = u"<Project><Other/></Project>";
    struct Row {
        const char* what;
        std::string file;
    } rows[] = {
        {"unknown magic", "SERPLOW PROJECT FILE 1999" + LengthField(0)},
        {"2008, unbalanced", std::string(ProjectMagic2008) + LengthField(0) + Bytes(u"<A><B></A>")},
        {"2007, inflate failure",
         std::string(ProjectMagic2007) + LengthField(text.size()) + truncated},
        {"2004, malformed XML",
         std::string(ProjectMagic2004) + LengthField(badXml.size() * 2) + Deflate(Bytes(badXml))},
        {"2004, inflate failure",
         std::string(ProjectMagic2004) + LengthField(text.size()) + truncated},
        {"2004, a length beyond what the data can hold",
         std::string(ProjectMagic2004) + LengthField(100u << 20) + Deflate(Bytes(badXml))},
        {"header cut short", std::string(ProjectMagic2007) + "\x01"},
        // Files that hold no project: none of them may pass for an empty one.
        {"2008, cut to its header", std::string(ProjectMagic2008) + LengthField(0)},
        {"2008, no list of sites",
         std::string(ProjectMagic2008) + LengthField(0) + Bytes(u"<DocumentRoot></DocumentRoot>")},
        {"2008, another element instead of the list",
         std::string(ProjectMagic2008) + LengthField(0) +
             Bytes(u"<DocumentRoot><Site0></Site0></DocumentRoot>")},
        {"2008, cut inside its first site",
         std::string(ProjectMagic2008) + LengthField(0) +
             Bytes(u"<DocumentRoot><Sites><Site0><URL>\0a.com</URL>"s)},
        {"2008, an empty list cut short",
         std::string(ProjectMagic2008) + LengthField(0) + Bytes(u"<DocumentRoot><Sites></Sites>")},
        {"2007, length 0", std::string(ProjectMagic2007) + LengthField(0) + Deflate(text)},
        {"2007, length 1", std::string(ProjectMagic2007) + LengthField(1) + Deflate(text)},
        {"2004, length 0", std::string(ProjectMagic2004) + LengthField(0) + Deflate(Bytes(badXml))},
        {"2004, length 1", std::string(ProjectMagic2004) + LengthField(1) + Deflate(Bytes(badXml))},
        {"2004, length 2", std::string(ProjectMagic2004) + LengthField(2) + Deflate(Bytes(badXml))},
        {"2004, no list of sites", std::string(ProjectMagic2004) +
                                       LengthField(noSitesXml.size() * 2) +
                                       Deflate(Bytes(noSitesXml))},
    };
    for (const Row& row : rows) {
        WriteBytes(ProjectFile(), good);
        ASSERT_TRUE(LoadProject(Project())) << row.what;
        const std::string backup = ReadBytes(BackupFile());
        ASSERT_EQ(backup, good) << row.what;
        const std::string before = Describe(*Sites);
        CurrentKeyword = Sites->Items(0)->Keywords.Items(0);

        WriteBytes(ProjectFile(), row.file);
        bool loaded = false;
        TProjectLoadReport report;
        try {
            loaded = LoadProject(Project(), ProjectBackup::Make, &report);
        } catch (const runtime::Exception&) {
        }
        EXPECT_FALSE(loaded) << row.what;
        EXPECT_FALSE(report.Unread) << row.what;
        EXPECT_EQ(ReadBytes(ProjectFile()), row.file) << row.what;
        ASSERT_FALSE(report.KeptBackup.empty()) << row.what;
        EXPECT_EQ(ReadBytes(runtime::WideToAnsi(report.KeptBackup)), backup) << row.what;
        // Kept aside under a name of its own, whatever saves the project
        // later.
        EXPECT_EQ(ReadBytes(ProjectFile() + ".damaged"), row.file) << row.what;
        (void)runtime::os::DeleteFile(ProjectFile() + ".damaged");
        EXPECT_FALSE(Exists(BackupFile() + ".saving")) << row.what;
        EXPECT_EQ(Describe(*Sites), before) << row.what;
        EXPECT_EQ(CurrentSite, nullptr) << row.what;
        EXPECT_EQ(CurrentKeyword, nullptr) << row.what;
        EXPECT_FALSE(ProjectMaySave) << row.what;
    }
}

TEST_F(ProjectFileTest, ATruncatedCompressedProjectIsReported) {
    SaveSample();
    std::string text = ReadBytes(ProjectFile()).substr(29);
    std::string packed = Deflate(text);
    packed.resize(packed.size() / 2);  // the compressed data ends early
    WriteBytes(ProjectFile(), std::string(ProjectMagic2007) + LengthField(text.size()) + packed);
    // Whatever was inflated, the load fails rather than pass for an empty
    // project (which the window would then save over the file).
    EXPECT_THROW(LoadProject(Project()), runtime::Exception);
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_.back().rfind("message Error: Unable to open project.\r\nAdditional info: " +
                                    std::to_string(text.size()) + ",",
                                0),
              0u)
        << log_.back();
    EXPECT_EQ(Sites->Count(), 0);
}

// A file cut short loads the sites complete in it, is kept aside as it
// was, and the backup is kept; one cut before its first complete site
// loads nothing.
TEST_F(ProjectFileTest, ACutFileLoadsItsCompleteSites) {
    Sites = SampleSites();
    Sites->Add(std::make_unique<TSite>("third.net"));
    SaveProject(Project());
    const std::string whole = ReadBytes(ProjectFile());
    ASSERT_TRUE(LoadProject(Project()));
    const std::string backup = ReadBytes(BackupFile());
    // Where each site's element ends in the file.
    auto endOf = [&](std::u16string_view tag) {
        const size_t at = whole.find(Bytes(tag));
        EXPECT_NE(at, std::string::npos);
        return at + tag.size() * 2;
    };
    const size_t site0 = endOf(u"</Site0>");
    const size_t site1 = endOf(u"</Site1>");
    const size_t sites = endOf(u"</Sites>");
    struct Row {
        const char* what;
        size_t cut;  // bytes kept
        std::vector<std::string> urls;
    } rows[] = {
        {"in the second site's URL", site0 + 20, {"example.com"}},
        {"after the second site", site1, {"example.com", "b.org"}},
        {"in the middle of a closing tag", site1 + 9, {"example.com", "b.org"}},
        {"before the root's end", sites, {"example.com", "b.org", "third.net"}},
        {"on an odd byte", site1 + 3, {"example.com", "b.org"}},
    };
    for (const Row& row : rows) {
        const std::string cut = whole.substr(0, row.cut);
        WriteBytes(ProjectFile(), cut);
        TProjectLoadReport report;
        ProjectMaySave = false;
        ASSERT_TRUE(LoadProject(Project(), ProjectBackup::Make, &report)) << row.what;
        std::vector<std::string> urls;
        for (int i = 0; i < Sites->Count(); ++i) urls.push_back(Sites->Items(i)->URL);
        EXPECT_EQ(urls, row.urls) << row.what;
        EXPECT_EQ(Sites->Items(0)->Keywords.Count(), 13) << row.what;
        EXPECT_TRUE(report.Incomplete) << row.what;
        EXPECT_EQ(report.CompleteSites, int(row.urls.size())) << row.what;
        EXPECT_EQ(report.DamagedCopy, Project() + u".damaged") << row.what;
        EXPECT_EQ(ReadBytes(ProjectFile() + ".damaged"), cut) << row.what;
        EXPECT_EQ(ReadBytes(ProjectFile()), cut) << row.what;
        EXPECT_EQ(ReadBytes(KeptBackupFile()), backup) << row.what;
        EXPECT_FALSE(Exists(BackupFile())) << row.what;
        EXPECT_TRUE(ProjectMaySave) << row.what << ": the complete sites are saved at close";
        (void)runtime::os::DeleteFile(ProjectFile() + ".damaged");
    }

    // The same cut through the compressed format: the inflate failure is
    // told with how far it came, and what was inflated loads.
    const std::string packed = Deflate(whole.substr(29));
    const std::string header = std::string(ProjectMagic2007) + LengthField(whole.size() - 29);
    const std::string prefix = "message Error: Unable to open project.\r\nAdditional info: " +
                               std::to_string(whole.size() - 29) + ",";
    bool partLoaded = false;
    // From the end backwards: the first cut that breaks the compressed data
    // after the second site's end.
    for (size_t keep = packed.size() - 8; keep > 0 && !partLoaded; --keep) {
        WriteBytes(ProjectFile(), header + packed.substr(0, keep));
        log_.clear();
        TProjectLoadReport report;
        try {
            partLoaded = LoadProject(Project(), ProjectBackup::None, &report);
        } catch (const runtime::Exception&) {
            // cut before the first site ends
        }
        if (!partLoaded) continue;
        ASSERT_GE(log_.size(), 2u);
        const std::string& said = log_[1];
        ASSERT_EQ(said.rfind(prefix, 0), 0u) << said;
        const long inflated = std::stol(said.substr(prefix.size()));
        EXPECT_GT(inflated, long(site1 - 29)) << "the bytes that were inflated";
        EXPECT_LT(inflated, long(whole.size() - 29));
        EXPECT_TRUE(report.Incomplete);
        EXPECT_GE(Sites->Count(), 2);
        EXPECT_TRUE(report.DamagedCopy.empty()) << "a file chosen elsewhere is not copied";
    }
    EXPECT_TRUE(partLoaded) << "no cut loaded the complete sites";
}

// The copy kept aside never overwrites an earlier one; the same damaged
// file loaded again is named where it was kept before.
TEST_F(ProjectFileTest, DamagedFilesAreKeptAsideOnceEach) {
    const std::string first = std::string(ProjectMagic2008) + LengthField(0) + Bytes(u"<A>");
    const std::string second = std::string(ProjectMagic2008) + LengthField(0) + Bytes(u"<B>");
    const std::string damaged = ProjectFile() + ".damaged";
    const std::u16string wideDamaged = Project() + u".damaged";
    struct Step {
        const std::string& file;
        std::u16string kept;
    } steps[] = {
        {first, wideDamaged}, {first, wideDamaged},          {second, wideDamaged + u".2"},
        {first, wideDamaged}, {second, wideDamaged + u".2"},
    };
    for (const Step& step : steps) {
        WriteBytes(ProjectFile(), step.file);
        TProjectLoadReport report;
        EXPECT_THROW(LoadProject(Project(), ProjectBackup::Make, &report), runtime::Exception);
        EXPECT_EQ(report.DamagedCopy, step.kept);
    }
    EXPECT_EQ(ReadBytes(damaged), first);
    EXPECT_EQ(ReadBytes(damaged + ".2"), second);
    EXPECT_FALSE(Exists(damaged + ".3"));
    EXPECT_FALSE(Exists(BackupFile() + ".saving"));
}

// One bit flipped in a compressed file can leave the text whole and wrong:
// the checksum tells, and the file is a damaged one, its sites loaded as
// those of a file cut short.
TEST_F(ProjectFileTest, ACompressedTextThatFailsItsChecksumIsDamaged) {
    SaveSample();
    const std::string text = ReadBytes(ProjectFile()).substr(29);
    ASSERT_TRUE(LoadProject(Project()));
    const std::string backup = ReadBytes(BackupFile());
    const std::string flipped = FlippedProject2007(text);
    ASSERT_FALSE(flipped.empty());
    WriteBytes(ProjectFile(), flipped);
    log_.clear();
    TProjectLoadReport report;
    ASSERT_TRUE(LoadProject(Project(), ProjectBackup::Make, &report));
    EXPECT_TRUE(report.Incomplete);
    EXPECT_TRUE(report.ChecksumFailed);
    EXPECT_EQ(report.Problem, SProjectChecksumFailed);
    EXPECT_EQ(report.CompleteSites, 2);
    EXPECT_EQ(report.DamagedCopy, Project() + u".damaged");
    EXPECT_EQ(ReadBytes(ProjectFile() + ".damaged"), flipped);
    EXPECT_EQ(report.KeptBackup, Wide(KeptBackupFile()));
    EXPECT_EQ(ReadBytes(KeptBackupFile()), backup);
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_[1].rfind("message Error: Unable to open project.\r\nAdditional info: " +
                                std::to_string(text.size()) + ",",
                            0),
              0u)
        << log_[1];

    // A whole text of no valid site that fails its checksum loads nothing.
    const std::u16string noSite =
        u"<DocumentRoot><Sites><Other>\0abcdefghijklmnop</Other></Sites></DocumentRoot>"s;
    Sites = SampleSites();
    const std::string before = Describe(*Sites);
    WriteBytes(ProjectFile(), FlippedProject2007(Bytes(noSite)));
    EXPECT_THROW(LoadProject(Project()), runtime::Exception);
    EXPECT_EQ(Describe(*Sites), before);
    EXPECT_EQ(ReadBytes(KeptBackupFile()), backup);
}

// Damages the project file: writes `damaged` over it, or deletes it when
// there is none (the user starting over, a sync tool moving it away).
void Damage(const std::string& file, const std::optional<std::string>& damaged) {
    if (damaged)
        WriteBytes(file, *damaged);
    else
        ASSERT_TRUE(runtime::os::DeleteFile(Wide(file)));
}

// The backup of the last whole load is moved, at a start that finds the
// project file damaged or missing, to a name that no start, save or backup
// replaces, whatever starts and closes follow; and backups go on: the
// project being worked on is backed up again from its next whole load on.
TEST_F(ProjectFileTest, TheLastWholeProjectIsKeptByNameAndBackupsGoOn) {
    SaveSample();
    const std::string good = ReadBytes(ProjectFile());
    struct Row {
        const char* what;
        std::optional<std::string> damaged;  // none: the file is gone
    } rows[] = {
        {"zeroed", std::string(64, '\0')},
        {"empty", ""},
        {"truncated in its second site", good.substr(0, good.find(Bytes(u"</Site1>")) - 8)},
        {"cut to its header", good.substr(0, 29)},
        {"compressed, failing its checksum", FlippedProject2007(good.substr(29))},
        {"missing", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder folder;
        Options = std::make_unique<TOptions>(Wide(folder.File("")));
        const std::u16string project = Wide(folder.File("project.spj"));
        const std::string file = folder.File("project.spj");
        const std::string backup = folder.File("project.spj.backup");
        const std::string kept = folder.File("project.spj.backup.kept");
        WriteBytes(file, good);
        StartAndClose(project);
        ASSERT_EQ(ReadBytes(backup), good);

        Damage(file, row.damaged);
        EXPECT_EQ(StartAndClose(project).KeptBackup, Wide(kept));
        EXPECT_EQ(ReadBytes(kept), good);
        Damage(file, row.damaged);
        StartAndClose(project, {"www.added.example"});
        EXPECT_EQ(ReadBytes(kept), good);
        for (int start = 1; start <= 2; ++start) {
            EXPECT_TRUE(StartAndClose(project).KeptBackup.empty()) << "start " << start;
            EXPECT_EQ(ReadBytes(backup), ReadBytes(file)) << "start " << start;
        }
        StartAndClose(project, {"www.later.example"});
        StartAndClose(project);
        EXPECT_EQ(ReadBytes(backup), ReadBytes(file));
        EXPECT_NE(ReadBytes(file).find(Bytes(u"www.later.example")), std::string::npos);
        EXPECT_EQ(ReadBytes(kept), good) << "kept for good";
        EXPECT_FALSE(Exists(folder.File("project.spj.backup.hold")));
    }
}

// A read the disk fails is no damage: the file is neither called damaged,
// nor kept aside, nor dumped, nor replaced; the user is told it could not
// be read, and the backup is kept, since what the session saves may
// descend from nothing. Once the file reads again, it loads whole and is
// backed up. Every format reads through the same failure.
TEST_F(ProjectFileTest, AFileThatCannotBeReadIsNotDamaged) {
    Sites = SampleSites();
    struct Row {
        const char* what;
        std::string file;
    } rows[] = {
        {"2008", ""},
        {"2007", ""},
        {"2004", Project2004(*Sites, false)},
    };
    SaveProject(Project());
    rows[0].file = ReadBytes(ProjectFile());
    rows[1].file = std::string(ProjectMagic2007) + LengthField(rows[0].file.size() - 29) +
                   Deflate(rows[0].file.substr(29));
    struct Faults {
        ~Faults() { runtime::os::SetFileFaults({}); }
    } faults;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteBytes(ProjectFile(), row.file);
        ASSERT_TRUE(LoadProject(Project()));
        const std::string backup = ReadBytes(BackupFile());
        const std::string shown = Describe(*Sites);
        (void)runtime::os::DeleteFile(KeptBackupFile());
        runtime::os::SetFileFaults({{Project()}, {}});
        TProjectLoadReport report;
        try {
            (void)LoadProject(Project(), ProjectBackup::Make, &report);
            ADD_FAILURE() << "loaded";
        } catch (const runtime::EFReadError& e) {
            EXPECT_EQ(e.Message(), report.Problem);
            EXPECT_EQ(e.Message(), "Cannot read file " + ProjectFile() + ": " +
                                       runtime::os::SysErrorMessage(runtime::os::OSErrorReadFault));
        }
        EXPECT_THROW((void)ReadProject(Project()), runtime::EFReadError) << "a restore's read";
        runtime::os::SetFileFaults({});
        EXPECT_TRUE(report.Unread);
        EXPECT_TRUE(report.DamagedCopy.empty());
        EXPECT_FALSE(Exists(ProjectFile() + ".damaged"));
        EXPECT_FALSE(Exists(folder_.File("debug.xml")));
        EXPECT_EQ(ReadBytes(ProjectFile()), row.file);
        EXPECT_EQ(report.KeptBackup, Wide(KeptBackupFile()));
        EXPECT_EQ(ReadBytes(KeptBackupFile()), backup);
        EXPECT_FALSE(ProjectMaySave);
        EXPECT_TRUE(Describe(*Sites) == shown) << "the sites shown stay";

        ASSERT_TRUE(LoadProject(Project()));
        EXPECT_EQ(ReadBytes(BackupFile()), row.file);
    }
}

// A file that fails while it is read, as its load begins or half-way
// through its text, is one that could not be read: a disk that fails under
// it, and (natively, where a load does not hold its file against writers)
// another program cutting it short meanwhile. The load ends in the read
// failure as when its first read fails: nothing kept aside, replaced or
// dumped, the file as the fault left it.
TEST_F(ProjectFileTest, AFileThatFailsWhileItIsReadIsNotDamaged) {
    // Long enough that the load's first progress report comes well before
    // its last byte is read; the 2007 text stored, not compressed, for the
    // same reason.
    Sites = VariedSites(1, 20, {40}, 0);
    SaveProject(Project());
    const std::string newest = ReadBytes(ProjectFile());
    const size_t header = ProjectMagicSize + 4;
    const std::string files[] = {
        newest,
        std::string(ProjectMagic2007) + LengthField(newest.size() - header) +
            Deflate(newest.substr(header), Z_NO_COMPRESSION),
    };
    enum class Moment { Start, Progress };
    enum class Fault { DiskFails, Cut };
    std::vector<Fault> faults = {Fault::DiskFails};
#ifndef _WIN32
    faults.push_back(Fault::Cut);
#endif
    struct Faults {
        ~Faults() { runtime::os::SetFileFaults({}); }
    } restore;

    // The fault strikes once, at the moment armed.
    std::optional<std::pair<Moment, Fault>> armed;
    auto strike = [&](Moment now) {
        if (!armed || armed->first != now) return;
        if (armed->second == Fault::DiskFails) {
            runtime::os::SetFileFaults({{Project()}, {}});
        } else {
            try {
                runtime::TFileStream(Project(), runtime::fmOpenWrite | runtime::fmShareDenyNone)
                    .SetSize(int64_t(header));
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the file was not cut: " << e.what();
            }
        }
        armed.reset();
    };
    CoreCallbacks watching = Recording();
    watching.StageText = [&](const std::string&) { strike(Moment::Start); };
    watching.LoadProgress = [&](int64_t, int64_t) { strike(Moment::Progress); };
    ScopedCallbacks scoped(std::move(watching));

    for (const std::string& file : files)
        for (Moment moment : {Moment::Start, Moment::Progress})
            for (Fault fault : faults) {
                SCOPED_TRACE(std::string(file.substr(0, ProjectMagicSize)) +
                             (moment == Moment::Start ? ", as the load begins" : ", half-way") +
                             (fault == Fault::Cut ? ", cut" : ", the disk fails"));
                WriteBytes(ProjectFile(), file);
                ASSERT_TRUE(LoadProject(Project()));
                const std::string backup = ReadBytes(BackupFile());
                const std::string shown = Describe(*Sites);
                (void)runtime::os::DeleteFile(KeptBackupFile());
                armed.emplace(moment, fault);
                TProjectLoadReport report;
                try {
                    (void)LoadProject(Project(), ProjectBackup::Make, &report);
                    ADD_FAILURE() << "loaded";
                } catch (const runtime::EFReadError& e) {
                    EXPECT_EQ(e.Message(), report.Problem);
                    EXPECT_EQ(e.Message().rfind("Cannot read file " + ProjectFile() + ": ", 0), 0u);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "not a read failure: " << e.what();
                }
                runtime::os::SetFileFaults({});
                EXPECT_FALSE(armed) << "the fault never struck";
                EXPECT_TRUE(report.Unread);
                EXPECT_TRUE(report.DamagedCopy.empty());
                EXPECT_FALSE(Exists(ProjectFile() + ".damaged"));
                EXPECT_FALSE(Exists(folder_.File("debug.xml")));
                EXPECT_EQ(ReadBytes(ProjectFile()),
                          fault == Fault::Cut ? file.substr(0, header) : file);
                EXPECT_EQ(report.KeptBackup, Wide(KeptBackupFile()));
                EXPECT_EQ(ReadBytes(KeptBackupFile()), backup);
                EXPECT_FALSE(ProjectMaySave);
                EXPECT_TRUE(Describe(*Sites) == shown) << "the sites shown stay";
            }
}

// A backup that is to be kept and cannot be (another program holds it, and
// the disk is too full for a copy) is told, and nothing replaces it:
// neither a whole load, nor the save of a session whose start found the
// project file lost.
TEST_F(ProjectFileTest, ABackupThatCannotBeKeptIsToldAndNotReplaced) {
    SaveSample();
    const std::string good = ReadBytes(ProjectFile());
    ASSERT_TRUE(LoadProject(Project()));
    ASSERT_EQ(ReadBytes(BackupFile()), good);
    struct Faults {
        explicit Faults(const std::string& backup) {
            runtime::os::SetFileFaults(
                {.FailCreates = {Wide(backup + ".kept.saving")}, .Held = {Wide(backup)}});
        }
        ~Faults() { runtime::os::SetFileFaults({}); }
    };
    auto faults = std::make_optional<Faults>(BackupFile());

    WriteBytes(ProjectFile(), std::string(64, '\0'));
    TProjectLoadReport report = StartAndClose(Project(), {"www.added.example"});
    EXPECT_TRUE(report.KeptBackup.empty());
    EXPECT_FALSE(report.BackupNotKept.empty());
    EXPECT_EQ(ReadBytes(BackupFile()), good);
    EXPECT_EQ(ReadBytes(ProjectFile()), std::string(64, '\0')) << "not saved over";

    // A backup an earlier release held: the whole load that cannot keep it
    // makes no backup over it, and the next start tries again.
    const std::string hold = folder_.File("project.spj.backup.hold");
    WriteBytes(hold, "held");
    Sites = std::make_unique<TSiteList>();
    Sites->Add(std::make_unique<TSite>("later.example"));
    SaveProject(Project());
    const std::string later = ReadBytes(ProjectFile());
    report = StartAndClose(Project());
    EXPECT_FALSE(report.BackupNotKept.empty());
    EXPECT_EQ(ReadBytes(BackupFile()), good);
    EXPECT_TRUE(Exists(hold));
    faults.reset();
    report = StartAndClose(Project());
    EXPECT_EQ(report.KeptBackup, Wide(KeptBackupFile()));
    EXPECT_EQ(ReadBytes(KeptBackupFile()), good);
    EXPECT_EQ(ReadBytes(BackupFile()), later);
    EXPECT_FALSE(Exists(hold));
}

// A data folder without a backup gets one from the first save of the
// project, whole as it was written: a project lost after its first session
// has its backup. A backup that is there stays as the last load made it.
TEST_F(ProjectFileTest, ASaveThatFindsNoBackupMakesOne) {
    Sites = SampleSites();
    SaveProject(Project());
    EXPECT_FALSE(Exists(BackupFile())) << "only the data folder's own project makes one";
    SaveProject(Project(), ProjectBackup::Make);
    const std::string first = ReadBytes(ProjectFile());
    EXPECT_EQ(ReadBytes(BackupFile()), first);
    EXPECT_FALSE(Exists(BackupFile() + ".saving"));
    Sites->Add(std::make_unique<TSite>("more.example"));
    SaveProject(Project(), ProjectBackup::Make);
    EXPECT_NE(ReadBytes(ProjectFile()), first);
    EXPECT_EQ(ReadBytes(BackupFile()), first);

    ASSERT_TRUE(runtime::os::DeleteFile(Project()));
    TProjectLoadReport report = StartAndClose(Project());
    EXPECT_EQ(ReadBytes(runtime::WideToAnsi(report.KeptBackup)), first);
}

// A restore reads the chosen file before it decides: reading changes
// nothing of the program's state (a file that is no project included),
// using the project puts it in place.
TEST_F(ProjectFileTest, AProjectReadChangesNothingUntilItIsUsed) {
    SaveSample();
    const std::string good = ReadBytes(ProjectFile());
    const std::string chosen = folder_.File("chosen.spj");
    WriteBytes(chosen, good.substr(0, good.find(Bytes(u"</Site1>")) - 8));
    Sites = std::make_unique<TSiteList>();
    CurrentSite = &Sites->Add(std::make_unique<TSite>("current.example"));
    ProjectMaySave = false;
    auto unchanged = [&](const char* what) {
        ASSERT_EQ(Sites->Count(), 1) << what;
        EXPECT_EQ(Sites->Items(0)->URL, "current.example") << what;
        EXPECT_EQ(CurrentSite, Sites->Items(0)) << what;
        EXPECT_FALSE(ProjectMaySave) << what;
        EXPECT_FALSE(Exists(BackupFile())) << what;
        EXPECT_FALSE(Exists(chosen + ".damaged")) << what;
    };

    log_.clear();
    std::optional<TReadProject> read = ReadProject(Wide(chosen));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->Report().Incomplete);
    EXPECT_EQ(read->Report().CompleteSites, 1);
    EXPECT_EQ(log_, (std::vector<std::string>{"stage Loading... Please wait"}));
    unchanged("read");
    {
        // Dropped unused: freed, and nothing changes.
        std::optional<TReadProject> unused = ReadProject(Project());
        ASSERT_TRUE(unused);
        EXPECT_FALSE(unused->Report().Incomplete);
    }
    unchanged("dropped");
    WriteBytes(folder_.File("wrong.spj"), "plain text, not a project");
    EXPECT_FALSE(ReadProject(Wide(folder_.File("wrong.spj"))));
    EXPECT_EQ(log_.back(), "message Error: " + std::string(SProjectWrongFormat));
    WriteBytes(folder_.File("malformed.spj"),
               std::string(ProjectMagic2008) + LengthField(0) + Bytes(u"<A><B></A>"));
    EXPECT_THROW((void)ReadProject(Wide(folder_.File("malformed.spj"))), runtime::Exception);
    unchanged("refused");

    log_.clear();
    UseProject(std::move(*read));
    ASSERT_EQ(Sites->Count(), 1);
    EXPECT_EQ(Sites->Items(0)->URL, "example.com");
    EXPECT_EQ(CurrentSite, Sites->Items(0));
    EXPECT_TRUE(ProjectMaySave);
    EXPECT_EQ(log_, (std::vector<std::string>{"cleared", "added example.com", "shown"}));
}

// A restore keeps what it replaces before it replaces it: the project as
// the program holds it, saved or not, under a name of its own that no
// later restore takes; after a failed load, the file as it is and what was
// added since. What cannot be kept replaces nothing.
TEST_F(ProjectFileTest, ARestoreKeepsWhatItReplaces) {
    SaveSample();
    const std::string good = ReadBytes(ProjectFile());
    const std::string chosen = folder_.File("chosen.spj");
    WriteBytes(chosen, good);
    const std::u16string replaced = Project() + u".replaced";
    struct Faults {
        ~Faults() { runtime::os::SetFileFaults({}); }
    } faults;

    using TWhat = TReplacedCopy::TWhat;
    // Loaded whole, and a site added since: the window's project is kept.
    ASSERT_TRUE(LoadProject(Project()));
    Sites->Add(std::make_unique<TSite>("unsaved.example"));
    const std::string shown = Describe(*Sites);
    EXPECT_EQ(ReplaceProjectFile(Project(), Wide(chosen)),
              (std::vector<TReplacedCopy>{{TWhat::Project, replaced}}));
    EXPECT_EQ(ReadBytes(ProjectFile()), good);
    ASSERT_TRUE(LoadProject(replaced, ProjectBackup::None));
    EXPECT_EQ(Describe(*Sites), shown);
    EXPECT_EQ(ReplaceProjectFile(Project(), Project()),
              (std::vector<TReplacedCopy>{{TWhat::Project, replaced + u".2"}}))
        << "the project file itself, restored over itself";
    EXPECT_EQ(ReadBytes(ProjectFile()), good);
    EXPECT_FALSE(Exists(ProjectFile() + ".restoring"));

    // A failed load: the file as it is, and the site added since.
    const std::string damaged = std::string(64, '\0');
    WriteBytes(ProjectFile(), damaged);
    EXPECT_FALSE(LoadProject(Project()));
    Sites->Add(std::make_unique<TSite>("added.example"));
    EXPECT_EQ(ReplaceProjectFile(Project(), Wide(chosen)),
              (std::vector<TReplacedCopy>{{TWhat::File, replaced + u".4"},
                                          {TWhat::AddedSince, replaced + u".3"}}));
    EXPECT_EQ(ReadBytes(ProjectFile() + ".replaced.4"), damaged);
    EXPECT_NE(ReadBytes(ProjectFile() + ".replaced.3").find(Bytes(u"added.example")),
              std::string::npos);
    EXPECT_EQ(ReadBytes(ProjectFile()), good);

    // What cannot be kept, and a file that cannot be copied in, replace
    // nothing.
    ASSERT_TRUE(LoadProject(Project()));
    WriteBytes(chosen, "another project");
    runtime::os::SetFileFaults({{}, {Project() + u".replaced.5.saving"}});
    EXPECT_THROW((void)ReplaceProjectFile(Project(), Wide(chosen)), runtime::Exception);
    runtime::os::SetFileFaults({{Wide(chosen)}, {}});
    EXPECT_THROW((void)ReplaceProjectFile(Project(), Wide(chosen)), runtime::Exception);
    runtime::os::SetFileFaults({});
    EXPECT_EQ(ReadBytes(ProjectFile()), good);
    EXPECT_FALSE(Exists(ProjectFile() + ".restoring"));
}

// What a data folder meets, in random order: starts and closes that add
// sites, restores of any file there (the window's unsaved site kept), the
// project file deleted, cut short or zeroed, the backup and kept copies
// cut, reads of the project file failing (its existence unknown too),
// another program holding the backup, a disk too full for the backup's
// copies, and kills that leave temporary files; the close's question is
// answered Yes or No (No where it is about the backup). Every project that
// loaded whole still loads whole from a file of the folder after every
// start and restore, unless a later whole load descends from it (the work
// went on from it), or damage done from outside took every copy of it;
// what a restore replaces is kept as the window showed it; every backup
// kept by name loads whole; a start that loads the project whole leaves it
// backed up, and so does the save after a start that kept the backup, but
// where a backup that could not be made was told.
TEST_F(ProjectFileTest, NoSequenceLosesAProjectThatLoadedWhole) {
    constexpr int kSequences = 25;
    constexpr int kSteps = 16;
    std::mt19937 random(20261213);
    auto pick = [&](size_t count) { return size_t(random() % count); };
    struct Faults {
        ~Faults() { runtime::os::SetFileFaults({}); }
    } faults;
    auto shown = [] {
        const std::string text = Describe(*Sites);
        return text.empty() ? std::string("(empty)") : text;
    };
    for (int sequence = 0; sequence < kSequences && !HasFailure(); ++sequence) {
        TempFolder folder;
        Options = std::make_unique<TOptions>(Wide(folder.File("")));
        const std::u16string project = Wide(folder.File("project.spj"));
        const std::string file = folder.File("project.spj");
        // The project files of the folder, kept copies included.
        auto files = [&] {
            std::vector<std::string> names;
            for (const std::u16string& name : runtime::os::FileNamesIn(Wide(folder.File(""))))
                if (name.starts_with(u"project.spj") && !name.ends_with(u".saving") &&
                    !name.ends_with(u".restoring"))
                    names.push_back(folder.File(runtime::WideToAnsi(name)));
            std::sort(names.begin(), names.end());
            return names;
        };
        // What a file loads whole as; empty when it does not. The program's
        // project stays as it was.
        auto wholeIn = [&](const std::string& name) -> std::string {
            std::unique_ptr<TSiteList> project = std::move(Sites);
            TSite* const site = CurrentSite;
            const bool maySave = ProjectMaySave;
            std::string text;
            try {
                std::optional<TReadProject> read = ReadProject(Wide(name));
                if (read && !read->Report().Incomplete) {
                    UseProject(std::move(*read));
                    text = shown();
                }
            } catch (const runtime::Exception&) {
            }
            WaitForReleasedProjects();
            Sites = std::move(project);
            CurrentSite = site;
            CurrentKeyword = nullptr;
            ProjectMaySave = maySave;
            return text;
        };
        auto lost = [&](const std::set<std::string>& projects) {
            std::set<std::string> there;
            for (const std::string& name : files()) there.insert(wholeIn(name));
            std::set<std::string> gone;
            for (const std::string& p : projects)
                if (!there.count(p)) gone.insert(p);
            return gone;
        };
        // Every project that loaded whole and has no whole descendant yet.
        std::set<std::string> mustKeep;
        // The whole project the project file's last save went on from.
        std::optional<std::string> savedFrom;
        std::vector<std::string> trail;
        int sites = 0;
        // The backup failures told in a session.
        int backupFailures = 0;
        Callbacks.BackupFailed = [&](const std::string&) { ++backupFailures; };
        const std::string backupFile = folder.File("project.spj.backup");
        // The backups kept by name, with their bytes.
        auto keptBackups = [&] {
            std::map<std::string, std::string> kept;
            for (const std::string& name : files())
                if (name.starts_with(backupFile + ".kept")) kept[name] = ReadBytes(name);
            return kept;
        };
        auto session = [&](const runtime::os::TFileFaults& faults, bool restore, bool yes) {
            const std::map<std::string, std::string> keptBefore = keptBackups();
            RemoveInterruptedSaves(project);
            backupFailures = 0;
            runtime::os::SetFileFaults(faults);
            bool loaded = false;
            TProjectLoadReport report;
            if (runtime::os::PathKind(project) != runtime::os::TPathKind::None) {
                try {
                    loaded = LoadProject(project, ProjectBackup::Make, &report);
                } catch (const std::exception&) {
                }
            } else {
                KeepBackupOfMissingProject(report);
            }
            FinishProjectBackup();
            std::optional<std::string> from;
            if (loaded && !report.Incomplete) {
                if (savedFrom) mustKeep.erase(*savedFrom);
                from = shown();
                mustKeep.insert(*from);
                if (backupFailures == 0) {
                    EXPECT_EQ(ReadBytes(backupFile), ReadBytes(file))
                        << "a whole start backs the project up";
                }
            }
            const bool keptBackup = !report.KeptBackup.empty() || !report.DamagedBackup.empty();
            Sites->Add(std::make_unique<TSite>("site" + std::to_string(++sites) + ".example"));
            if (restore) {
                const std::vector<std::string> names = files();
                const std::string chosen = names.empty() ? file : names[pick(names.size())];
                trail.push_back("  restoring " + chosen.substr(chosen.rfind('/') + 1));
                std::optional<TReadProject> read;
                try {
                    read = ReadProject(Wide(chosen));
                } catch (const runtime::Exception&) {
                }
                std::vector<TReplacedCopy> keptCopies;
                try {
                    if (read) keptCopies = ReplaceProjectFile(project, Wide(chosen));
                } catch (const runtime::Exception&) {
                    // What it would replace could not be kept: nothing was.
                    trail.push_back("  refused");
                    read.reset();
                }
                if (read) {
                    const std::string before = shown();
                    const bool whole = !read->Report().Incomplete;
                    UseProject(std::move(*read));
                    // What the window showed went on from what it loaded,
                    // and is kept now in its place.
                    if (from) mustKeep.erase(*from);
                    mustKeep.insert(before);
                    from.reset();
                    if (whole) {
                        from = shown();
                        mustKeep.insert(*from);
                    }
                    EXPECT_TRUE(std::any_of(keptCopies.begin(), keptCopies.end(),
                                            [&](const TReplacedCopy& copy) {
                                                return wholeIn(runtime::WideToAnsi(copy.Name)) ==
                                                       before;
                                            }))
                        << "what the window showed is kept";
                }
            }
            // As the window's close decides; it asks where the start found
            // something at risk, and the user answers.
            const bool agreed = yes && !ProjectRisks().BackupNotKept;
            if (ProjectSavesUnasked() || agreed) {
                try {
                    SaveProject(project, ProjectBackup::Make);
                    savedFrom = from;
                    // The user was told the backup could not be made: the
                    // project file was the one copy of what loaded, and the
                    // save went on from it.
                    if (backupFailures > 0 && from) mustKeep.erase(*from);
                    if (keptBackup && backupFailures == 0) {
                        EXPECT_EQ(ReadBytes(backupFile), ReadBytes(file))
                            << "the save after a start that kept the backup backs up";
                    }
                } catch (const runtime::Exception&) {
                    // A save the faults refused left the file as it was.
                    trail.push_back("  not saved");
                }
            }
            runtime::os::SetFileFaults({});
            WaitForReleasedProjects();
            Sites = std::make_unique<TSiteList>();
            // What the session kept by name loads whole (damage from
            // outside may reach it later).
            for (const auto& [name, bytes] : keptBackups()) {
                const auto before = keptBefore.find(name);
                if (before == keptBefore.end() || before->second != bytes) {
                    EXPECT_FALSE(wholeIn(name).empty()) << name << " is kept as whole";
                }
            }
        };
        for (int step = 0; step < kSteps && !HasFailure(); ++step) {
            const std::vector<std::string> names = files();
            bool fromOutside = true;
            const bool yes = pick(2) == 0;
            switch (pick(12)) {
                case 0:
                case 1:
                    trail.push_back(yes ? "start, Yes" : "start, No");
                    session({}, false, yes);
                    fromOutside = false;
                    break;
                case 2:
                    trail.push_back(yes ? "start, the project's reads failing, Yes"
                                        : "start, the project's reads failing, No");
                    session({.FailReads = {project}, .FailLookups = {project}}, false, yes);
                    fromOutside = false;
                    break;
                case 3:
                    trail.push_back("start and restore");
                    session({}, true, yes);
                    fromOutside = false;
                    break;
                case 9:
                    trail.push_back("start, the backup held by another program");
                    session({.Held = {Wide(backupFile)}}, pick(2) == 0, yes);
                    fromOutside = false;
                    break;
                case 10:
                    trail.push_back("start, the disk too full for the backup's copies");
                    session({.FailCreates = {Wide(backupFile + ".saving"),
                                             Wide(backupFile + ".kept.saving"),
                                             Wide(backupFile + ".kept.2.saving")}},
                            pick(2) == 0, yes);
                    fromOutside = false;
                    break;
                case 11:
                    trail.push_back("start, the backup's reads failing");
                    session({.FailReads = {Wide(backupFile)}}, false, yes);
                    fromOutside = false;
                    break;
                case 4:
                    trail.push_back("delete the project");
                    (void)runtime::os::DeleteFile(project);
                    savedFrom.reset();
                    break;
                case 5: {
                    const std::string bytes = ReadBytes(file);
                    trail.push_back("cut the project");
                    if (!bytes.empty()) WriteBytes(file, bytes.substr(0, pick(bytes.size())));
                    savedFrom.reset();
                    break;
                }
                case 6:
                    trail.push_back("zero the project");
                    WriteBytes(file, std::string(64, '\0'));
                    savedFrom.reset();
                    break;
                case 7: {
                    if (names.empty()) break;
                    const std::string some = names[pick(names.size())];
                    trail.push_back("cut " + some.substr(some.rfind('/') + 1));
                    WriteBytes(some, ReadBytes(some).substr(0, 40));
                    if (some == file) savedFrom.reset();
                    break;
                }
                case 8:
                    trail.push_back("a kill leaves temporary files");
                    for (const char* left : {".saving", ".restoring", ".backup.saving"})
                        WriteBytes(file + left, "half");
                    break;
            }
            const std::set<std::string> gone = lost(mustKeep);
            // Damage done from outside may take the last copy; the program
            // may not.
            if (!fromOutside && !gone.empty()) {
                std::string steps;
                for (const std::string& line : trail) steps += "\n  " + line;
                std::string detail;
                ADD_FAILURE() << "sequence " << sequence
                              << " lost a project that loaded whole:" << steps;
            }
            for (const std::string& p : gone) mustKeep.erase(p);
        }
        WaitForReleasedProjects();
    }
}

// What a save, a kept copy or a restore that was killed left beside the
// project, its backup and its kept copies is gone at the next start; the
// project, the backup, the kept copies and other files stay.
TEST_F(ProjectFileTest, InterruptedSavesAreRemovedAtStart) {
    SaveSample();
    const std::string good = ReadBytes(ProjectFile());
    const char* const left[] = {"project.spj.saving", "project.spj.backup.saving",
                                "project.spj.backup.kept.2.saving", "project.spj.damaged.saving",
                                "project.spj.restoring"};
    const char* const kept[] = {"project.spj.backup", "project.spj.backup.kept",
                                "project.spj.damaged", "project.spjx.saving", "other.saving"};
    for (const char* name : left) WriteBytes(folder_.File(name), "half");
    for (const char* name : kept) WriteBytes(folder_.File(name), name);
    RemoveInterruptedSaves(Project());
    for (const char* name : left) EXPECT_FALSE(Exists(folder_.File(name))) << name;
    for (const char* name : kept) EXPECT_EQ(ReadBytes(folder_.File(name)), name) << name;
    EXPECT_EQ(ReadBytes(ProjectFile()), good);
}

TEST_F(ProjectFileTest, MissingElementsTakeTheirDefaults) {
    // Site1 has no site number 0 before it counted: the count of "Sites"'
    // children is 2, so Site0 and Site1 are looked for; Site5 is beyond it.
    const std::u16string text =
        u"<DocumentRoot><Sites><Site1><Keywords><Keyword0><Date>\0"
        "45000,5</Date>"
        u"<Links><Link0><Cost>\0cheap</Cost></Link0><Link1></Link1></Links></Keyword0>"
        u"</Keywords></Site1><Site5></Site5></Sites></DocumentRoot>"s;
    WriteBytes(ProjectFile(), std::string(ProjectMagic2008) + LengthField(0) + Bytes(text));
    ASSERT_TRUE(LoadProject(Project()));
    EXPECT_EQ(Describe(*Sites),
              "site  []\n"
              " kw  0/0/0 off 45000.500000\n"
              "  link  [] [] 0 0 -1.000000\n"
              "  link  [] [] 0 0 -1.000000\n");
}

TEST_F(ProjectFileTest, AKeywordWithoutADateFailsTheLoad) {
    const std::u16string text =
        u"<DocumentRoot><Sites><Site0><Keywords><Keyword0></Keyword0></Keywords></Site0>"
        u"</Sites></DocumentRoot>";
    WriteBytes(ProjectFile(), std::string(ProjectMagic2008) + LengthField(0) + Bytes(text));
    EXPECT_THROW(LoadProject(Project()), runtime::Exception);
}

TEST_F(ProjectFileTest, NumbersMoveBetweenLocales) {
    runtime::TFormatSettings comma = runtime::DefaultFormatSettings();
    comma.DecimalSeparator = ',';
    comma.ThousandSeparator = '.';
    runtime::ScopedFormatSettings scoped(comma);
    Sites = std::make_unique<TSiteList>();
    auto& keyword = Sites->Add(std::make_unique<TSite>("a.com")).AddKeyword(u"k");
    keyword.Date = 46000.25;
    keyword.Links.Add(std::make_unique<TLink>(u"http://a.com", u"", u"", 1, 1, 1.5));
    SaveProject(Project());
    const std::string bytes = ReadBytes(ProjectFile());
    EXPECT_NE(bytes.find(Bytes(u"<Cost>\x02"
                               u"1.5</Cost>")),
              std::string::npos);
    EXPECT_NE(bytes.find(Bytes(u"<Date>"s + u'\0' + u"46000.25</Date>")), std::string::npos);

    Sites = std::make_unique<TSiteList>();
    ASSERT_TRUE(LoadProject(Project()));
    EXPECT_EQ(Sites->Items(0)->Keywords.Items(0)->Links.Links(0)->Cost, 1.5);
    EXPECT_EQ(Sites->Items(0)->Keywords.Items(0)->Date, 46000.25);
}

TEST_F(ProjectFileTest, AnInterruptedSaveKeepsTheOldProject) {
    SaveSample();
    const std::string old = ReadBytes(ProjectFile());
    Sites = SampleSites();
    Sites->Items(0)->URL = "changed.com";
    CoreCallbacks failingCallbacks;
    failingCallbacks.SaveProgress = [](int64_t position, int64_t) {
        if (position > 0) throw runtime::Exception("disk full");
    };
    ScopedCallbacks failing(std::move(failingCallbacks));
    EXPECT_THROW(SaveProject(Project()), runtime::Exception);
    EXPECT_EQ(ReadBytes(ProjectFile()), old);
    EXPECT_FALSE(Exists(folder_.File("project.spj.saving")));
}

TEST_F(ProjectFileTest, AProjectThatCannotBeReplacedIsNotSaved) {
    // A folder stands where the project goes: the rename fails.
    ASSERT_TRUE(runtime::os::CreateDir(ProjectFile()));
    Sites = SampleSites();
    EXPECT_THROW(SaveProject(Project()), runtime::Exception);
    EXPECT_TRUE(runtime::os::DirectoryExists(ProjectFile()));
    EXPECT_FALSE(Exists(folder_.File("project.spj.saving")));
}

// The throttles' clock held still, and one that moves an interval at each
// reading.
uint64_t StillClock() {
    return 0;
}
uint64_t IntervalAReading() {
    static std::atomic<uint64_t> now{0};
    return now += TProgressThrottle::IntervalMs;
}

TEST_F(ProjectFileTest, ProgressIsReportedAtMostEveryFiftyMilliseconds) {
    // Enough keywords and links that reporting each would be thousands of
    // calls; the first and the last report come besides the timed ones.
    Sites = std::make_unique<TSiteList>();
    auto& site = Sites->Add(std::make_unique<TSite>("wide.com"));
    for (int j = 0; j < 4000; ++j) {
        auto& keyword = site.AddKeyword(u"k" + Wide(std::to_string(j)));
        for (int k = 0; k < 10; ++k)
            keyword.Links.Add(std::make_unique<TLink>(u"http://r.example", u"t", u"", k, 1, 0.5));
    }
    int saveReports = 0;
    int loadReports = 0;
    int pumps = 0;
    CoreCallbacks counting;
    counting.SaveProgress = [&](int64_t, int64_t) { ++saveReports; };
    counting.LoadProgress = [&](int64_t, int64_t) { ++loadReports; };
    counting.ProcessPending = [&] { ++pumps; };
    ScopedCallbacks scoped(std::move(counting));
    struct TSystemClock {
        ~TSystemClock() { SetProgressClock(nullptr); }
    } systemClock;
    constexpr int kUntimedReports = 2;  // the first and the last

    // While no time passes, only the untimed reports come.
    SetProgressClock(&StillClock);
    SaveProject(Project());
    EXPECT_GE(saveReports, 1);
    EXPECT_LE(saveReports, kUntimedReports);
    const int pumpsAfterSave = pumps;
    Sites = std::make_unique<TSiteList>();
    ASSERT_TRUE(LoadProject(Project(), ProjectBackup::None));
    EXPECT_LE(loadReports, kUntimedReports);
    // The stage texts and the sites added pump as well: a few more.
    EXPECT_LE(pumps, pumpsAfterSave + kUntimedReports + 4 + Sites->Count());
    EXPECT_EQ(Sites->Items(0)->Keywords.Count(), 4000);

    // Time passing brings the timed ones.
    SetProgressClock(&IntervalAReading);
    saveReports = loadReports = 0;
    SaveProject(Project());
    Sites = std::make_unique<TSiteList>();
    ASSERT_TRUE(LoadProject(Project(), ProjectBackup::None));
    EXPECT_GT(saveReports, kUntimedReports);
    EXPECT_GT(loadReports, kUntimedReports);
}

TEST_F(ProjectFileTest, LoadingWhileACheckRunsIsRefused) {
    SaveSample();
    RunningThreads = 1;
    EXPECT_THROW(LoadProject(Project()), runtime::Exception);
    RunningThreads = 0;
}

}  // namespace
}  // namespace core
