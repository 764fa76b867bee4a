/*
 * Finds the shortcut text for an action: the widget's key contexts select a binding from the given
 * or global keymap, and no binding gives an empty string.
 */
#include "kit/keys.h"

#include "framework/dispatch.h"
#include "framework/keymap.h"

namespace nubex::kit {

QString keystroke_text_for(const fw::Action& action, const QWidget* widget,
                           const fw::Keymap* keymap) {
    const fw::Keymap& map = keymap ? *keymap : fw::Keymap::global();
    const fw::KeyContextStack contexts = fw::key_context_stack(widget);
    const fw::KeyBinding* binding = map.binding_for_action(action, contexts);
    if (!binding) return {};
    return QString::fromStdString(binding->keystroke().display_text());
}

} // namespace nubex::kit
