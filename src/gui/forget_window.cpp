/*
 * Takes one ImGui window out of the context's lists and pointers and then deletes it. Children and
 * popups opened inside it go first, by recursion, so each hands its references up to the window,
 * which in turn hands them to its own parent. The order matters: references have to be moved or
 * cleared before the delete at the end.
 */
#include "gui/forget_window.h"

#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace quorvel {
namespace {

void erase(ImVector<ImGuiWindow*>& list, ImGuiWindow* window) {
    // Runs from the end, so an erase does not shift an entry still to be looked at.
    for (int i = list.Size - 1; i >= 0; --i) {
        if (list[i] == window) list.erase(list.Data + i);
    }
}

void clear_if(ImGuiNavItemData& item, ImGuiWindow* window) {
    if (item.Window == window) item.Clear();
}

}  // namespace

void forget_imgui_window(ImGuiWindow* window) {
    if (window == nullptr) return;
    ImGuiContext& g = *GImGui;
    // Collected first, because the recursive calls erase from g.Windows, which must not happen
    // while it is being walked.
    std::vector<ImGuiWindow*> children;
    for (ImGuiWindow* w : g.Windows) {
        // Popups opened from inside it (its context menu) have ids of its own: no other window
        // opens them.
        if (w != window && w->ParentWindow == window &&
            (w->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup)) != 0) {
            children.push_back(w);
        }
    }
    for (ImGuiWindow* child : children) forget_imgui_window(child);

    // Null for a window without a parent, and then passing on clears the pointer as well.
    ImGuiWindow* heir = window->ParentWindow;
    auto pass_on = [&](ImGuiWindow*& p) {
        if (p == window) p = heir;
    };
    auto drop = [&](ImGuiWindow*& p) {
        if (p == window) p = nullptr;
    };
    // Ends the active item itself; clearing the window pointer alone would leave an active id
    // without a window.
    if (g.ActiveIdWindow == window) ImGui::ClearActiveID();
    drop(g.ActiveIdWindow);
    drop(g.ActiveIdPreviousFrameWindow);
    drop(g.HoveredWindow);
    drop(g.HoveredWindowUnderMovingWindow);
    drop(g.MovingWindow);
    drop(g.WheelingWindow);
    drop(g.NavWindowingTarget);
    drop(g.NavWindowingTargetAnim);
    drop(g.NavWindowingListWindow);
    pass_on(g.NavWindow);
    clear_if(g.NavMoveResultLocal, window);
    clear_if(g.NavMoveResultLocalVisible, window);
    clear_if(g.NavMoveResultOther, window);
    clear_if(g.NavTabbingResultFirst, window);
    // An open popup that is going closes, with the ones opened from it.
    for (int i = 0; i < g.OpenPopupStack.Size; ++i) {
        if (g.OpenPopupStack[i].Window == window) {
            // Drops this entry and those above it: a match at index 1 of 3 leaves one.
            g.OpenPopupStack.resize(i);
            break;
        }
    }
    for (ImGuiPopupData& popup : g.OpenPopupStack) pass_on(popup.SourceWindow);
    for (ImGuiPopupData& popup : g.BeginPopupStack) {
        pass_on(popup.SourceWindow);
        drop(popup.Window);
    }
    for (ImGuiWindow* w : g.Windows) {
        if (w == window) continue;
        pass_on(w->ParentWindow);
        pass_on(w->ParentWindowInBeginStack);
        pass_on(w->RootWindow);
        pass_on(w->RootWindowPopupTree);
        pass_on(w->RootWindowForTitleBarHighlight);
        pass_on(w->RootWindowForNav);
        drop(w->NavLastChildNavWindow);
        erase(w->DC.ChildWindows, window);
    }

    erase(g.Windows, window);
    erase(g.WindowsTempSortBuffer, window);
    const int focus_size = g.WindowsFocusOrder.Size;
    erase(g.WindowsFocusOrder, window);
    if (g.WindowsFocusOrder.Size != focus_size) {
        // FocusOrder must equal the window's place in the list: removing index 1 of 0 to 3 turns 2
        // and 3 into 1 and 2.
        for (int i = 0; i < g.WindowsFocusOrder.Size; ++i) g.WindowsFocusOrder[i]->FocusOrder = static_cast<short>(i);
    }
    ImVector<ImGuiStorage::ImGuiStoragePair>& by_id = g.WindowsById.Data;
    for (int i = by_id.Size - 1; i >= 0; --i) {
        if (by_id[i].key == window->ID) by_id.erase(by_id.Data + i);
    }
    // Its settings, should it have any, match no window from now on.
    if (window->SettingsOffset != -1) g.SettingsWindows.ptr_from_offset(window->SettingsOffset)->ID = 0;
    IM_DELETE(window);
}

}  // namespace quorvel
