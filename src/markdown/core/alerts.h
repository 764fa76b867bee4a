#pragma once

// GitHub alerts: a block quote whose first text starts with a marker such as "[!NOTE]". The
// parser hands them over as plain block quotes; the viewer recognises them when it lays out.

#include "markdown/core/model.h"

#include <optional>
#include <string_view>

namespace nubex::markdown {

enum class AlertKind { Note, Tip, Important, Warning, Caution };

// The marker as written in the source ("[!NOTE]") and the title shown ("Note").
std::string_view alert_marker(AlertKind kind);
std::string_view alert_title(AlertKind kind);

struct Alert {
    AlertKind kind = AlertKind::Note;
    // The quote's blocks with the marker removed from the first text (and the soft break after
    // a marker that stood alone on its line).
    Blocks body;
};

// The alert a block quote is, or nothing: its first block must be a paragraph whose first run
// is a text that, after leading white space, starts with one of the five markers (byte for
// byte, upper case).
std::optional<Alert> detect_alert(const MarkdownBlock::BlockQuote& quote);

} // namespace nubex::markdown
