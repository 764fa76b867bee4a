#include "framework/dispatch.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QtGlobal>

#include "framework/keymap.h"
#include "framework/strings.h"

namespace nubex::fw {
namespace {

constexpr const char* KEY_CONTEXT_PROPERTY = "_nubex_key_context";
constexpr const char* LISTENERS_PROPERTY = "_nubex_action_listeners";
constexpr const char* FOCUS_PARENT_PROPERTY = "_nubex_focus_parent";
constexpr const char* KEY_CLAIM_PROPERTY = "_nubex_key_claim";

// Owned by its widget, so the claim ends with the widget.
class KeyClaimHolder final : public QObject {
public:
    explicit KeyClaimHolder(QObject* parent) : QObject(parent) {}
    KeyClaim claims;
};

bool claims_key(const QWidget* widget, const QKeyEvent& event,
                std::span<const KeyBinding* const> bindings) {
    const QVariant v = widget->property(KEY_CLAIM_PROPERTY);
    const auto* holder = v.isValid() ? static_cast<KeyClaimHolder*>(v.value<QObject*>()) : nullptr;
    return holder && holder->claims && holder->claims(event, bindings);
}

// Owned by its widget; holds the focus parent weakly, so a dead one falls back to the Qt parent.
class FocusParentLink final : public QObject {
public:
    explicit FocusParentLink(QObject* parent) : QObject(parent) {}
    QPointer<QWidget> target;
};

// Owned by its widget (as a child object), so listeners end with the widget.
class ListenerSet final : public QObject {
public:
    explicit ListenerSet(QObject* parent) : QObject(parent) {}
    struct Entry {
        std::type_index type;
        bool capture;
        std::shared_ptr<ActionListener> listener;
    };
    std::vector<Entry> listeners;
};

ListenerSet* listener_set(const QWidget* widget, bool create) {
    const QVariant v = widget->property(LISTENERS_PROPERTY);
    if (v.isValid()) {
        if (auto* set = static_cast<ListenerSet*>(v.value<QObject*>())) return set;
    }
    if (!create) return nullptr;
    auto* w = const_cast<QWidget*>(widget);
    auto* set = new ListenerSet(w);
    w->setProperty(LISTENERS_PROPERTY, QVariant::fromValue<QObject*>(set));
    return set;
}

// US-layout shifted symbols back to the key that produces them, so "cmd-shift-[" matches
// Ctrl+Shift+[ although Qt reports the key as "{".
char unshifted(char c) {
    static constexpr std::pair<char, char> PAIRS[] = {
        {'!', '1'}, {'@', '2'}, {'#', '3'}, {'$', '4'},  {'%', '5'}, {'^', '6'}, {'&', '7'},
        {'*', '8'}, {'(', '9'}, {')', '0'}, {'_', '-'},  {'+', '='}, {'{', '['}, {'}', ']'},
        {'|', '\\'}, {':', ';'}, {'"', '\''}, {'<', ','}, {'>', '.'}, {'?', '/'}, {'~', '`'}};
    for (auto [shifted, base] : PAIRS) {
        if (c == shifted) return base;
    }
    return c;
}

std::optional<std::string> key_name(int key, bool shift) {
    if (auto named = named_key(key)) return named;
    switch (key) {
    case Qt::Key_Control: return "platform";
    case Qt::Key_Shift: return "shift";
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return "alt";
    default: break;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
    }
    if (key > 0x20 && key < 0x7f) {
        const char c = static_cast<char>(key);
        return std::string(1, shift ? unshifted(c) : c);
    }
    return std::nullopt;
}

struct Observer {
    QPointer<QObject> context;
    std::shared_ptr<KeystrokeObserver> fn;
};

// UI thread only, like every key event.
std::vector<Observer>& observers() {
    static std::vector<Observer> list;
    return list;
}

// Offers `pressed` to the live observers, oldest first; true once one consumes it.
bool offer_to_observers(const Keystroke& pressed) {
    auto& list = observers();
    std::erase_if(list, [](const Observer& o) { return o.context.isNull(); });
    // Copied: an observer may register another one or end its context.
    const std::vector<Observer> current = list;
    for (const auto& o : current) {
        if (o.context && (*o.fn)(pressed)) return true;
    }
    return false;
}

} // namespace

std::optional<std::string> named_key(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return "enter";
    case Qt::Key_Escape: return "escape";
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return "tab";
    case Qt::Key_Backspace: return "backspace";
    case Qt::Key_Delete: return "delete";
    case Qt::Key_Insert: return "insert";
    case Qt::Key_Space: return "space";
    case Qt::Key_Up: return "up";
    case Qt::Key_Down: return "down";
    case Qt::Key_Left: return "left";
    case Qt::Key_Right: return "right";
    case Qt::Key_Home: return "home";
    case Qt::Key_End: return "end";
    case Qt::Key_PageUp: return "pageup";
    case Qt::Key_PageDown: return "pagedown";
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return "f" + std::to_string(key - Qt::Key_F1 + 1);
    return std::nullopt;
}

void observe_keystrokes(QObject* context, KeystrokeObserver observer) {
    if (!context || !observer) return;
    observers().push_back(
        {QPointer<QObject>(context), std::make_shared<KeystrokeObserver>(std::move(observer))});
}

void set_key_context(QWidget* widget, std::string_view context_text) {
    if (!widget) return;
    auto parsed = KeyContext::parse(context_text);
    if (!parsed) {
        qWarning("%s", parsed.error().message().c_str());
        widget->setProperty(KEY_CONTEXT_PROPERTY, QVariant());
        return;
    }
    if (parsed->empty()) {
        widget->setProperty(KEY_CONTEXT_PROPERTY, QVariant());
        return;
    }
    widget->setProperty(KEY_CONTEXT_PROPERTY, to_qstring(context_text));
}

void set_key_context(QWidget* widget, const KeyContext& context) {
    if (!widget) return;
    if (context.empty()) {
        widget->setProperty(KEY_CONTEXT_PROPERTY, QVariant());
        return;
    }
    // Stored as text so the widget needs nothing beyond its properties.
    std::string text;
    for (const auto& id : context.identifiers()) text += id + " ";
    for (const auto& [k, v] : context.pairs()) text += k + "=" + v + " ";
    widget->setProperty(KEY_CONTEXT_PROPERTY, to_qstring(text));
}

std::optional<KeyContext> key_context(const QWidget* widget) {
    if (!widget) return std::nullopt;
    const QVariant v = widget->property(KEY_CONTEXT_PROPERTY);
    if (!v.isValid()) return std::nullopt;
    auto parsed = KeyContext::parse(to_std(v.toString()));
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

void set_focus_parent(QWidget* widget, QWidget* logical_parent) {
    if (!widget) return;
    const QVariant v = widget->property(FOCUS_PARENT_PROPERTY);
    auto* link = v.isValid() ? static_cast<FocusParentLink*>(v.value<QObject*>()) : nullptr;
    if (!link) {
        if (!logical_parent) return;
        link = new FocusParentLink(widget);
        widget->setProperty(FOCUS_PARENT_PROPERTY, QVariant::fromValue<QObject*>(link));
    }
    link->target = logical_parent;
}

QWidget* focus_path_parent(const QWidget* widget) {
    if (!widget) return nullptr;
    const QVariant v = widget->property(FOCUS_PARENT_PROPERTY);
    if (v.isValid()) {
        if (auto* link = static_cast<FocusParentLink*>(v.value<QObject*>()); link && link->target) {
            return link->target;
        }
    }
    return widget->isWindow() ? nullptr : widget->parentWidget();
}

KeyContextStack key_context_stack(const QWidget* widget) {
    KeyContextStack stack;
    // A focus parent pointing back into the widget's own path must not loop forever.
    int guard = 0;
    for (const QWidget* w = widget; w && guard < 4096; w = focus_path_parent(w), ++guard) {
        if (auto context = key_context(w)) stack.push_back(std::move(*context));
    }
    std::reverse(stack.begin(), stack.end());
    return stack;
}

void set_key_claim(QWidget* widget, KeyClaim claims) {
    if (!widget) return;
    const QVariant v = widget->property(KEY_CLAIM_PROPERTY);
    auto* holder = v.isValid() ? static_cast<KeyClaimHolder*>(v.value<QObject*>()) : nullptr;
    if (!holder) {
        holder = new KeyClaimHolder(widget);
        widget->setProperty(KEY_CLAIM_PROPERTY, QVariant::fromValue<QObject*>(holder));
    }
    holder->claims = std::move(claims);
}

void add_action_listener(QWidget* widget, std::type_index type, ActionListener listener,
                         bool capture) {
    if (!widget) return;
    listener_set(widget, true)->listeners.push_back(
        {type, capture, std::make_shared<ActionListener>(std::move(listener))});
}

void clear_action_listeners(QWidget* widget) {
    if (!widget) return;
    if (auto* set = listener_set(widget, false)) set->listeners.clear();
}

namespace {

// The listeners of one phase on one widget, copied: a listener may add listeners or destroy
// the widget.
std::vector<std::shared_ptr<ActionListener>> listeners_of(const QWidget* w, std::type_index type,
                                                          bool capture) {
    std::vector<std::shared_ptr<ActionListener>> out;
    if (auto* set = listener_set(w, false)) {
        for (const auto& e : set->listeners) {
            if (e.type == type && e.capture == capture) out.push_back(e.listener);
        }
    }
    return out;
}

} // namespace

bool dispatch_action(QWidget* target, const Action& action) {
    const std::type_index type = action.type();
    std::vector<QPointer<QWidget>> path;  // innermost first
    for (QWidget* w = target; w && path.size() < 4096; w = focus_path_parent(w)) path.emplace_back(w);

    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (!*it) continue;
        for (const auto& listener : listeners_of(*it, type, true)) {
            if ((*listener)(action) == Propagation::Stop) return true;
        }
    }
    for (const auto& w : path) {
        if (!w) continue;
        for (const auto& listener : listeners_of(w, type, false)) {
            if ((*listener)(action) == Propagation::Stop) return true;
        }
    }
    return false;
}

bool dispatch_action_to_focus(const Action& action) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    if (!target) return false;
    return dispatch_action(target, action);
}

std::optional<Keystroke> keystroke_from_key_event(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    auto key = key_name(event.key(), shift);
    if (!key) return std::nullopt;
    Keystroke out;
    out.key = std::move(*key);
    out.modifiers.platform = mods.testFlag(Qt::ControlModifier);
    out.modifiers.alt = mods.testFlag(Qt::AltModifier);
    out.modifiers.shift = shift;
    return out;
}

KeyDispatcher::KeyDispatcher(const Keymap& keymap, QObject* parent)
    : QObject(parent), keymap_(keymap) {}

KeyDispatcher::~KeyDispatcher() = default;

void KeyDispatcher::install() {
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool KeyDispatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    // The same event comes back here while Qt hands an ignored key to the parents of its
    // widget; its bindings were offered already.
    if (event == redelivering_) return false;
    auto* key_event = static_cast<QKeyEvent*>(event);
    if (key_event->modifiers().testFlag(Qt::MetaModifier)) return false;
    auto pressed = keystroke_from_key_event(*key_event);
    if (!pressed) return false;

    if (offer_to_observers(*pressed)) {
        event->accept();
        return true;
    }

    QPointer<QWidget> target(static_cast<QWidget*>(watched));
    auto bindings = keymap_.bindings_for(*pressed, key_context_stack(target));
    // A key the widget claims skips the bindings, also when the widget passes it on to its parents.
    if (claims_key(target, *key_event, bindings)) bindings.clear();
    // Actions are cloned first: a listener may add bindings, which moves the keymap's storage.
    std::vector<std::unique_ptr<Action>> actions;
    actions.reserve(bindings.size());
    for (const KeyBinding* b : bindings) actions.push_back(b->action().clone());
    for (const auto& action : actions) {
        if (!target) return true;
        if (dispatch_action(target, *action)) return true;
    }
    if (!target) return true;
    // Nothing handled the key: deliver it to its widget now, marked so that Qt's propagation
    // of an ignored key to the parent widgets passes this filter untouched. A parent must not
    // see the bindings again with a shorter context stack.
    QEvent* previous = redelivering_;
    redelivering_ = event;
    QCoreApplication::instance()->notify(target, event);
    redelivering_ = previous;
    event->accept();
    return true;
}

} // namespace nubex::fw
