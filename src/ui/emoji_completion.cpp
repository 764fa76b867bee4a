/*
 * Finds the emoji name being typed after a colon and offers matching emoji in a menu by the
 * cursor's line. find_emoji_completion() works purely from the text, the cursor and the last
 * dismissal, and the input widget runs it afresh for each key or event instead of storing its
 * result. Changes of text, cursor or composition go through on_input_event(), which corrects the
 * selected row and has sync_menu() show, place or hide the menu. Keys and mouse either move
 * selected_index_ or end in accept_selected(), which replaces the text from the colon to the
 * cursor.
 */
#include "ui/emoji_completion.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include "framework/dispatch.h"
#include "framework/executor.h"
#include "kit/drop_shadow.h"
#include "kit/input_actions.h"
#include "kit/text_input.h"
#include "kit/theme.h"

namespace nubex::ui {

namespace {

// These are further names that match_class() tries after the shortcode: "thumbsu" is not in "+1"
// but begins "thumbsup", so the emoji is still found.
constexpr const char* alias_thumbsup[] = {"thumbsup"};
constexpr const char* alias_thumbsdown[] = {"thumbsdown"};
constexpr const char* alias_collision[] = {"collision"};
constexpr const char* alias_check[] = {"check"};
constexpr const char* alias_satisfied[] = {"satisfied"};
// Typing "pencil" ranks memo first, as this alias is a whole match (class 0), while pencil2 merely
// starts with it (class 1).
constexpr const char* alias_pencil[] = {"pencil"};

// The order of entries does not reach the menu, since matches are sorted. Shortcodes and aliases
// must consist of characters is_query_char() accepts, or they could not be typed whole.
// Completions hold pointers into this table, which lives as long as the program.
const GithubEmoji emoji_table[] = {
    {"+1", "\U0001F44D", alias_thumbsup}, {"-1", "\U0001F44E", alias_thumbsdown},
    {"100", "\U0001F4AF", {}}, {"accessibility", "\u267F", {}},
    {"airplane", "\u2708\uFE0F", {}}, {"alarm_clock", "\u23F0", {}},
    {"alien", "\U0001F47D", {}}, {"ambulance", "\U0001F691", {}}, {"anchor", "\u2693", {}},
    {"apple", "\U0001F34E", {}}, {"arrow_down", "\u2B07\uFE0F", {}},
    {"arrow_left", "\u2B05\uFE0F", {}}, {"arrow_right", "\u27A1\uFE0F", {}},
    {"arrow_up", "\u2B06\uFE0F", {}}, {"art", "\U0001F3A8", {}}, {"baby", "\U0001F476", {}},
    {"balloon", "\U0001F388", {}}, {"beers", "\U0001F37B", {}}, {"bell", "\U0001F514", {}},
    {"bento", "\U0001F371", {}}, {"bike", "\U0001F6B2", {}}, {"blossom", "\U0001F33C", {}},
    {"bomb", "\U0001F4A3", {}}, {"boom", "\U0001F4A5", alias_collision},
    {"bow", "\U0001F647", {}}, {"bowtie", "\U0001F380", {}}, {"bug", "\U0001F41B", {}},
    {"bulb", "\U0001F4A1", {}}, {"business_suit_levitating", "\U0001F574\uFE0F", {}},
    {"bus", "\U0001F68C", {}}, {"busstop", "\U0001F68F", {}}, {"calendar", "\U0001F4C6", {}},
    {"camera", "\U0001F4F7", {}}, {"car", "\U0001F697", {}},
    {"chart_with_upwards_trend", "\U0001F4C8", {}}, {"checkered_flag", "\U0001F3C1", {}},
    {"cherry_blossom", "\U0001F338", {}}, {"clap", "\U0001F44F", {}},
    {"classical_building", "\U0001F3DB\uFE0F", {}}, {"closed_lock_with_key", "\U0001F510", {}},
    {"coffee", "\u2615", {}}, {"computer", "\U0001F4BB", {}},
    {"construction", "\U0001F6A7", {}}, {"construction_worker", "\U0001F477", {}},
    {"cookie", "\U0001F36A", {}}, {"crossed_fingers", "\U0001F91E", {}},
    {"cry", "\U0001F622", {}}, {"dart", "\U0001F3AF", {}}, {"dash", "\U0001F4A8", {}},
    {"dog", "\U0001F436", {}}, {"dolphin", "\U0001F42C", {}}, {"eyes", "\U0001F440", {}},
    {"facepalm", "\U0001F926", {}}, {"fire", "\U0001F525", {}}, {"fish", "\U0001F41F", {}},
    {"gift", "\U0001F381", {}}, {"globe_with_meridians", "\U0001F310", {}},
    {"green_heart", "\U0001F49A", {}}, {"hammer", "\U0001F528", {}},
    {"handshake", "\U0001F91D", {}}, {"heart", "\u2764\uFE0F", {}},
    {"heavy_check_mark", "\u2714\uFE0F", alias_check}, {"hourglass", "\u231B", {}},
    {"joy", "\U0001F602", {}}, {"key", "\U0001F511", {}}, {"label", "\U0001F3F7\uFE0F", {}},
    {"laughing", "\U0001F606", alias_satisfied}, {"lock", "\U0001F512", {}},
    {"mag", "\U0001F50D", {}}, {"memo", "\U0001F4DD", alias_pencil},
    {"muscle", "\U0001F4AA", {}}, {"no_entry", "\u26D4", {}}, {"octocat", "\U0001F419", {}},
    {"ok_hand", "\U0001F44C", {}}, {"package", "\U0001F4E6", {}},
    {"partying_face", "\U0001F973", {}}, {"pencil2", "\u270F\uFE0F", {}},
    {"pray", "\U0001F64F", {}}, {"pushpin", "\U0001F4CC", {}}, {"question", "\u2753", {}},
    {"recycle", "\u267B\uFE0F", {}}, {"rocket", "\U0001F680", {}},
    {"rotating_light", "\U0001F6A8", {}}, {"see_no_evil", "\U0001F648", {}},
    {"seedling", "\U0001F331", {}}, {"ship", "\U0001F6A2", {}}, {"sparkles", "\u2728", {}},
    {"speech_balloon", "\U0001F4AC", {}}, {"star", "\u2B50", {}}, {"tada", "\U0001F389", {}},
    {"test_tube", "\U0001F9EA", {}}, {"thinking", "\U0001F914", {}},
    {"thread", "\U0001F9F5", {}}, {"trophy", "\U0001F3C6", {}}, {"truck", "\U0001F69A", {}},
    {"unlock", "\U0001F513", {}}, {"warning", "\u26A0\uFE0F", {}}, {"wave", "\U0001F44B", {}},
    {"white_check_mark", "\u2705", {}}, {"wrench", "\U0001F527", {}}, {"x", "\u274C", {}},
    {"zap", "\u26A1", {}},
};

// Plain ASCII on purpose: an accented letter ends the query, although Qt would call it a letter.
bool is_query_char(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
           u == '+' || u == '-' || u == '_';
}

// Changes A to Z alone, by the fixed ASCII distance of 32 ('A' is 65, 'a' is 97), so the result
// does not depend on a locale.
QString ascii_lower(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    return out;
}

// Ranks a match: 0 for a whole name, 1 for its beginning, 2 for a part inside it, and nothing for
// no match. The query must already be lower case, since only the names are lowered here.
std::optional<int> match_class(const GithubEmoji& e, const QString& query) {
    // A bare colon gives each emoji the same class, so the sort falls back to shortcodes and the
    // menu starts with "+1", "-1" and "100".
    if (query.isEmpty()) return 0;
    std::optional<int> best;
    auto consider = [&](const char* name) {
        const QString n = ascii_lower(QString::fromUtf8(name));
        std::optional<int> c;
        if (n == query) c = 0;
        else if (n.startsWith(query)) c = 1;
        else if (n.contains(query)) c = 2;
        // The best class among the names counts: for "check", heavy_check_mark scores 2 by its
        // shortcode but 0 by its alias, so it ends with 0, ahead of checkered_flag with 1.
        if (c && (!best || *c < *best)) best = c;
    };
    consider(e.shortcode);
    for (const char* alias : e.aliases) consider(alias);
    return best;
}

} // namespace

std::span<const GithubEmoji> github_emojis() { return emoji_table; }

// Walks back from the cursor to a colon and ranks the emoji for the text between. For "hi :ro"
// with the cursor at 6 the colon is at 3, so start is 3, end is 6 (exclusive) and the query is
// "ro", which lists rocket and then rotating_light first. Offsets count UTF-16 units, as QString
// does.
std::optional<GithubEmojiCompletion>
find_emoji_completion(const QString& text, int cursor,
                      const std::optional<GithubEmojiDismissal>& dismissed) {
    // At 0 there is no character before the cursor, and beyond the text at() would read out of
    // range.
    if (cursor < 1 || cursor > text.size()) return std::nullopt;
    // A cursor between the two halves of a surrogate pair is not a place between characters, so
    // nothing is offered there.
    if (text.at(cursor - 1).isHighSurrogate() ||
        (cursor < text.size() && text.at(cursor).isLowSurrogate()))
        return std::nullopt;
    int colon = cursor - 1;
    while (true) {
        if (colon < 0) return std::nullopt;
        const QChar c = text.at(colon);
        if (c == u':') break;
        // A space, a line break or other foreign character before a colon is reached means no name
        // is being typed.
        if (!is_query_char(c)) return std::nullopt;
        --colon;
    }
    const int length = cursor - colon - 1;
    if (length > 64) return std::nullopt; // query characters are one byte each
    // A colon right after a name character does not start a query. This keeps the menu closed for
    // times such as "10:30" and after the closing colon of ":tada:".
    if (colon > 0 && is_query_char(text.at(colon - 1))) return std::nullopt;
    GithubEmojiCompletion completion;
    completion.query = ascii_lower(text.mid(colon + 1, length));
    completion.start = colon;
    completion.end = cursor;
    // A dismissal holds for exactly this query at this place. Typing one more character changes
    // the end and the query, so the menu may open again.
    if (dismissed && dismissed->start == completion.start && dismissed->end == completion.end &&
        dismissed->query == completion.query)
        return std::nullopt;
    std::vector<std::pair<int, const GithubEmoji*>> ranked;
    for (const auto& e : emoji_table)
        if (const auto c = match_class(e, completion.query)) ranked.emplace_back(*c, &e);
    // Better classes come first, then shortcodes in byte order. No two shortcodes in the table are
    // equal, so the order is fully determined although std::sort is not stable.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return std::string_view(a.second->shortcode) < std::string_view(b.second->shortcode);
    });
    // A returned completion therefore has at least one match, which the wrap-around in
    // select_previous() and select_next() relies on.
    if (ranked.empty()) return std::nullopt;
    // The menu shows eight rows at most; the rest are reached by typing more of the name.
    for (std::size_t i = 0; i < ranked.size() && i < 8; ++i)
        completion.matches.push_back(ranked[i].second);
    return completion;
}

// ---------------------------------------------------------------------------------------------

class EmojiMenu final : public QWidget {
public:
    // The menu starts as a child of the input and hidden; sync_menu() moves it to the window
    // before showing it.
    explicit EmojiMenu(GithubEmojiInput* owner) : QWidget(owner), owner_(owner) {
        setObjectName(QStringLiteral("github-emoji-completion-menu"));
        // Without tracking, Qt sends move events only while a button is held, and rows would not
        // react to hovering.
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
        hide();
    }

    void set_rows(std::vector<const GithubEmoji*> rows, int selected) {
        rows_ = std::move(rows);
        selected_ = selected;
        const int pad = kit::Theme::global().rem_px(0.25);
        // The height fits the rows plus padding above and below, up to 220: eight rows of 21
        // pixels with a padding of 4 would make 176.
        setFixedSize(300, std::min(220, pad * 2 + row_height() * static_cast<int>(rows_.size())));
        update();
    }
    // Text of 0.75 rem with a line factor of 1.1, plus 0.5 rem of space, makes 1.325 rem, or about
    // 21 pixels for a 16-pixel rem.
    int row_height() const { return kit::Theme::global().rem_px(0.75 * 1.1 + 0.5); }
    // The inverse of row_rect() for the vertical position, with -1 for no row. The horizontal
    // position is not looked at.
    int row_at(QPoint pos) const {
        const int pad = kit::Theme::global().rem_px(0.25);
        const int row = (pos.y() - pad) / row_height();
        // The padding is tested separately because integer division rounds toward zero: y = 1 with
        // a padding of 4 gives -3 / 21 = 0, which would pass for the first row.
        return pos.y() >= pad && row < static_cast<int>(rows_.size()) ? row : -1;
    }
    QRect row_rect(int index) const {
        const int pad = kit::Theme::global().rem_px(0.25);
        return {pad, pad + index * row_height(), width() - 2 * pad, row_height()};
    }
    // Underscores become spaces for reading, so white_check_mark is drawn as "white check mark"
    // after its emoji.
    static QString row_text(const GithubEmoji& e) {
        return QString::fromUtf8(e.emoji) + u' ' + QString::fromUtf8(e.shortcode).replace(u'_', u' ');
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto& theme = kit::Theme::global();
        const auto& colors = theme.colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(colors.border.to_qcolor());
        p.setBrush(colors.popover.to_qcolor());
        // The half-pixel inset centres the one-pixel border on whole pixels and keeps it inside
        // the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme.radius(), theme.radius());
        QFont f = font();
        f.setPixelSize(theme.rem_px(0.75));
        p.setFont(f);
        // An index past the last row is drawn on the last one, so a highlight is visible whenever
        // there are rows.
        const int highlighted = std::min(selected_, static_cast<int>(rows_.size()) - 1);
        for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
            const QRect r = row_rect(i);
            QColor text = colors.popover_foreground.to_qcolor();
            // The selected row is tested before the hovered one, so a row that is both gets the
            // full accent colour.
            if (i == highlighted) {
                p.setPen(Qt::NoPen);
                p.setBrush(colors.accent.to_qcolor());
                p.drawRoundedRect(r, theme.radius() / 2, theme.radius() / 2);
                text = colors.accent_foreground.to_qcolor();
            } else if (i == hovered_) {
                p.setPen(Qt::NoPen);
                p.setBrush(colors.accent.with_alpha_multiplied(0.8f).to_qcolor());
                p.drawRoundedRect(r, theme.radius() / 2, theme.radius() / 2);
            }
            p.setPen(text);
            p.drawText(r.adjusted(theme.rem_px(0.5), 0, 0, 0), Qt::AlignVCenter | Qt::TextSingleLine,
                       row_text(*rows_[i]));
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const int row = row_at(event->position().toPoint());
        if (row != hovered_) {
            hovered_ = row;
            update();
        }
        // Hovering also selects, so Enter takes the row under the pointer. hover_row() returns
        // early while the row stays the same.
        if (row >= 0) owner_->hover_row(row);
    }
    void leaveEvent(QEvent*) override {
        hovered_ = -1;
        update();
    }
    void mousePressEvent(QMouseEvent* event) override {
        const int row = row_at(event->position().toPoint());
        if (event->button() == Qt::LeftButton && row >= 0) owner_->choose_row(row);
        // Accepting the press, even beside a row or with another button, keeps it from passing on
        // to the window behind the menu.
        event->accept();
    }

private:
    // Not owned. The owner deletes the menu in its destructor, so this pointer does not outlive
    // its target.
    GithubEmojiInput* owner_;
    std::vector<const GithubEmoji*> rows_;
    int selected_ = 0;
    int hovered_ = -1;
};

GithubEmojiInput::GithubEmojiInput(kit::TextInput* input, QWidget* parent)
    : QWidget(parent), input_(input) {
    setObjectName(QStringLiteral("github-emoji-input"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The wrapper becomes the parent, and thereby the owner, of an input that was created
    // elsewhere.
    input_->setParent(this);
    layout->addWidget(input_);
    menu_ = new EmojiMenu(this);
    new kit::DropShadow(menu_, kit::large_shadow(), kit::Theme::global().radius());

    using fw::Propagation;
    // The four key handlers share one rule: with a completion the key acts on the menu and stops,
    // without one it goes on to the input as usual.
    fw::on_action_capture<kit::input::Enter>(this, [this](const kit::input::Enter& a) {
        // Enter with its secondary flag set is let through even while there is a completion.
        if (a.secondary || !completion()) return Propagation::Continue;
        accept_selected();
        return Propagation::Stop;
    });
    fw::on_action_capture<kit::input::MoveUp>(this, [this] {
        if (!completion()) return Propagation::Continue;
        select_previous();
        return Propagation::Stop;
    });
    fw::on_action_capture<kit::input::MoveDown>(this, [this] {
        if (!completion()) return Propagation::Continue;
        select_next();
        return Propagation::Stop;
    });
    // A second Escape on unchanged text passes on, because the dismissal stored by the first one
    // makes completion() empty.
    fw::on_action_capture<kit::input::Escape>(this, [this] {
        if (!completion()) return Propagation::Continue;
        dismiss();
        return Propagation::Stop;
    });

    connect(input_, &kit::TextInput::changed, this, [this] { on_input_event(); });
    connect(input_, &kit::TextInput::focused, this, [this] { sync_menu(); });
    // A composition left over here would still be counted as typed text the next time the input
    // gets the focus.
    connect(input_, &kit::TextInput::blurred, this, [this] {
        composing_.clear();
        sync_menu();
    });
    QWidget* editor = input_->editor();
    // The text an input method is composing shows at the cursor before it is committed.
    editor->installEventFilter(this);
    // Moving the cursor can enter or leave a name without changing the text, so the cursor signal
    // is needed beside changed. The two editor types have no common class that declares it.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        connect(line, &QLineEdit::cursorPositionChanged, this, [this] { on_input_event(); });
    else if (auto* area = qobject_cast<QPlainTextEdit*>(editor))
        connect(area, &QPlainTextEdit::cursorPositionChanged, this, [this] { on_input_event(); });
}

GithubEmojiInput::~GithubEmojiInput() {
    // The menu may sit on the window's top level; it goes with its input.
    delete menu_.data();
}

QWidget* GithubEmojiInput::menu() const { return menu_; }
bool GithubEmojiInput::menu_visible() const { return menu_->isVisible(); }

// Gives the cursor as an offset into the text. An unknown kind of editor yields 0, for which
// find_emoji_completion() reports nothing.
int GithubEmojiInput::cursor() const {
    QWidget* editor = input_->editor();
    if (auto* line = qobject_cast<QLineEdit*>(editor)) return line->cursorPosition();
    if (auto* area = qobject_cast<QPlainTextEdit*>(editor)) return area->textCursor().position();
    return 0;
}

// Counts text blocks, which line breaks separate, so a long wrapped paragraph is one line here. A
// single-line editor stays at 0.
int GithubEmojiInput::cursor_line() const {
    if (auto* area = qobject_cast<QPlainTextEdit*>(input_->editor()))
        return area->textCursor().block().blockNumber();
    return 0;
}

// Computes the completion from the present state. During a composition its offsets refer to the
// text with the composed part inserted, so they do not fit input_->text() until that part is
// committed.
std::optional<GithubEmojiCompletion> GithubEmojiInput::completion() const {
    // Plain-text editors keep LF as U+2029 inside blocks only; the text's offsets match.
    const QString text = input_->text();
    const int at = cursor();
    // With the text ":r", the cursor at 2 and "oc" being composed, the search below sees ":roc"
    // with the cursor at 4. A cursor beyond the text skips the insertion, and the search then
    // rejects it.
    if (composing_.isEmpty() || at > text.size())
        return find_emoji_completion(text, at, dismissed_);
    // While a composition is in progress it counts as typed, the cursor at its end.
    return find_emoji_completion(text.left(at) + composing_ + text.mid(at),
                                 at + static_cast<int>(composing_.size()), dismissed_);
}

// Watches two objects: the window that hosts the menu, for its size, and the editor, for input
// method events. Both still receive their events.
bool GithubEmojiInput::eventFilter(QObject* watched, QEvent* event) {
    // The layout places the input only after the window's resize: the menu is placed after it.
    if (event->type() == QEvent::Resize && menu_ && watched == menu_->parentWidget() && menu_->isVisible())
        fw::executor().post(this, [this] { sync_menu(); });
    if (watched == input_->editor() && event->type() == QEvent::InputMethod) {
        const auto* ime = static_cast<const QInputMethodEvent*>(event);
        // The filter runs before the editor handles the event, so a commit carried by it is not
        // yet in the text at this point.
        composing_ = ime->preeditString();
        // A commit changes the text, which brings its own update; a composition alone does not.
        if (ime->commitString().isEmpty()) on_input_event();
    }
    return QWidget::eventFilter(watched, event);
}

void GithubEmojiInput::on_input_event() {
    const auto c = completion();
    if (!c) {
        // With nothing to complete, the state starts over: first row selected and the old
        // dismissal forgotten.
        selected_index_ = 0;
        dismissed_.reset();
    } else if (selected_index_ >= static_cast<int>(c->matches.size())) {
        // A longer query can leave fewer matches than the selected row, in which case the first
        // row is taken.
        selected_index_ = 0;
    }
    sync_menu();
}

void GithubEmojiInput::select_previous() {
    const auto c = completion();
    if (!c) return;
    const int n = static_cast<int>(c->matches.size());
    // Wraps from the top to the bottom: with 3 matches, row 0 goes to 2 and row 2 to 1.
    selected_index_ = selected_index_ == 0 ? n - 1 : selected_index_ - 1;
    sync_menu();
}

void GithubEmojiInput::select_next() {
    const auto c = completion();
    if (!c) return;
    // Wraps the other way: with 3 matches, row 2 goes to (2 + 1) % 3 = 0.
    selected_index_ = (selected_index_ + 1) % static_cast<int>(c->matches.size());
    sync_menu();
}

void GithubEmojiInput::dismiss() {
    const auto c = completion();
    if (!c) return;
    // From here on completion() is empty for this exact text and place, so the sync_menu() below
    // hides the menu.
    dismissed_ = GithubEmojiDismissal{c->query, c->start, c->end};
    sync_menu();
}

// Replaces the typed name with the selected emoji and returns false when there is nothing to
// replace.
bool GithubEmojiInput::accept_selected() {
    if (!composing_.isEmpty()) {
        // Choosing a row ends the composition with what it composed, then replaces the query.
        QInputMethodEvent commit;
        // composing_ is emptied as its text moves into the commit; counted in both places, "oc"
        // after ":r" would be searched as ":rococ".
        commit.setCommitString(std::exchange(composing_, {}));
        QCoreApplication::sendEvent(input_->editor(), &commit);
        // The platform's input method has its own copy of the composition and is told to drop it,
        // now that the text is committed.
        QGuiApplication::inputMethod()->reset();
    }
    // Asked for after the commit, so that start and end are offsets into the editor's real text.
    const auto c = completion();
    if (!c || selected_index_ >= static_cast<int>(c->matches.size())) return false;
    const QString emoji = QString::fromUtf8(c->matches[selected_index_]->emoji);
    // The range includes the colon: in "hi :ro" the units 3 to 6 are replaced and "hi " remains.
    input_->replace_text_in_range(c->start, c->end, emoji);
    input_->focus_input();
    dismissed_.reset();
    selected_index_ = 0;
    sync_menu();
    return true;
}

void GithubEmojiInput::hover_row(int index) {
    if (index == selected_index_) return;
    selected_index_ = index;
    sync_menu();
}

void GithubEmojiInput::choose_row(int index) {
    const auto c = completion();
    if (!c) return;
    // The matches are computed anew and may be fewer than the rows that were drawn, so the clicked
    // index is limited to the last one.
    selected_index_ = std::min(index, static_cast<int>(c->matches.size()) - 1);
    accept_selected();
}

void GithubEmojiInput::sync_menu() {
    // The menu belongs to a focused input: without the focus it hides, even if the text would give
    // a completion.
    const auto c = input_->has_input_focus() ? completion() : std::nullopt;
    if (!c) {
        menu_->hide();
        return;
    }
    // Drawn over the window so that it is not clipped by the input's own bounds.
    QWidget* host = window();
    if (menu_->parentWidget() != host) {
        // setParent() hides a widget, so the show() further down is needed after a move as well as
        // at the first opening.
        menu_->setParent(host);
        // The window's layout moves the input when the window is resized: the menu follows.
        host->installEventFilter(this);
    }
    menu_->set_rows(c->matches, selected_index_);
    // The point is reckoned in this widget and mapped to the window: 8 from the left and 30 down
    // for the first line, 70 down for the third.
    menu_->move(mapTo(host, QPoint(8, 30 + 20 * cursor_line())));
    menu_->show();
    // The menu is a sibling of the window's other children, so it must be raised to be drawn above
    // them.
    menu_->raise();
}

} // namespace nubex::ui
