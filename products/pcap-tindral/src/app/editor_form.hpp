// The form state of the panels (EditorForm): committed in App between frames, copied into the working draft
// that the widgets edit during a frame. Apart from App, so that a panel that only edits the form names neither
// App nor what App holds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/view_choices.hpp"
#include "backend/recipe_presets.hpp"
#include "backend/replay.hpp"

namespace tindral {

// A byte range of one packet: the search hit or decoded field that the hex views highlight.
struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The inspector's eight field editors, filled from the selected packet's header fields.
struct FieldEditorTexts {
  std::string src_mac;
  std::string dst_mac;
  std::string src_ip;
  std::string dst_ip;
  std::string ttl;  // TTL or hop limit
  std::string src_port;
  std::string dst_port;
  std::string payload;
  friend bool operator==(const FieldEditorTexts&, const FieldEditorTexts&) = default;
};

// The self-dismissing notice being timed: its title and detail, and when it goes (seconds on the toolkit's
// input clock).
struct NoticeTimer {
  std::string title;
  std::string detail;
  double deadline = 0;
  friend bool operator==(const NoticeTimer&, const NoticeTimer&) = default;
};

// The form state of the panels: committed between frames, copied into a working draft that the widgets edit
// during a frame. A panel that keeps more state adds its field here when it lands.
struct EditorForm {
  std::optional<ByteRange> match_highlight;          // the search hit highlighted in the inspector
  std::optional<std::uint64_t> fields_synced_for;    // the packets whose field editors, raw hex text and
  std::optional<std::uint64_t> hex_synced_for;       // payload text were last filled; cleared when a new
  std::optional<std::uint64_t> payload_synced_for;   // snapshot, page or search result arrives
  std::optional<double> brush_anchor;                // the start of a timeline drag, seconds
  ReplayOptions replay;                              // the replay panel's options
  std::string palette_query;
  std::string find_text;
  std::string replace_text;
  std::string capture_filter;                        // sent with the interface when a live capture starts
  FieldEditorTexts field_editor_texts;
  std::string raw_hex_text;
  std::string payload_text;
  std::string rule_field_a;                          // the rule composer's two fields
  std::string rule_field_b;
  std::string anonymize_prefix_draft{kDefaultRecipeAnonymizePrefix};  // the settings window's prefix field
  std::optional<std::string> settings_error;         // the settings window's validation message
  std::optional<NoticeTimer> notice_timer;
  std::uint64_t rule_kind = 0;                       // the rule composer's kind
  std::uint64_t selected_layer = 0;                  // the layers view's selected row
  std::array<float, 2> panel_sizes{248.0F, 392.0F};  // the two resizable panels
  bool startup_visible = true;
  bool palette_open = false;
  bool replace_row_open = false;
  bool find_case_sensitive = false;
  bool find_requested = false;                       // the find bar is asked to open and take the focus
  bool payload_dirty = false;                        // the payload editor changed since the packet was loaded
  bool show_byte_diff = true;
  bool rule_scope_filtered = false;                  // the composer's rule takes a copy of the current filter
  bool write_manifest = false;                       // write the audit manifest beside an export
  bool auto_repair_draft = true;                     // the settings window's two toggles
  bool verify_draft = true;
  std::uint8_t find_mode = 0;                        // 0 Filter, 1 Text; the other values are the find bar's
  Overlay overlay = Overlay::None;
  std::uint8_t tcp_flags_draft = 0;                  // the inspector's TCP flag chips
};

// The form's start values.
EditorForm editor_form_default();

}  // namespace tindral
