#include "crashreport/dialog/dialog_layout.h"

#include <algorithm>
#include <cmath>

#include "runtime/strings.h"

namespace crashreport {

namespace {

// The compact form's fixed parts: the picture's column left of the text
// and the margins and buttons around it.
constexpr int compactMaxWidth = 640;
constexpr int compactSideRoom = 58;
constexpr int compactMinWidth = 250;
constexpr int compactTextSlack = 16;
constexpr int compactTextBase = 39;
constexpr int compactButtonRoom = 86;

// The layout's reference client size, where every constant below fits.
constexpr int referenceWidth = 466;
constexpr int referenceHeight = 252;
constexpr int buttonHeight = 25;
constexpr int boxHeight = 16;
constexpr int linkHeight = 13;

// Bands of the caption: one per this many pixels of its height.
constexpr int bandPixels = 5;
constexpr int bandShrink = 2;
constexpr double bandDarkening = 0.96;

bool hasTab(int page, const TDialogTabs& tabs) {
    switch (page) {
        case pgGeneral:
        case pgCallStack:
            return true;
        case pgModules:
            return tabs.Modules;
        case pgCpu:
            return tabs.Cpu;
        case pgOther:
            return tabs.Other;
        default:
            return false;
    }
}

}  // namespace

std::vector<int> TabPages(const TDialogTabs& tabs) {
    std::vector<int> pages;
    for (int page = 0; page < DialogPageCount; ++page) {
        if (hasTab(page, tabs)) pages.push_back(page);
    }
    return pages;
}

int PageOfTab(int tab, const TDialogTabs& tabs) {
    const std::vector<int> pages = TabPages(tabs);
    return tab >= 0 && tab < static_cast<int>(pages.size()) ? pages[tab] : pgGeneral;
}

int TabOfPage(int page, const TDialogTabs& tabs) {
    const std::vector<int> pages = TabPages(tabs);
    const auto at = std::find(pages.begin(), pages.end(), page);
    return at == pages.end() ? -1 : static_cast<int>(at - pages.begin());
}

int FirstPage(uint8_t firstDialogTab, const TDialogTabs& tabs) {
    const int page = firstDialogTab & 0x7F;
    return hasTab(page, tabs) ? page : pgGeneral;
}

int BottomHeight(bool send, bool screenshot, bool copy, bool supportLink) {
    if (!send && !screenshot && !copy && !supportLink) return 0;
    return (send && screenshot) || (copy && supportLink) ? 34 : 20;
}

TCompactForm CompactForm(const std::vector<int>& lineWidths, int extraLineWidth,
                         const TCompactMetrics& m, int workAreaHeight, int bottomHeight) {
    const int limit = compactMaxWidth - (2 * m.FrameWidth + compactSideRoom);
    int widest = extraLineWidth;
    for (int w : lineWidths) widest = std::max(widest, w);
    TCompactForm form;
    form.TextWidth = std::min(widest + compactTextSlack, limit);
    // A line wider than the text box wraps into more rows.
    const auto rows = [limit](int width) {
        return width > limit ? 1 + (width - limit + compactTextSlack) / limit + 1 : 1;
    };
    const auto windowHeight = [&](int textRows) {
        return std::max(0, textRows * m.LineHeight - compactTextBase) + 2 * m.FrameHeight +
               m.CaptionHeight + compactButtonRoom;
    };
    const int fixedRows = rows(extraLineWidth);
    int total = fixedRows;
    for (int w : lineWidths) total += rows(w);
    if (windowHeight(total) + bottomHeight <= workAreaHeight || lineWidths.empty()) {
        form.Lines = lineWidths.size();
        form.LastLineRows = lineWidths.empty() ? 0 : rows(lineWidths.back());
    } else {
        // The rows that fit, one of them kept for the ellipsis.
        int room = fixedRows + 1;
        while (windowHeight(room + 1) + bottomHeight <= workAreaHeight) ++room;
        int left = std::max(1, room - fixedRows - 1);
        form.Cut = true;
        total = fixedRows + 1;
        for (int w : lineWidths) {
            if (left == 0) break;
            const int taken = std::min(rows(w), left);
            ++form.Lines;
            form.LastLineRows = taken;
            total += taken;
            left -= taken;
        }
    }
    form.TextHeight = total * m.LineHeight;
    form.Width = std::max(compactMinWidth, form.TextWidth + 2 * m.FrameWidth + compactSideRoom);
    form.Height = windowHeight(total);
    return form;
}

std::optional<int> ParseProfileNumber(std::string_view text) {
    const std::string trimmed = runtime::Trim(text);
    if (trimmed.empty() || trimmed.size() > 9 + (trimmed[0] == '-')) return std::nullopt;
    size_t i = trimmed[0] == '-' ? 1 : 0;
    if (i == trimmed.size()) return std::nullopt;
    int value = 0;
    for (; i < trimmed.size(); ++i) {
        if (trimmed[i] < '0' || trimmed[i] > '9') return std::nullopt;
        value = value * 10 + (trimmed[i] - '0');
    }
    return trimmed[0] == '-' ? -value : value;
}

TPlacement DetailedPlacement(const TSavedPlace& saved, const gui::TRect& area, int bottomHeight) {
    const auto size = [](std::optional<int> value, int fallback, int room) {
        if (value && *value > 0 && *value <= room) return *value;
        return std::max(1, std::min(fallback, room));
    };
    TPlacement p;
    p.Width = size(saved.Width, DefaultDetailedWidth, area.Width());
    p.Height = size(saved.Height, DefaultDetailedHeight, area.Height() - bottomHeight);
    p.Left = saved.Left.value_or(area.Left + (area.Width() - p.Width) / 2);
    p.Top = saved.Top.value_or(area.Top + (area.Height() - p.Height - bottomHeight) / 2);
    if (p.Top + p.Height + bottomHeight > area.Bottom)
        p.Top = area.Bottom - p.Height - bottomHeight;
    if (p.Left + p.Width > area.Right) p.Left = area.Right - p.Width;
    p.Left = std::max(p.Left, area.Left);
    p.Top = std::max(p.Top, area.Top);
    p.State = saved.State == wsMaximized ? wsMaximized : wsNormal;
    return p;
}

TDialogLayout LayoutDialog(int width, int height, int bottomHeight, int buttonWidth, int linkWidth,
                           bool copyOption) {
    const int x = width - referenceWidth;
    const int y = height - referenceHeight;
    TDialogLayout l;
    l.Tab = {4, 52, 451 + x + 7, 131 + y - bottomHeight + 31};
    l.TabInside = {6, 80, 451 + x + 5, 131 + y - bottomHeight + 69};
    l.Text = {48, 8, 410 + x, 42};
    const int top = height - bottomHeight - 32;
    l.Ok = {(width - buttonWidth) / 2, top, buttonWidth, buttonHeight};
    l.Terminate = {5, top, buttonWidth, buttonHeight};
    l.Details = {width - buttonWidth - 5, top, buttonWidth, buttonHeight};
    const int boxWidth = (width - 8) / 2;
    l.Send = {4, top + 34, boxWidth, boxHeight};
    l.Copy = {width - boxWidth - 4, top + 34, boxWidth, boxHeight};
    l.Screenshot = {23, top + 50, width / 2 - 23, boxHeight};
    const int linkTop = top + 34 + (copyOption ? 16 : 0);
    l.Link = {width - linkWidth - 4, linkTop, width - 4, linkTop + linkHeight};
    return l;
}

TOwnLookColours OwnLookColours(bool active) {
    if (active) return {0x404040, 0x808080, 0xC29B82, 0xFFFFFF};
    return {0x303030, 0x606060, 0x979797, 0xE0E0E0};
}

std::vector<TCaptionBand> CaptionBands(int captionHeight, uint32_t start) {
    std::vector<TCaptionBand> bands;
    double channel[3] = {static_cast<double>(start & 0xFF),
                         static_cast<double>((start >> 8) & 0xFF),
                         static_cast<double>((start >> 16) & 0xFF)};
    for (int k = 0; k < captionHeight / bandPixels; ++k) {
        uint32_t colour = 0;
        for (int c = 0; c < 3; ++c) {
            channel[c] = std::min(255.0, std::round(channel[c] * bandDarkening));
            colour |= static_cast<uint32_t>(channel[c]) << (8 * c);
        }
        const TCaptionBand band{k * bandShrink, captionHeight - k * bandShrink, colour};
        if (band.Bottom <= band.Top) break;
        bands.push_back(band);
    }
    return bands;
}

bool IsSupportAddress(std::string_view url) {
    const std::string text = runtime::LowerCase(runtime::Trim(url));
    for (const std::string_view scheme : {"http://", "https://", "mailto:"}) {
        if (text.size() > scheme.size() && text.compare(0, scheme.size(), scheme) == 0) return true;
    }
    return false;
}

}  // namespace crashreport
