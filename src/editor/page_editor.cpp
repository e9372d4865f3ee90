#include "editor/page_editor.h"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "doc/editing.h"
#include "doc/paste.h"
#include "doc/tables.h"
#include "doc/words.h"
#include "docx/clipboard_actions.h"
#include "docx/clipboard_copy.h"
#include "editor/imgui_page_painter.h"
#include "editor/keyboard.h"
#include "editor/page_view.h"
#include "layout/layout.h"
#include "layout/layout_ahead.h"

#include <new>

namespace quorvel {

ImGuiID page_editor_id(uint64_t tab_id) {
    ImGui::PushID("quorvel-halaman");
    const ImGuiID id = ImGui::GetID(reinterpret_cast<const void*>(static_cast<uintptr_t>(tab_id)));
    ImGui::PopID();
    return id;
}

bool layout_stale(const Doc& doc) {
    return !doc.layout || doc.layout->revision != doc.content.revision || doc.layout->zoom != doc.zoom;
}

bool take_layout_ahead(Doc& doc, std::shared_ptr<LayoutAhead>& ahead, bool wait) {
    if (!ahead) return true;
    std::optional<LaidOutAhead> made = ahead->take(wait);
    if (!made) return false;
    ahead.reset();
    if (!doc.layout) {
        doc.layout = std::move(made->layout);
        doc.galley_cache = std::move(made->cache);
    }
    return true;
}

void relayout_if_stale(Doc& doc, std::shared_ptr<LayoutAhead>* ahead) {
    // The layout made elsewhere is the one this would make (or the base to bring up to date).
    if (ahead != nullptr) take_layout_ahead(doc, *ahead, true);
    if (!layout_stale(doc)) return;
    if (!doc.galley_cache) doc.galley_cache = std::make_shared<GalleyCache>();
    // The stored layout is brought up to date in place when nothing else holds it.
    if (!doc.layout || doc.layout.use_count() != 1) {
        auto fresh = doc.layout ? std::make_shared<DocLayout>(*doc.layout) : std::make_shared<DocLayout>();
        doc.layout = std::move(fresh);
    }
    relayout_document(doc.content, doc.zoom, *doc.galley_cache, *doc.layout);
}

bool caret_visible(double input_time, double caret_activity_time) {
    return std::fmod(input_time - caret_activity_time, kCaretBlinkPeriod) < kCaretVisiblePhase;
}

PageGeometry page_geometry(const DocLayout& layout, const Rect& r) {
    PageGeometry g;
    g.min_x = r.x0;
    g.min_y = r.y0;
    g.max_x = r.x1;
    g.max_y = r.y1;
    g.page_count = layout.page_count;
    g.page_left = r.x0 + std::max((r.width() - layout.page_width) / 2.0f, 20.0f);
    g.page_height = layout.page_height;
    return g;
}

namespace {

// Stands in for a missing clipboard service: holds nothing and takes nothing.
struct NoClipboard {
    FakeClipboard clipboard;
    NoClipboard() {
        clipboard.fail_set = true;
        clipboard.fail_get = true;
    }
};

struct ClipboardAccess {
    std::optional<InternalClipboard> local_slot;
    NoClipboard none;
    std::optional<InternalClipboard>& slot;
    Clipboard& system;

    explicit ClipboardAccess(PageEditorContext& c)
        : slot(c.clipboard ? *c.clipboard : local_slot),
          system(c.system_clipboard ? *c.system_clipboard : none.clipboard) {}
};

void placement_reset(Doc& doc) {
    doc.typing_format.reset();
    break_undo_coalescing(doc);
    doc.goal_x.reset();
    doc.caret_activity_time = doc.input_time;
}

void handle_events(Doc& doc, PageEditorContext& ctx) {
    relayout_if_stale(doc, ctx.layout_ahead);
    // A copy: the edits below must not disturb the list they come from.
    const std::vector<InputEvent> events = ctx.input ? ctx.input->events : std::vector<InputEvent>{};
    ClipboardAccess clip(ctx);
    for (const InputEvent& e : events) {
        switch (e.kind) {
            case InputKind::Copy: (void)copy_to_clipboard(doc, clip.slot, clip.system); break;
            case InputKind::Cut: cut(doc, clip.slot, clip.system); break;
            case InputKind::Paste: paste_text(doc, e.text, clip.slot ? &*clip.slot : nullptr); break;
            case InputKind::Text:
            case InputKind::ImeCommit: type_text(doc, e.text); break;
            case InputKind::Key:
                if (e.pressed) {
                    if (auto key = editor_key_from_sdl(e.key)) {
                        relayout_if_stale(doc, ctx.layout_ahead);
                        handle_key(doc, *key, e.mods.shift, e.mods.ctrl);
                    }
                }
                break;
            default: break;
        }
    }
}

Rect to_rect(const ImRect& r) { return Rect{r.Min.x, r.Min.y, r.Max.x, r.Max.y}; }

Position hit(const PageGeometry& g, const DocLayout& layout, const DocContent& content, float x, float y) {
    return clamp_position(content, hit_test_point(g, layout, x, y));
}

}  // namespace

void apply_context_menu_choice(Doc& doc, ContextMenuChoice choice, PageEditorContext& ctx) {
    ClipboardAccess clip(ctx);
    if (choice <= 7) {
        table_edit(doc, static_cast<TableOp>(choice));
    } else if (choice == kChoiceCut) {
        cut(doc, clip.slot, clip.system);
    } else if (choice == kChoiceCopy) {
        (void)copy_to_clipboard(doc, clip.slot, clip.system);
    } else if (choice == kChoicePaste) {
        paste(doc, clip.slot, clip.system);
    } else if (choice == kChoiceSelectAll) {
        select_all(doc);
    }
}

// A long document's first layout takes a moment: the frames before it show the window around an
// empty page area, so the window is never black while the pages are made. Made here, it waits
// two frames, each asked for at once (ImGui shows a window that sizes itself from its second
// one); made on another thread (LayoutAhead), the frames show the window until it is there, and
// its maker asks for the frame that shows it. A short document, or a frame that carries input,
// takes its layout at once (waiting for one made elsewhere: it would be no sooner made here).
constexpr uint64_t kDeferredLayoutChars = 500000;
constexpr int kDeferredFrames = 2;
// Frames while a layout is made elsewhere, in case its maker's call does not come.
constexpr double kLayoutAheadPoll = 0.1;
// Frames while pictures are decoded elsewhere and nothing else asks for one.
constexpr double kPicturePoll = 0.05;

enum class FirstLayout : uint8_t { Now, Later, WhenMade };

FirstLayout first_layout_when(Doc& doc, ImGuiID id, const PageEditorContext& ctx) {
    if (doc.layout || (ctx.input && !ctx.input->events.empty())) return FirstLayout::Now;
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID long_key = ImHashStr("long-document", 0, id);
    int long_document = storage->GetInt(long_key, -1);
    if (long_document < 0) {
        uint64_t chars = 0;
        for (const ParagraphRef& p : doc.content.paragraphs) chars += p->size();
        long_document = chars >= kDeferredLayoutChars ? 1 : 0;
        storage->SetInt(long_key, long_document);
    }
    if (long_document == 0) return FirstLayout::Now;
    if (ctx.layout_ahead != nullptr && *ctx.layout_ahead)
        return take_layout_ahead(doc, *ctx.layout_ahead, false) ? FirstLayout::Now : FirstLayout::WhenMade;
    const ImGuiID key = ImHashStr("first-layout", 0, id);
    const int frame = ImGui::GetFrameCount();
    int first = storage->GetInt(key, -1);
    if (first < 0) {
        first = frame;
        storage->SetInt(key, first);
    }
    return frame - first < kDeferredFrames ? FirstLayout::Later : FirstLayout::Now;
}

void show_page_editor(Doc& doc, PageEditorContext& ctx) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiIO& io = ImGui::GetIO();
    ctx.ime.reset();

    // 1. Identity and size.
    const ImGuiID id = page_editor_id(doc.tab_id);
    const Rect clip = to_rect(window->InnerClipRect);
    doc.view_size = {clip.width(), clip.height()};

    // 2. Focus. ImGui's keyboard navigation is off, so nothing else takes Tab or the arrows
    // from the editor while it holds the focus. An open prompt owns the input.
    const bool accepts_input = !ctx.prompt_open;
    // Beside a dialog the keyboard is free only when the dialog let it go (a click on its title
    // bar, on a number field): the keys still belong to the dialog then.
    if (accepts_input && !ctx.dialog_open && ctx.focus && ctx.focus->is_free_for(doc.tab_id))
        ctx.focus->focus_page_editor(doc.tab_id);
    auto has_focus = [&] { return ctx.focus && ctx.focus->page_editor_has_focus(doc.tab_id); };
    if (!doc.layout) {
        // The first layout belongs to opening the file: when the memory runs out it fails that
        // open (the tab is dropped by its owner), not the program.
        try {
            if (const FirstLayout when = first_layout_when(doc, id, ctx); when != FirstLayout::Now) {
                ImGui::ItemSize(ImGui::GetContentRegionAvail());
                ctx.repaint_after = when == FirstLayout::Later ? 0.0 : kLayoutAheadPoll;
                return;
            }
            relayout_if_stale(doc, ctx.layout_ahead);
        } catch (const std::bad_alloc&) {
            doc.layout.reset();
            doc.galley_cache.reset();
            if (ctx.layout_ahead != nullptr) ctx.layout_ahead->reset();
            doc.first_layout_failed = true;
            ImGui::ItemSize(ImGui::GetContentRegionAvail());
            return;
        }
    }

    // 3. Input. While the page's context menu is open, keys go to it: Escape closes it and nothing
    // typed edits the document behind it.
    const bool menu_open = ImGui::IsPopupOpen("quorvel-menu");
    bool close_menu = false;
    if (menu_open && ctx.input) {
        for (const InputEvent& e : ctx.input->events)
            if (e.kind == InputKind::Key && e.pressed && e.key == SDLK_ESCAPE) close_menu = true;
    }
    if (accepts_input && has_focus() && !menu_open) handle_events(doc, ctx);

    // 4, 5. Layout and the reserved rectangle.
    relayout_if_stale(doc, ctx.layout_ahead);
    const DocLayout* layout = doc.layout.get();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float pages = static_cast<float>(layout->page_count);
    const ImVec2 size(std::max(avail.x, layout->page_width + 40.0f),
                      std::max(avail.y, pages * (layout->page_height + 20.0f) + 20.0f));
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    ImGui::ItemSize(size);
    ImGui::ItemAdd(bb, id);
    bool button_hovered = false, held = false;
    ImGui::ButtonBehavior(bb, id, &button_hovered, &held,
                          ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    const PageGeometry geometry = page_geometry(*layout, to_rect(bb));

    // 6. Pointer facts.
    bool primary_press = false, secondary_press = false, shift = io.KeyShift;
    const InputEvent* primary_release = nullptr;
    if (ctx.input) {
        for (const InputEvent& e : ctx.input->events) {
            if (e.kind != InputKind::PointerButton) continue;
            if (e.button == SDL_BUTTON_LEFT && e.pressed) {
                primary_press = true;
                shift = e.mods.shift;
            }
            if (e.button == SDL_BUTTON_RIGHT && e.pressed) secondary_press = true;
            // The release with the most clicks decides between word and paragraph.
            if (e.button == SDL_BUTTON_LEFT && !e.pressed && (!primary_release || e.clicks > primary_release->clicks))
                primary_release = &e;
        }
    }
    // The shell's own pointer record follows every motion event, also while a button holds the
    // pointer outside the window, where ImGui's polled position can lag behind.
    bool primary_down = io.MouseDown[0];
    std::optional<ImVec2> pointer;
    if (ctx.input) {
        primary_down = (ctx.input->buttons_down & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
        pointer = ImVec2(ctx.input->pointer_x, ctx.input->pointer_y);
    } else if (ImGui::IsMousePosValid()) {
        pointer = io.MousePos;
    }
    std::optional<Position> p1;
    if (pointer) p1 = hit(geometry, *layout, doc.content, pointer->x, pointer->y);

    if (accepts_input) {
        // 7. Hover.
        if (hovered) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
            if (primary_press && p1) {
                if (ctx.focus) ctx.focus->focus_page_editor(doc.tab_id);
                doc.caret = *p1;
                if (!shift) doc.anchor = *p1;
                placement_reset(doc);
                doc.scroll_to_caret = true;
                doc.drag_selecting = true;
            }
            if (secondary_press && p1) {
                if (ctx.focus) ctx.focus->focus_page_editor(doc.tab_id);
                const Position s = doc.selection_start(), e = doc.selection_end();
                if (!doc.has_selection() || *p1 < s || *p1 > e) {
                    doc.anchor = doc.caret = *p1;
                    placement_reset(doc);
                    doc.scroll_to_caret = true;
                }
            }
        }

        // 8. Drag selection with automatic scrolling.
        if (doc.drag_selecting) {
            if (!primary_down) {
                doc.drag_selecting = false;
            } else if (p1) {
                if (*p1 != doc.caret) {
                    doc.caret = *p1;
                    doc.caret_activity_time = doc.input_time;
                }
                float delta = 0;
                if (pointer->y > clip.y1) delta = std::min(pointer->y - clip.y1, kDragScrollStep);
                else if (pointer->y < clip.y0) delta = -std::min(clip.y0 - pointer->y, kDragScrollStep);
                if (delta != 0) {
                    ImGui::SetScrollY(window, window->Scroll.y + delta);
                    ctx.repaint_after = 0.0;
                }
            }
        }

        // 9. Double and triple clicks.
        if (hovered && primary_release) {
            const Position p2 = hit(geometry, *layout, doc.content, primary_release->x, primary_release->y);
            if (primary_release->clicks == 3) {
                doc.anchor = Position{p2.paragraph, 0};
                doc.caret = Position{p2.paragraph, doc.content.para(p2.paragraph).size()};
                doc.drag_selecting = false;
            } else if (primary_release->clicks == 2) {
                const auto [a, b] = word_range_at(doc.content, p2);
                doc.anchor = a;
                doc.caret = b;
                doc.drag_selecting = false;
            }
        }

        // 10. Context menu.
        ContextMenuChoice choice = kChoiceNone;
        const bool selection = doc.has_selection();
        const TableFlag table = table_flag(doc);
        if (ImGui::BeginPopupContextItem("quorvel-menu")) {
            if (close_menu) {
                ImGui::CloseCurrentPopup();
            } else {
                show_context_menu(choice, selection, table);
            }
            ImGui::EndPopup();
        }
        if (choice != kChoiceNone) apply_context_menu_choice(doc, choice, ctx);
    }

    // 11. The layout may be stale again after the mouse and the menu.
    relayout_if_stale(doc, ctx.layout_ahead);
    layout = doc.layout.get();
    const bool focused = has_focus();

    // 12. Pictures, headers and footers, then the pages.
    PageViewFrame frame;
    frame.clip = clip;
    frame.geometry = page_geometry(*layout, to_rect(bb));
    frame.textures = ctx.textures;
    frame.wake = ctx.wake;
    // Without a wake the frames poll for the pictures being decoded.
    if (prepare_visible_pages(doc, frame)) ctx.repaint_after = kPicturePoll;
    std::optional<Painter> gui_painter;
    std::optional<ImGuiPagePainter> draw_list_painter;
    PagePainter* painter = ctx.painter;
    if (!painter && ctx.atlas && ctx.textures) {
        gui_painter.emplace(*window->DrawList, *ctx.atlas, *ctx.textures);
        draw_list_painter.emplace(*gui_painter);
        painter = &*draw_list_painter;
    }
    if (painter) paint_visible_pages(doc, *painter, frame);

    // 13. Caret.
    const Position caret = clamp_position(doc.content, doc.caret);
    const CaretRect r = caret_rect(*layout, caret.paragraph, caret.offset);
    const float caret_x = frame.geometry.page_left + r.x0;
    const float caret_y = frame.geometry.page_top(r.page) + r.y0;
    const Rect screen{caret_x, caret_y, caret_x + (r.x1 - r.x0), caret_y + (r.y1 - r.y0)};
    if (focused && caret_visible(doc.input_time, doc.caret_activity_time) && painter) {
        painter->rect(Rect{caret_x, caret_y, caret_x + 1.5f, caret_y + (r.y1 - r.y0)}, 0.0f, rgba(0, 0, 0),
                          std::nullopt);
    }

    // 14. Scroll to the caret.
    if (doc.scroll_to_caret) {
        const ImRect want(screen.x0 - 40.0f, screen.y0 - 30.0f, screen.x1 + 40.0f, screen.y1 + 30.0f);
        ImGui::ScrollToRect(window, want, ImGuiScrollFlags_KeepVisibleEdgeX | ImGuiScrollFlags_KeepVisibleEdgeY);
    }
    doc.scroll_to_caret = false;

    // 15. Input method and the blink. A window that another program has the keyboard of is not
    // repainted for the blink: it stays as it is, at no cost.
    if (focused) {
        ctx.ime = ImeOutput{clip, screen};
        ImGui::GetCurrentContext()->PlatformImePos = ImVec2(screen.x0, screen.y1);
        if (ctx.window_focused) {
            ctx.repaint_after =
                ctx.repaint_after < 0 ? kCaretRepaintDelay : std::min(ctx.repaint_after, kCaretRepaintDelay);
        }
    }
}

void call_page_editor(Doc& doc, PageEditorContext& context) { show_page_editor(doc, context); }

}  // namespace quorvel
