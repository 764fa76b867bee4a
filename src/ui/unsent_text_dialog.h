#pragma once

// The question asked before text the user typed and has not sent would be dropped (another
// pull request or issue takes its place, the page goes back, a dialog closes, the program
// quits): "Discard unsent text?", answered with Discard or Keep editing.

#include <functional>
#include <string>

#include <QString>

#include "kit/root.h"
#include "ui/confirm_dialog.h"

class QWidget;

namespace nubex::ui {

// The question asked before typed text is dropped, titled `title` ("Discard unsent text?", or
// what the text is), answered with Discard (in the danger style) or Keep editing.
ConfirmDialogSpec unsent_text_question(std::string id, std::string title, std::string body);

// Opens the question in `root` with the element id `id` and `message` as its body. `discard`
// runs on Discard. `keep` runs on Keep editing, Escape, the close button or a click beside the
// question, once the question has closed and handed the keyboard back, so that it may move
// the keyboard to the kept text.
kit::DialogHandle ask_to_discard_unsent_text(kit::Root& root, const QString& id,
                                             const QString& message, std::function<void()> discard,
                                             std::function<void()> keep = {});

// The Cancel button of a composer: the user's own discard. With nothing typed (`holds_text`
// false) `discard` runs at once; otherwise the question of the window that holds `from` asks
// first, `discard` runs on Discard and `keep` on Keep editing. Without a window nothing runs.
void cancel_composer(QWidget* from, bool holds_text, std::function<void()> discard,
                     std::function<void()> keep);

} // namespace nubex::ui
