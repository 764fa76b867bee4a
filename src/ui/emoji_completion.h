#pragma once

// GitHub emoji shortcode completion for comment inputs: typing ":" and up to 64 shortcode
// characters offers up to eight matching emoji; choosing one replaces the ":" and the query.
// The menu belongs to its input and dies with it.

#include <optional>
#include <span>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

namespace nubex::kit {
class TextInput;
}

namespace nubex::ui {

struct GithubEmoji {
    const char* shortcode;
    const char* emoji;
    std::span<const char* const> aliases;
};

// The 102 emoji that completion offers.
std::span<const GithubEmoji> github_emojis();

// A query recorded by Escape; the menu stays hidden while the text gives exactly this again.
struct GithubEmojiDismissal {
    QString query;
    int start = 0; // UTF-16 offset of the ":"
    int end = 0;   // UTF-16 offset of the cursor
    bool operator==(const GithubEmojiDismissal&) const = default;
};

struct GithubEmojiCompletion {
    QString query; // lower-cased, at most 64 characters
    int start = 0; // UTF-16 offset of the ":"
    int end = 0;   // UTF-16 offset of the cursor
    std::vector<const GithubEmoji*> matches; // best first, 1 to 8
};

// The completion at `cursor` (a UTF-16 offset into `text`), or nothing.
std::optional<GithubEmojiCompletion>
find_emoji_completion(const QString& text, int cursor,
                      const std::optional<GithubEmojiDismissal>& dismissed = std::nullopt);

class EmojiMenu;

// The kit's text input plus the emoji completion menu under the cursor's line.
class GithubEmojiInput final : public QWidget {
    Q_OBJECT
public:
    // Takes over `input` as its child.
    explicit GithubEmojiInput(kit::TextInput* input, QWidget* parent = nullptr);
    ~GithubEmojiInput() override;

    kit::TextInput* input() const { return input_; }
    // The menu widget ("github-emoji-completion-menu"); visible while it offers rows.
    QWidget* menu() const;
    bool menu_visible() const;
    int selected_index() const { return selected_index_; }
    // The menu's current completion (recomputed from the input).
    std::optional<GithubEmojiCompletion> completion() const;

    void select_previous();
    void select_next();
    void dismiss();
    // Replaces the query by the highlighted emoji; false without a completion.
    bool accept_selected();
    void hover_row(int index);
    void choose_row(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int cursor() const;
    int cursor_line() const;
    void on_input_event();
    void sync_menu();

    kit::TextInput* input_;
    QPointer<EmojiMenu> menu_;
    int selected_index_ = 0;
    std::optional<GithubEmojiDismissal> dismissed_;
    // The text an input method is composing at the cursor, not yet in the input's text.
    QString composing_;
};

} // namespace nubex::ui
