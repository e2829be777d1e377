// The Log tool window: the log text above a command line with completion and history.
#include <cstring>

#include "runner/ui/Overlay_Host.h"
#include "runner/ui/Overlay_Log.h"

namespace ui {

namespace {

constexpr float kCompletionPopupNarrower = 60.0f;
constexpr int32_t kCompletionPopupLines = 4;

// The window keeps only layout here; the command-line behaviour is in m_input. Enter, a click in
// the popup and the arrow keys set fields there, and the input callback or a later part of the
// frame acts on them.
class TSLogWindow final : public TSDebugWindowBase {
 public:
  TSLogWindow() : TSDebugWindowBase("Log", kOverlayLogWindow) {}

  void Draw() override {
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
    // Begin returns false when the window is collapsed or clipped; End must be called even then to
    // keep ImGui's window stack balanced.
    if (!ImGui::Begin("console", &open)) {
      SyncCollapsedToMask();
      ImGui::End();
      return;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    // Height kept free below the log for the separator and the command line; the negative child
    // height means all remaining space except this.
    const float footer = style.ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
    ImGui::BeginChild("scrolling", ImVec2(0, -footer), false, ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 1));
    // The text is drawn straight from the log without a copy, with the log's lock held. Nothing in
    // this function may print to a console that the log hears: Append would lock the same
    // non-recursive mutex again.
    DebugOverlayLog().Read([](const std::string& p_text) {
      ImGui::TextUnformatted(p_text.data(), p_text.data() + p_text.size());
    });
    // Scrolls to the end only on the first draw and after a command, so a reader who has scrolled
    // up is not pulled down by new text.
    if (m_input.scroll_to_bottom) ImGui::SetScrollHereY(1.0f);
    m_input.scroll_to_bottom = false;
    ImGui::PopStyleVar();
    ImGui::EndChild();
    ImGui::Separator();
    // SetKeyboardFocusHere acts on the next widget, so this has to stay ahead of the InputText
    // call.
    if (ImGui::IsWindowAppearing() || m_input.reclaim_focus) {
      ImGui::SetKeyboardFocusHere();
      m_input.reclaim_focus = false;
    }
    ImGui::PushItemWidth(-(style.ItemSpacing.x * 12));
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue |
                                ImGuiInputTextFlags_CallbackCompletion | ImGuiInputTextFlags_CallbackHistory |
                                ImGuiInputTextFlags_CallbackAlways;
    if (m_input.popup_open) flags |= ImGuiInputTextFlags_AlwaysOverwrite;
    if (ImGui::InputText("##Console", m_input.line, sizeof m_input.line, flags, InputCallback, this))
      m_input.Submit();
    const ImVec2 field_min = ImGui::GetItemRectMin();
    const ImVec2 field_size = ImGui::GetItemRectSize();
    // The offset -1 means the widget just submitted, the input field. A chosen entry is inserted
    // by the field's callback, which runs only while the field is active, and a click in the popup
    // takes that away.
    if (m_input.chosen >= 0) ImGui::SetKeyboardFocusHere(-1);
    m_popup_position = ImVec2(field_min.x, field_min.y + field_size.y);
    m_popup_size = ImVec2(field_size.x - kCompletionPopupNarrower,
                          float(kCompletionPopupLines) * ImGui::GetFrameHeightWithSpacing());
    // While the field is being edited it handles Escape itself, so this branch is for a press when
    // no item is active.
    if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && !ImGui::IsAnyItemActive() &&
        !ImGui::IsMouseClicked(0) && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true)) {
      m_input.Escape();
      ImGui::SetKeyboardFocusHere(-1);
    }
    ImGui::PopItemWidth();
    ImGui::SameLine();
    if (ImGui::Button("Clear")) DebugOverlayLog().Clear();
    ImGui::SameLine();
    if (ImGui::Button("Copy")) ImGui::LogToClipboard();
    SyncCollapsedToMask();
    // Has to be read before End, while this window is still the current one.
    const bool focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
    ImGui::End();
    DrawCompletionPopup(focused);
  }

 private:
  // ImGui takes a plain function, so the window travels as UserData, the this pointer given to
  // InputText.
  static int InputCallback(ImGuiInputTextCallbackData* p_data) {
    return static_cast<TSLogWindow*>(p_data->UserData)->OnInput(p_data);
  }

  // Edits through ImGui's own calls, which keep its cursor and text length in step; writing to the
  // buffer directly would not.
  void ReplaceLine(ImGuiInputTextCallbackData* p_data, const char* p_text) {
    p_data->DeleteChars(0, p_data->BufTextLen);
    p_data->InsertChars(0, p_text);
  }

  int OnInput(ImGuiInputTextCallbackData* p_data) {
    switch (p_data->EventFlag) {
      case ImGuiInputTextFlags_CallbackCompletion: {
        // While the field is active, ImGui edits its own buffer, so the text is copied to line
        // before m_input reads it. The extra byte is the terminator, and the text fits because the
        // field was given the size of line.
        std::memcpy(m_input.line, p_data->Buf, size_t(p_data->BufTextLen) + 1);
        m_input.UpdateCompletion(p_data->CursorPos);
        break;
      }
      case ImGuiInputTextFlags_CallbackHistory: {
        std::memcpy(m_input.line, p_data->Buf, size_t(p_data->BufTextLen) + 1);
        const char* recalled = m_input.HistoryStep(p_data->EventKey == ImGuiKey_UpArrow);
        // Null means that the step moved through the popup or that there is no history; the typed
        // text then stays.
        if (recalled != nullptr) ReplaceLine(p_data, recalled);
        break;
      }
      case ImGuiInputTextFlags_CallbackAlways: {
        if (!m_input.popup_open) break;
        if (m_input.chosen < 0) {
          std::memcpy(m_input.line, p_data->Buf, size_t(p_data->BufTextLen) + 1);
          m_input.UpdateCompletion(p_data->CursorPos);
          break;
        }
        // With "foo dra" and the cursor at 7, start goes back to 4, three characters are removed
        // and draw_text goes in, giving "foo draw_text". The bound guards against a list that has
        // become shorter since the choice.
        if (m_input.chosen < int32_t(m_input.completions.size())) {
          int32_t start = p_data->CursorPos;
          while (start > 0 && p_data->Buf[start - 1] != ' ' && p_data->Buf[start - 1] != '\t') --start;
          p_data->DeleteChars(start, p_data->CursorPos - start);
          p_data->InsertChars(start, m_input.completions[size_t(m_input.chosen)]);
        }
        m_input.popup_open = false;
        m_input.chosen = -1;
        m_input.selected = -1;
        break;
      }
      default:
        break;
    }
    return 0;
  }

  void DrawCompletionPopup(bool p_console_focused) {
    if (!m_input.popup_open) return;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::SetNextWindowPos(m_popup_position, ImGuiCond_Always);
    ImGui::SetNextWindowSize(m_popup_size, ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoNav |
                                   ImGuiWindowFlags_NoFocusOnAppearing;
    ImGui::Begin("input_popup", nullptr, flags);
    ImGui::PushAllowKeyboardFocus(false);
    for (int32_t i = 0; i < int32_t(m_input.completions.size()); ++i) {
      const bool selected = i == m_input.selected;
      if (selected) ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(1, 0, 0, 1));
      // Entries can share a label, and ImGui derives a widget's identity from it, so the index
      // keeps them apart.
      ImGui::PushID(i);
      // Draw sees the choice on the next frame, gives the field the focus, and the callback then
      // inserts the entry.
      if (ImGui::Selectable(m_input.completions[size_t(i)], selected)) m_input.chosen = i;
      ImGui::PopID();
      if (selected) {
        ImGui::PopStyleColor();
        // Scrolls once per arrow step, leaving the mouse wheel free in between.
        if (m_input.scroll_request) {
          ImGui::SetScrollHereY(0.5f);
          m_input.scroll_request = false;
        }
      }
    }
    ImGui::PopAllowKeyboardFocus();
    const bool popup_focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
    ImGui::End();
    ImGui::PopStyleVar();
    // The popup stays open while either window has the focus, because clicking an entry moves the
    // focus from the console to the popup.
    if (!p_console_focused && !popup_focused) m_input.popup_open = false;
  }

  ConsoleInput m_input;
  ImVec2 m_popup_position;
  ImVec2 m_popup_size;
};

}  // namespace

std::unique_ptr<TSDebugWindowBase> MakeLogWindow() {
  return std::make_unique<TSLogWindow>();
}

}  // namespace ui
