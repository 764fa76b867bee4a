#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include <QObject>

#include "framework/action.h"
#include "framework/key_context.h"
#include "framework/keystroke.h"

class QKeyEvent;
class QWidget;

namespace nubex::fw {

class KeyBinding;
class Keymap;

// What a listener does with an action: stop it here, or let it go on to the listeners of the
// enclosing widgets.
enum class Propagation { Stop, Continue };

using ActionListener = std::function<Propagation(const Action&)>;

// Sets the key context of `widget` ("WorkspaceGit", "Workspace WorkspaceGit generation=2").
// Context texts are fixed by the program; one that does not parse is a programming error,
// reported with a warning, and leaves the widget without a context. An empty text clears it.
void set_key_context(QWidget* widget, std::string_view context_text);
void set_key_context(QWidget* widget, const KeyContext& context);
std::optional<KeyContext> key_context(const QWidget* widget);

// Makes `logical_parent` the next widget after `widget` on its focus path, in place of its
// Qt parent: an overlay placed on the window's root (a popover, a dialog) then takes the key
// contexts and action listeners of the view that opened it. Null restores the Qt parent.
void set_focus_parent(QWidget* widget, QWidget* logical_parent);

// The next widget on the focus path above `widget`: its focus parent when one is set and
// alive, else its Qt parent; nothing above a window.
QWidget* focus_path_parent(const QWidget* widget);

// The contexts from the window down to `widget`, outermost first.
KeyContextStack key_context_stack(const QWidget* widget);

// Lets `widget` take key presses before any key binding sees them: while it has the focus, a
// press for which `claims` returns true goes straight to it (a terminal keeps Ctrl+R for its
// shell). `claims` is given the bindings the press would trigger there, highest precedence
// first, so it can leave a key to one of them. It lives as long as the widget; an empty
// function removes it.
using KeyClaim = std::function<bool(const QKeyEvent&, std::span<const KeyBinding* const> bindings)>;
void set_key_claim(QWidget* widget, KeyClaim claims);

// Registers a listener for actions of `type` on `widget`; it lives as long as the widget.
// A capture listener runs in the capture phase: before any bubble listener, outermost first.
void add_action_listener(QWidget* widget, std::type_index type, ActionListener listener,
                         bool capture = false);
void clear_action_listeners(QWidget* widget);

namespace detail {

template <typename A, typename F> ActionListener typed_listener(F fn) {
    return [fn = std::move(fn)](const Action& action) mutable -> Propagation {
        const A& typed = static_cast<const A&>(action);
        if constexpr (std::is_invocable_v<F&, const A&>) {
            using R = std::invoke_result_t<F&, const A&>;
            if constexpr (std::is_same_v<R, Propagation>) {
                return fn(typed);
            } else {
                fn(typed);
                return Propagation::Stop;
            }
        } else {
            using R = std::invoke_result_t<F&>;
            if constexpr (std::is_same_v<R, Propagation>) {
                return fn();
            } else {
                fn();
                return Propagation::Stop;
            }
        }
    };
}

} // namespace detail

// Registers `fn` for actions of kind `A` on `widget` (bubble phase). `fn` takes `const A&`
// (or nothing) and returns nothing (the action stops here) or a `Propagation`.
template <typename A, typename F> void on_action(QWidget* widget, F fn) {
    add_action_listener(widget, std::type_index(typeid(A)), detail::typed_listener<A>(std::move(fn)));
}

// The same in the capture phase: an enclosing widget sees the action before the widgets
// inside it, for example to take an input's Enter before the input acts on it.
template <typename A, typename F> void on_action_capture(QWidget* widget, F fn) {
    add_action_listener(widget, std::type_index(typeid(A)), detail::typed_listener<A>(std::move(fn)),
                        true);
}

// Offers `action` along the focus path of `target`: first to the capture listeners from the
// window down to `target`, then to the bubble listeners from `target` up to the window (a
// widget's listeners in registration order), until one stops it. Returns true when a listener
// stopped it; an action nobody stops is dropped (a key press then goes on to its widget).
bool dispatch_action(QWidget* target, const Action& action);

// Dispatches to the focused widget of the active window (or the active window itself).
bool dispatch_action_to_focus(const Action& action);

// The name of a key that is not a character: "enter", "escape", "tab", "backspace", "delete",
// "insert", "space", the arrows, "home", "end", "pageup", "pagedown", "f1" to "f24".
std::optional<std::string> named_key(int qt_key);

// The keystroke a key event stands for: the Control key is the platform modifier ("cmd"),
// and a shifted symbol is reported as its unshifted key ("shift-[" for "{"). Returns nothing
// for keys without a name.
std::optional<Keystroke> keystroke_from_key_event(const QKeyEvent& event);

// Application-wide keystroke observation: `observer` sees every key press the dispatcher
// handles, before any key binding, for as long as `context` lives. An observer that answers
// true consumes the press: no binding and no widget sees it.
using KeystrokeObserver = std::function<bool(const Keystroke&)>;
void observe_keystrokes(QObject* context, KeystrokeObserver observer);

// The application's key handling: installed as an event filter on the application, it offers
// each key press to the keystroke observers, then matches it against `keymap` with the key
// contexts of the focus path and dispatches the matching actions, highest precedence first,
// until one is handled. A key press that no binding handles reaches the focused widget as
// usual, and so does a press the focused widget claims (`set_key_claim`). Key presses with
// the Super key held are left to the desktop.
class KeyDispatcher final : public QObject {
public:
    explicit KeyDispatcher(const Keymap& keymap, QObject* parent = nullptr);
    ~KeyDispatcher() override;

    // Installs this dispatcher on the running application.
    void install();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Keymap& keymap_;
    QEvent* redelivering_ = nullptr;
};

} // namespace nubex::fw
