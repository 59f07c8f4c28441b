// The tree's data side with 100,000 rows: adding, walking, sorting by a
// text key and by an integer key (beside std::sort of the same keys in the
// same run), and streaming out and in, also at 8 times the rows to show
// how streaming grows. Best of five runs each.
//
//   build/release/bench/tree_model_bench
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/growth.h"
#include "controls/tree/treeitems.h"
#include "controls/tree/treemodel.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace {

using namespace controls::tree;
constexpr int kRows = 100000;
constexpr int kRuns = 5;

std::vector<std::u16string> Texts(std::mt19937& rng) {
    std::vector<std::u16string> texts;
    texts.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        std::u16string t;
        for (int n = 0; n < 12; ++n) t += static_cast<char16_t>(u'a' + rng() % 26);
        texts.push_back(t);
    }
    return texts;
}

void Fill(TGtTreeModel& tree, const std::vector<std::u16string>& texts) {
    tree.Items().BeginUpdate();
    for (const auto& t : texts) tree.Items().Add(nullptr, t);
    tree.Items().EndUpdate();
}

void Line(const char* what, double ours, double peer = -1) {
    if (peer < 0)
        std::printf("%-32s %10.2f ms\n", what, ours);
    else
        std::printf("%-32s %10.2f ms   std::sort %8.2f ms   ratio %.2f\n", what, ours, peer,
                    ours / peer);
}

}  // namespace

// Long: the workloads in the order they print, each beside its peer.
int main() {
    std::mt19937 rng(42);
    const std::vector<std::u16string> texts = Texts(rng);
    std::vector<std::u16string> numbers;
    std::vector<int32_t> numberKeys;
    for (int i = 0; i < kRows; ++i) {
        numberKeys.push_back(static_cast<int32_t>(rng() % 1000000));
        numbers.push_back(runtime::Utf8ToWide(std::to_string(numberKeys.back())));
    }

    std::unique_ptr<TGtTreeModel> tree;
    const double add = bench::BestMs(
        kRuns, [&] { Fill(*tree, texts); }, [&] { tree = std::make_unique<TGtTreeModel>(); });
    Line("add 100,000 rows", add);
    const double clear = bench::BestMs(
        kRuns, [&] { tree->Items().Clear(); }, [&] { Fill(*tree, texts); });
    Line("clear 100,000 rows", clear);
    Fill(*tree, texts);

    int walked = 0;
    const double walk = bench::BestMs(
        kRuns,
        [&] {
            tree->Items().IterateAll(
                false, true, [&](TGtTreeItem*, int, bool&, void*, TGtTreeModel*) { ++walked; },
                nullptr);
        },
        [&] { walked = 0; });
    Line("walk 100,000 rows", walk);

    std::vector<std::u16string> textKeys;
    const double textSort = bench::BestMs(
        kRuns, [&] { tree->Sort(false); },
        [&] {
            tree = std::make_unique<TGtTreeModel>();
            tree->SetSortType(stText);
            Fill(*tree, texts);
        });
    const double textPeer = bench::BestMs(
        kRuns, [&] { std::sort(textKeys.begin(), textKeys.end()); }, [&] { textKeys = texts; });
    Line("sort by a text key", textSort, textPeer);

    std::vector<int32_t> intKeys;
    const double numberSort = bench::BestMs(
        kRuns, [&] { tree->Sort(false); },
        [&] {
            tree = std::make_unique<TGtTreeModel>();
            tree->SetSortType(stNumber);
            Fill(*tree, numbers);
        });
    const double numberPeer = bench::BestMs(
        kRuns, [&] { std::sort(intKeys.begin(), intKeys.end()); }, [&] { intKeys = numberKeys; });
    Line("sort by an integer key", numberSort, numberPeer);

    runtime::TMemoryStream stream;
    const double out = bench::BestMs(
        kRuns, [&] { tree->Items().SaveToStream(stream); }, [&] { stream.Clear(); });
    Line("stream out", out);
    std::unique_ptr<TGtTreeModel> back;
    const double in = bench::BestMs(
        kRuns, [&] { back->Items().LoadFromStream(stream); },
        [&] {
            back = std::make_unique<TGtTreeModel>();
            stream.SetPosition(0);
        });
    Line("stream in", in);
    std::printf("(%d rows walked, %lld bytes streamed)\n", walked,
                static_cast<long long>(stream.Size()));

    // The same texts over and over: only the number of rows grows.
    auto filled = [&](int rows) {
        auto model = std::make_unique<TGtTreeModel>();
        model->Items().BeginUpdate();
        for (int i = 0; i < rows; ++i) model->Items().Add(nullptr, texts[size_t(i) % texts.size()]);
        model->Items().EndUpdate();
        return model;
    };
    std::unique_ptr<TGtTreeModel> grown;
    runtime::TMemoryStream grownStream;
    // The model's own work: into a stream that keeps nothing.
    struct TDiscard final : runtime::TStream {
        int64_t written = 0;
        int64_t Read(void*, int64_t) override { return 0; }
        int64_t Write(const void*, int64_t count) override {
            written += count;
            return count;
        }
        int64_t Seek(int64_t, uint16_t) override { return written; }
    } discard;
    bench::ReportGrowth("stream out, bytes discarded", "rows", kRows, kRuns, [&](int rows) {
        grown = filled(rows);
        return [&] { grown->Items().SaveToStream(discard); };
    });
    // Into memory the stream kept from the run before: the same work, and
    // the bytes stored.
    bench::ReportGrowth("stream out, into kept memory", "rows", kRows, kRuns, [&](int rows) {
        grown = filled(rows);
        return [&] {
            grownStream.SetSize(0);
            grown->Items().SaveToStream(grownStream);
        };
    });
    // Into a new stream each run: the memory stream grows into fresh memory,
    // whose page faults grow with the machine's cost of fresh memory (large
    // blocks are new mappings each time, small ones reuse the heap's).
    bench::ReportGrowth("stream out, into a new stream", "rows", kRows, kRuns, [&](int rows) {
        grown = filled(rows);
        return [&] {
            grownStream.Clear();
            grown->Items().SaveToStream(grownStream);
        };
    });
    // Its peer: the same bytes written into a new stream in the pieces the
    // model hands over, without the model. What this costs at 8n beyond 8
    // times its cost at n is the machine's price of fresh memory, which
    // any writer of that many bytes into a new block pays.
    runtime::TMemoryStream peerStream;
    bench::ReportGrowth(
        "  peer: same bytes into a new stream", "rows", kRows, kRuns, [&](int rows) {
            grown = filled(rows);
            grownStream.Clear();
            grown->Items().SaveToStream(grownStream);
            return [&] {
                constexpr int64_t kPiece = 64 * 1024;
                const auto* bytes = static_cast<const uint8_t*>(grownStream.Memory());
                peerStream.Clear();
                for (int64_t at = 0; at < grownStream.Size(); at += kPiece)
                    peerStream.WriteBuffer(bytes + at, std::min(kPiece, grownStream.Size() - at));
            };
        });
    bench::ReportGrowth("stream in", "rows", kRows, kRuns, [&](int rows) {
        grown = filled(rows);
        grownStream.Clear();
        grown->Items().SaveToStream(grownStream);
        return [&] {
            grown = std::make_unique<TGtTreeModel>();
            grownStream.SetPosition(0);
            grown->Items().LoadFromStream(grownStream);
        };
    });
    return back->Items().Count() == kRows ? 0 : 1;
}
