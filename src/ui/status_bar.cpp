#include "ui/status_bar.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/date_number_text.h"
#include "core/language.h"
#include "doc/text_counts.h"
#include "layout/layout.h"
#include "ui/edge_panel.h"
#include "ui/widgets.h"

namespace quorvel {
namespace {

constexpr float kStatusTextSize = 12.0f;
constexpr float kSliderWidth = 110.0f;
constexpr float kSliderHeight = 16.0f;
constexpr float kComboWidth = 58.0f;
constexpr const char* kDot = "\u00b7";

// Follows ImGui's own button size, text plus padding on both sides. The true flag leaves out the
// part after "##", so "+###zoom-in" measures as "+".
float button_width(const char* label) {
    return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

// The bar's texts left to right, each cut with "…" where the room before the zoom controls ends.
class BarTexts {
public:
    explicit BarTexts(float limit_x) : limit_x_(limit_x) {}

    void add(uint32_t color, std::string_view text) {
        if (full_) return;
        FontScope font(kStatusTextSize);
        if (items_++ > 0) ImGui::SameLine();
        const float room = limit_x_ - ImGui::GetCursorPosX();
        const std::string shown = fit_text(text, room);
        if (shown != text) full_ = true;
        if (shown.empty()) return;
        ImGui::AlignTextToFramePadding();
        text_colored(color, shown);
        // What was cut off (the point of a long message) shows whole under the pointer.
        if (full_) hover_tooltip(text);
    }

private:
    float limit_x_;
    int items_ = 0;
    bool full_ = false;
};

// Gives the row a button's height even when it holds only text or nothing, so that the bar is
// as tall with no tab open as with one.
void row_of_button_height() {
    ImGui::Dummy(ImVec2(0.0f, ImGui::GetFrameHeight()));
    // No spacing, so the invisible item does not push the first text to the right.
    ImGui::SameLine(0.0f, 0.0f);
}

}  // namespace

CaretPage caret_page(const Doc& doc) {
    const DocLayout* layout = doc.layout.get();
    if (layout == nullptr) return {};
    CaretPage result{1, layout->page_count};
    const DocContent& content = doc.content;
    const auto& first = layout->para_first_line;
    // A layout of an older revision may know fewer paragraphs than the document has.
    if (content.paragraphs.empty() || first.size() < 2) return result;
    // Entry p of the table is the paragraph's first line and entry p + 1 the line after its last,
    // so a table {0, 3, 5} covers two paragraphs and its last usable p is 3 - 2 = 1. The caret is
    // held within both the document and the table.
    const uint64_t p = std::min<uint64_t>({doc.caret.paragraph, content.size() - 1, first.size() - 2});
    const uint64_t offset = std::min<uint64_t>(doc.caret.offset, content.para(p).size());
    const uint64_t begin = std::min<uint64_t>(first[p], layout->lines.size());
    const uint64_t end = std::min<uint64_t>(std::max(first[p + 1], begin), layout->lines.size());
    std::optional<uint64_t> chosen;
    for (uint64_t i = begin; i < end; ++i) {
        const LineBox& line = layout->lines[i];
        // The offset belongs to the line that holds the character after the caret: with lines of
        // 10 and 8 characters, offset 9 is on the first and offset 10 on the second.
        if (line.char_start + line.char_count > offset) {
            chosen = i;
            break;
        }
    }
    // At the paragraph's end: its last line.
    if (!chosen) chosen = std::max<uint64_t>(first[p + 1] == 0 ? 0 : first[p + 1] - 1, first[p]);
    // An index taken from the table can lie past the last line; the page then stays 1.
    if (*chosen < layout->lines.size()) result.page = layout->lines[*chosen].page + 1;
    return result;
}

TextCounts count_text(const DocContent& content) {
    TextCounts counts;
    for (const ParagraphRef& paragraph : content.paragraphs) {
        const TextCounts c = paragraph_counts(*paragraph);
        counts.words += c.words;
        counts.characters += c.characters;
    }
    return counts;
}

TextCounts document_counts(Doc& doc) {
    CountCache& cache = doc.count_cache;
    if (!cache.valid || cache.revision != doc.content.revision) {
        // The cache is stamped with the new revision only after this call, which still gets it
        // with the old one.
        const TextCounts counts = update_counts(doc.content, cache);
        cache.revision = doc.content.revision;
        cache.words = counts.words;
        cache.characters = counts.characters;
        cache.valid = true;
    }
    return {cache.words, cache.characters};
}

std::string page_text(const CaretPage& page) {
    // The format is chosen at run time, so fmt cannot check it while compiling: the placeholders
    // of both languages must suit the same arguments.
    return fmt::format(fmt::runtime(tr("Page {} of {}", "Halaman {} dari {}")), page.page, page.count);
}

std::string words_text(uint64_t words) {
    return fmt::format(fmt::runtime(tr("{} words", "{} kata")), format_count(words));
}

std::string characters_text(uint64_t characters) {
    return fmt::format(fmt::runtime(tr("{} characters", "{} karakter")), format_count(characters));
}

std::string zoom_percent_text(float zoom) {
    // Not-a-number and infinity read as 100%. The clamp below comes before the cast, since
    // converting a double beyond the integer's range is undefined.
    const double percent = std::isfinite(zoom) ? std::round(static_cast<double>(zoom) * 100.0) : 100.0;
    return fmt::format("{}%", static_cast<long long>(std::clamp(percent, -1e9, 1e9)));
}

// The tolerance absorbs float noise: 1.0005 still marks the 100% entry, 1.01 does not.
bool zoom_preset_selected(float zoom, float preset) { return std::fabs(zoom - preset) < 0.001f; }

void zoom_presets_popup(float zoom, std::vector<Command>& commands) {
    for (float preset : kZoomPresets) {
        const std::string text = zoom_percent_text(preset);
        if (ImGui::Selectable(text.c_str(), zoom_preset_selected(zoom, preset))) commands.push_back(cmd::SetZoom{preset});
    }
}

namespace {

// The width calculation and the drawing both take their labels from here, so they agree. The id
// after "###" stays the same when the language changes the visible text.
struct ZoomLabels {
    std::string page_width = std::string(tr("Page width", "Lebar halaman")) + "###page-width";
    const char* plus = "+###zoom-in";
    const char* minus = "\u2212###zoom-out";
};

float zoom_controls_width(const ZoomLabels& labels) {
    // Five items and the four gaps between them; an item added to show_zoom_controls must be added
    // here too.
    return kComboWidth + button_width(labels.minus) + kSliderWidth + button_width(labels.plus) +
           button_width(labels.page_width.c_str()) + ImGui::GetStyle().ItemSpacing.x * 4.0f;
}

}  // namespace

void show_zoom_controls(const Doc& doc, std::vector<Command>& commands) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ZoomLabels labels;
    const std::string& page_width = labels.page_width;
    const char* plus = labels.plus;
    const char* minus = labels.minus;
    // Laid out from the right end; left to right they read %, −, slider, +, Page width.
    const float right = ImGui::GetWindowContentRegionMax().x;
    ImGui::SameLine();
    // In a narrow window the controls run on from the texts rather than moving back over them.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - zoom_controls_width(labels)));

    const float row_y = ImGui::GetCursorPosY();
    const float frame_height = ImGui::GetFrameHeight();
    // The drop-down and the slider are 16 high, centred on the row of 22-point buttons.
    // Moved down within the row, an item would count the row's height from its own top and make
    // the bar taller than its buttons: it counts only itself.
    auto centred_on_row = [&] {
        ImGui::GetCurrentWindow()->DC.CurrLineSize.y = 0.0f;
        ImGui::SetCursorPosY(row_y + std::max(0.0f, (frame_height - kSliderHeight) * 0.5f));
    };
    auto next_on_row = [&] {
        // SameLine returns to the top of the previous item, which may have been lowered; the
        // buttons need the row's own top.
        ImGui::SameLine();
        ImGui::SetCursorPosY(row_y);
    };

    const std::string percent = zoom_percent_text(doc.zoom);
    {
        // The bar's text size and a slim frame, so that "100%" fits beside the arrow in 58 points.
        FontScope font(kStatusTextSize);
        // With a font 12 high the padding is (16 - 12) / 2 = 2 above and below, which makes the
        // frame 16 high.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                            ImVec2(4.0f, std::max(0.0f, (kSliderHeight - ImGui::GetFontSize()) * 0.5f)));
        centred_on_row();
        ImGui::SetNextItemWidth(kComboWidth);
        const bool open = ImGui::BeginCombo("##zoom-presets", percent.c_str(), ImGuiComboFlags_HeightLarge);
        // Popped before the list is drawn, so its entries keep the usual padding, and popped
        // whether or not the list is open.
        ImGui::PopStyleVar();
        if (open) {
            zoom_presets_popup(doc.zoom, commands);
            ImGui::EndCombo();
        }
    }
    next_on_row();
    if (ImGui::Button(minus)) commands.push_back(cmd::ZoomOut{});
    hover_tooltip(tr("Zoom out (Ctrl+\u2212)", "Perkecil (Ctrl+\u2212)"));

    ImGui::SameLine();
    centred_on_row();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(style.FramePadding.x, std::max(0.0f, (kSliderHeight - ImGui::GetFontSize()) * 0.5f)));
    // The slider moves a copy, as the document is const here; the new factor leaves through the
    // command.
    float zoom = doc.zoom;
    ImGui::SetNextItemWidth(kSliderWidth);
    if (ImGui::SliderFloat("##zoom-slider", &zoom, 0.25f, 4.0f, "")) commands.push_back(cmd::SetZoom{zoom});
    ImGui::PopStyleVar();

    next_on_row();
    if (ImGui::Button(plus)) commands.push_back(cmd::ZoomIn{});
    hover_tooltip(tr("Zoom in (Ctrl++)", "Perbesar (Ctrl++)"));
    ImGui::SameLine();
    if (ImGui::Button(page_width.c_str())) commands.push_back(cmd::ZoomToPageWidth{});
}

void show_status_bar(std::vector<Doc>& tabs, size_t active, const std::optional<std::string>& status,
                     std::vector<Command>& commands) {
    row_of_button_height();
    const float right = ImGui::GetWindowContentRegionMax().x;
    // Covers an empty tab list too, whatever the index.
    if (active >= tabs.size()) {
        BarTexts texts(right);
        if (status) texts.add(kAccent, *status);
        return;
    }
    Doc& doc = tabs[active];
    const TextCounts counts = document_counts(doc);
    // The zoom controls keep their room at the right end; the texts get what is left of it.
    BarTexts texts(right - zoom_controls_width(ZoomLabels{}) - ImGui::GetStyle().ItemSpacing.x);
    texts.add(kMutedText, page_text(caret_page(doc)));
    texts.add(kMutedText, kDot);
    texts.add(kMutedText, words_text(counts.words));
    texts.add(kMutedText, kDot);
    texts.add(kMutedText, characters_text(counts.characters));
    if (status) {
        texts.add(kMutedText, kDot);
        texts.add(kAccent, *status);
    }
    show_zoom_controls(doc, commands);
}

void show_status_bar_panel(PanelLayout& room, std::vector<Doc>& tabs, size_t active,
                           const std::optional<std::string>& status, std::vector<Command>& commands) {
    PanelFrame frame;
    frame.margin_left = 8;
    frame.margin_right = 8;
    frame.margin_top = 3;
    frame.margin_bottom = 3;
    frame.fill = 0xF4F6F8;
    frame.stroke_width = 1.0f;
    frame.stroke = 0xD0D7DE;
    begin_edge_panel(room, PanelEdge::Bottom, "##quorvel-status-bar", frame);
    show_status_bar(tabs, active, status, commands);
    end_edge_panel(room, PanelEdge::Bottom, frame);
}

}  // namespace quorvel
