#pragma once

#include <QString>

class QWidget;

namespace nubex::fw {
class Action;
class Keymap;
}

namespace nubex::kit {

// The keystroke that triggers `action` in the key contexts of `widget`'s focus path, as the
// user reads it ("Ctrl+K"), or an empty text when no binding reaches it there. Uses the
// global keymap unless one is given.
QString keystroke_text_for(const fw::Action& action, const QWidget* widget,
                           const fw::Keymap* keymap = nullptr);

} // namespace nubex::kit
