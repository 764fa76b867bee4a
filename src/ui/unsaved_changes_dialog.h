#pragma once

// The question asked before unsaved edits would be left behind (another file, quitting):
// Save, Don't save or Cancel. An operation that would go on without them (staging the file as
// it is on disk) asks its own question and names its own way of going on.

#include <functional>

#include <QString>

class QWidget;

namespace nubex::ui {

enum class UnsavedChoice { Save, Discard, Cancel };

// Opens the dialog in the kit root around `anchor`; `answer` runs once with the choice. The
// dialog's element id is `<id_prefix>-unsaved-changes-dialog`, its Don't save button's
// `<id_prefix>-unsaved-discard`. Without a root the answer is Cancel: nothing is dropped unasked.
// An empty `question` or `discard_label` is the leaving question and "Don't save".
void show_unsaved_changes(QWidget* anchor, const QString& id_prefix, const QString& path,
                          std::function<void(UnsavedChoice)> answer, const QString& question = {},
                          const QString& discard_label = {});

} // namespace nubex::ui
