/*
 * Shows the issue sheet's model as a scrolling thread and opens that thread in a side sheet. The
 * model's changed signal runs IssueSheetWidget::sync(), which picks the message or the list and
 * then resets, reloads or updates the rows through IssueThreadRows. The rows keep no issue data of
 * their own beyond what they last rendered: they read the model when synced, and their buttons and
 * inputs call back into it. Focus requests sync first, since an editor has to be visible before it
 * can take the keyboard. open_issue_sheet() ties the view to the page and holds back closing while
 * text is unsent.
 */
#include "workspace/github_repo_page/issue_sheet_widget.h"

#include <chrono>
#include <set>

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/relative_time.h"
#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/strings.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/flow_layout.h"
#include "kit/focus_order.h"
#include "kit/label.h"
#include "kit/label_chip.h"
#include "kit/popover.h"
#include "kit/root.h"
#include "kit/scroll_area.h"
#include "kit/text_input.h"
#include "kit/widget_list.h"
#include "kit/theme.h"
#include "markdown/markdown_view.h"
#include "ui/confirm_dialog.h"
#include "ui/emoji_completion.h"
#include "ui/github_rows.h"
#include "ui/reaction_bar.h"
#include "ui/status.h"
#include "ui/unsent_text_dialog.h"
#include "workspace/github_repo_page/issue_sheet.h"
#include "workspace/github_repo_page/list_rules.h"
#include "workspace/github_repo_page/repo_page_parts.h"
#include "workspace/services/failure_view.h"
#include "workspace/services/markdown_options.h"

namespace nubex::workspace::github_repo_page {

using fw::to_qstring;
using fw::to_std;

namespace {

// Rows built beyond each edge of the thread's view.
constexpr int COMMENT_OVERDRAW_PX = 300;
// The issue sheet's resize handle sits this far left of the sheet's frame.
constexpr int ISSUE_SHEET_HANDLE_OFFSET_PX = 16;

// Measured against the clock at the moment of the call, so a shown time moves on only when its row
// is synced again.
QString relative(const std::string& timestamp) {
    return to_qstring(relative_time::format_relative_time(timestamp, std::chrono::system_clock::now()));
}

kit::Label* text_label(const QString& text, double rem, QWidget* parent, bool muted = false) {
    auto* label = new kit::Label(text, parent);
    label->set_text_size_rem(rem);
    label->setWordWrap(true);
    if (muted) label->set_color_role(&kit::ThemeColors::muted_foreground);
    return label;
}

kit::Label* heading(const QString& text, QWidget* parent) {
    auto* label = text_label(text, 0.875, parent);
    label->set_bold(true);
    return label;
}

FailureView* error_label(const QString& id, QWidget* parent) {
    auto* view = new FailureView(id, parent);
    view->set_text_size_rem(0.75);
    return view;
}

// An editor's Cancel: drops the edit, after asking when it changed the text; Keep editing
// goes back to the text.
void cancel_composer(QWidget* from, GithubIssueDetailsSheetView& sheet, bool changed,
                     void (GithubIssueDetailsSheetView::*cancel)()) {
    // The question may be answered after the sheet has gone, so both callbacks hold a weak pointer
    // and do nothing once it is null.
    QPointer<GithubIssueDetailsSheetView> weak(&sheet);
    ui::cancel_composer(
        from, changed,
        [weak, cancel] {
            if (weak) ((*weak).*cancel)();
        },
        [weak] {
            if (weak) weak->return_to_unsent_text();
        });
}

// The id becomes the object name. Rows put a comment's or an issue's id into it, which keeps the
// buttons of different rows apart.
kit::Button* small_button(const QString& label, const QString& id, QWidget* parent) {
    auto* button = new kit::Button(label, parent);
    button->setObjectName(id);
    button->set_button_size(kit::ButtonSize::XSmall);
    return button;
}

// The multi-line input of an editor: it writes its text into the model's draft.
kit::TextInput* draft_input(const QString& id, const QString& placeholder, int rows, QWidget* parent) {
    // Only the input is built here. Each caller connects its changed signal to the setter of its
    // own draft.
    auto* input = new kit::TextInput(kit::InputMode::MultiLine, parent);
    input->setObjectName(id);
    input->set_placeholder(placeholder);
    input->set_rows(rows);
    return input;
}

// Writes only a differing text. Typing has already put the text into the draft, so a sync that
// follows a keystroke finds both equal and leaves the input alone while the user is working in it.
void set_input_text(kit::TextInput* input, const std::string& text) {
    const QString q = to_qstring(text);
    if (input->text() != q) input->set_text(q);
}

ui::ReactionBar* reaction_bar(GithubIssueDetailsSheetView& sheet, const QString& id, QWidget* parent) {
    auto* bar = new ui::ReactionBar(id, parent);
    bar->set_options(ui::github_reaction_options());
    // The bar is built before it has a subject. The toggle carries the subject id that
    // sync_reactions() gave the bar, so one handler serves the description and the comments alike.
    bar->set_on_toggle([sheet = QPointer<GithubIssueDetailsSheetView>(&sheet)](const ui::ReactionToggle& t) {
        if (sheet) sheet->toggle_issue_reaction(to_std(t.subject_id), t.content, t.viewer_has_reacted);
    });
    return bar;
}

// The model holds one pending flag and one error for the whole sheet. While a reaction is pending
// every synced bar is disabled, but the error appears only on the bar whose node id it names.
void sync_reactions(GithubIssueDetailsSheetView& sheet, ui::ReactionBar* bar, const std::string& node_id,
                    const std::vector<api::GithubReactionGroup>& groups) {
    const auto& error = sheet.reaction_error();
    bar->set_subject_id(to_qstring(node_id))
        .set_reactions(ui::reaction_items(groups))
        .set_disabled(sheet.reaction_pending())
        .set_error(error && error->first == node_id ? std::optional<QString>(to_qstring(error->second))
                                                    : std::nullopt);
}

markdown::MarkdownViewOptions sheet_markdown_options(GithubIssueDetailsSheetView& sheet) {
    markdown::MarkdownViewOptions options;
    // The page's options replace the whole struct, so they have to come first; the fields set
    // below would otherwise be lost. Without a platform the defaults stay.
    if (sheet.platform()) options = page_markdown_options(sheet.stores(), *sheet.platform());
    const auto& issue = sheet.issue();
    // The repository is set only when both halves are known, since an owner without a name, or the
    // reverse, identifies nothing.
    if (issue && !issue->repository.owner.empty() && !issue->repository.repo.empty())
        options.repository = std::make_pair(issue->repository.owner, issue->repository.repo);
    options.hard_breaks = true;
    options.highlight_cache = sheet.highlight_cache();
    options.on_link_click = [sheet = QPointer<GithubIssueDetailsSheetView>(&sheet)](const std::string& url,
                                                                                    bool control_held) {
        // Returns false when the sheet has gone, and otherwise whatever the sheet's own handler
        // answers.
        return sheet && sheet->on_markdown_link_click(url, control_held);
    };
    return options;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One comment: author and actions, times, body or inline editor, reactions.

class IssueCommentRow final : public QWidget {
public:
    // Builds the body and the inline editor once, side by side; sync() then shows one of them. The
    // row keeps the comment's id and not a pointer to it, because a reload may replace the
    // comments it was built from.
    IssueCommentRow(GithubIssueDetailsSheetView& sheet, std::uint64_t id, QWidget* parent)
        : QWidget(parent), sheet_(sheet), id_(id) {
        const auto& theme = kit::theme();
        const QString n = QString::number(id);
        setObjectName(QStringLiteral("github-issue-comment-") + n);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(theme.rem_px(0.75), theme.rem_px(0.5), theme.rem_px(0.75), theme.rem_px(0.5));
        column->setSpacing(theme.rem_px(0.375));
        auto* header = new QHBoxLayout;
        header->setSpacing(theme.rem_px(0.5));
        avatar_ = new kit::Avatar(this);
        avatar_->set_avatar_size(theme.rem_px(1.25));
        header->addWidget(avatar_);
        author_ = text_label(QString(), 0.875, this);
        author_->set_bold(true);
        header->addWidget(author_, 1);
        edit_ = small_button(QString(), QStringLiteral("issue-sheet-comment-edit-") + n, this);
        edit_->set_icon_path(QStringLiteral("icons/square-pen.svg"));
        edit_->set_variant(kit::ButtonVariant::Ghost);
        edit_->set_tooltip(QStringLiteral("Edit comment"));
        connect(edit_, &QAbstractButton::clicked, this, [this] { sheet_.start_comment_edit(id_); });
        header->addWidget(edit_);
        // Not connected here: deleting asks first, and the dialog belongs to the view.
        // IssueThreadRows::create_row() connects this button through delete_button().
        delete_ = small_button(QString(), QStringLiteral("issue-sheet-comment-delete-") + n, this);
        delete_->set_icon_path(QStringLiteral("icons/delete.svg"));
        delete_->set_variant(kit::ButtonVariant::Ghost);
        delete_->set_tooltip(QStringLiteral("Delete comment"));
        header->addWidget(delete_);
        column->addLayout(header);
        times_ = text_label(QString(), 0.75, this, true);
        column->addWidget(times_);
        body_ = new markdown::MarkdownView(this);
        // Set here because the first sync() skips the options when the snippet serial is still 0,
        // the value shown_snippets_ starts with.
        body_->set_options(sheet_markdown_options(sheet_));
        column->addWidget(body_);
        editor_ = new QWidget(this);
        auto* edit_column = new QVBoxLayout(editor_);
        edit_column->setContentsMargins(0, 0, 0, 0);
        input_ = draft_input(QStringLiteral("issue-sheet-comment-edit-input-") + n, QStringLiteral("Edit comment..."), 6,
                             editor_);
        connect(input_, &kit::TextInput::changed, this,
                [this](const QString& text) { sheet_.set_comment_edit_draft(to_std(text)); });
        // Ctrl+Enter saves what the enabled Save would.
        connect(input_, &kit::TextInput::entered, this, [this](bool secondary) {
            if (secondary && sheet_.can_save_comment_edit()) sheet_.update_issue_comment();
        });
        // ':' offers emoji, as in every comment box of the GitHub pages.
        edit_column->addWidget(new ui::GithubEmojiInput(input_, editor_));
        edit_error_ = error_label(QStringLiteral("issue-sheet-comment-edit-error-") + n, editor_);
        edit_column->addWidget(edit_error_);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        cancel_ = small_button(QStringLiteral("Cancel"), QStringLiteral("issue-sheet-comment-edit-cancel-") + n, editor_);
        cancel_->set_variant(kit::ButtonVariant::Ghost);
        connect(cancel_, &QAbstractButton::clicked, this, [this] {
            // Asks only when the draft differs from the comment, so an edit that was opened and
            // left untouched closes at once.
            cancel_composer(cancel_, sheet_, sheet_.comment_edit_changed(),
                            &GithubIssueDetailsSheetView::cancel_comment_edit);
        });
        buttons->addWidget(cancel_);
        save_ = small_button(QStringLiteral("Save"), QStringLiteral("issue-sheet-comment-edit-save-") + n, editor_);
        connect(save_, &QAbstractButton::clicked, this, [this] { sheet_.update_issue_comment(); });
        buttons->addWidget(save_);
        edit_column->addLayout(buttons);
        column->addWidget(editor_);
        reactions_ = reaction_bar(sheet_, QStringLiteral("issue-sheet-comment-reaction-") + n + QStringLiteral("-reactions"),
                                  this);
        column->addWidget(reactions_);
    }

    kit::Button* delete_button() const { return delete_; }
    kit::TextInput* input() const { return input_; }

    // Brings the row in line with the model and may run as often as needed. Cheap texts are
    // written each time, while the Markdown options and source are handed over only when they
    // changed. The caller passes in whether the comment is the viewer's own.
    void sync(const api::GithubIssueDetailsComment& comment, bool own) {
        const QString author = to_qstring(issue_user_display_name(comment.user));
        author_->setText(author);
        avatar_->set_person(author, comment.user && comment.user->avatar_url
                                        ? to_qstring(*comment.user->avatar_url)
                                        : QString());
        times_->setText(QStringLiteral("Created %1 \u2022 Updated %2")
                            .arg(relative(comment.created_at), relative(comment.updated_at)));
        // While a comment request is running neither button is offered. During an edit the pen
        // goes, but Delete stays as long as nothing is busy.
        const bool busy = sheet_.comment_busy();
        const bool editing = sheet_.editing_comment_id() == id_;
        edit_->setVisible(own && !busy && !editing);
        delete_->setVisible(own && !busy);
        // The serial goes up each time a fetched preview arrives, for whichever comment. The table
        // is therefore looked up again with this comment's own references, and comes back null
        // when none of them has a preview.
        if (sheet_.snippets_serial() != shown_snippets_) {
            shown_snippets_ = sheet_.snippets_serial();
            auto options = sheet_markdown_options(sheet_);
            options.code_references = sheet_.code_snippets_for(sheet_.comment_code_references(id_));
            body_->set_options(std::move(options));
        }
        const std::string source = markdown_source_of(comment.body, "No comment body.");
        // Compares the rendered source, fallback wording included, so a sync caused by something
        // else, such as a keystroke in the composer, does not have the Markdown parsed again.
        if (source != shown_body_) {
            shown_body_ = source;
            body_->set_markdown(source);
        }
        body_->setVisible(!editing);
        editor_->setVisible(editing);
        // The draft in the model belongs to the one comment being edited. Rows that are not
        // editing must leave their inputs alone, or they would take over another comment's text.
        if (editing) {
            set_input_text(input_, sheet_.comment_edit_draft());
            input_->setEnabled(!sheet_.comment_update_in_flight());
            edit_error_->set_failure(sheet_.comment_edit_error());
            // Save may be the focused widget when it is disabled, so the input is named as the
            // place for the keyboard to go.
            kit::set_enabled_keeping_focus(save_, sheet_.can_save_comment_edit(), input_);
        }
        sync_reactions(sheet_, reactions_, comment.node_id, comment.reactions);
    }

private:
    GithubIssueDetailsSheetView& sheet_;
    std::uint64_t id_;
    kit::Avatar* avatar_;
    kit::Label* author_;
    kit::Button* edit_;
    kit::Button* delete_;
    kit::Label* times_;
    markdown::MarkdownView* body_;
    QWidget* editor_;
    kit::TextInput* input_;
    FailureView* edit_error_;
    kit::Button* cancel_;
    kit::Button* save_;
    ui::ReactionBar* reactions_;
    // The Markdown source last given to body_, fallback wording included.
    std::string shown_body_;
    // The snippet serial that the body's present options were built for.
    std::uint64_t shown_snippets_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The first row: the issue's title, author, state, labels, times, description and the heading
// of its comments.

class IssueHeaderRow final : public QWidget {
public:
    // Builds the fixed frame of the row. The meta row and the label row stay empty here and are
    // filled by sync_header(), while the description's box and editor both exist from the start.
    IssueHeaderRow(GithubIssueDetailsSheetView& sheet, QWidget* parent = nullptr) : QWidget(parent), sheet_(sheet) {
        const auto& theme = kit::theme();
        setObjectName(QStringLiteral("issue-sheet-header"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(theme.rem_px(0.75), theme.rem_px(0.75), theme.rem_px(0.75), theme.rem_px(0.75));
        column->setSpacing(theme.rem_px(0.75));
        title_ = text_label(QString(), 1.125, this);
        title_->setObjectName(QStringLiteral("issue-sheet-title"));
        title_->set_bold(true);
        column->addWidget(title_);
        meta_row_ = new QWidget(this);
        auto* meta = new QHBoxLayout(meta_row_);
        meta->setContentsMargins(0, 0, 0, 0);
        meta->setSpacing(theme.rem_px(0.5));
        column->addWidget(meta_row_);
        labels_row_ = new QWidget(this);
        // The layout belongs to labels_row_ and is reached again through labels_row_->layout(), so
        // no pointer to it is kept.
        new kit::FlowLayout(labels_row_, theme.rem_px(0.25));
        column->addWidget(labels_row_);
        times_ = text_label(QString(), 0.75, this, true);
        times_->setObjectName(QStringLiteral("issue-sheet-times"));
        column->addWidget(times_);
        auto* open_row = new QHBoxLayout;
        auto* open = small_button(QStringLiteral("Open on GitHub"), QStringLiteral("issue-details-open-on-github"), this);
        open->set_icon_path(QStringLiteral("icons/external-link.svg"));
        connect(open, &QAbstractButton::clicked, this, [this] { sheet_.open_on_github(); });
        open_row->addWidget(open);
        open_row->addStretch(1);
        column->addLayout(open_row);

        auto* description_header = new QHBoxLayout;
        description_header->addWidget(heading(QStringLiteral("Description"), this), 1);
        edit_description_ = small_button(QString(), QStringLiteral("issue-sheet-description-edit"), this);
        edit_description_->set_icon_path(QStringLiteral("icons/square-pen.svg"));
        edit_description_->set_variant(kit::ButtonVariant::Ghost);
        edit_description_->set_tooltip(QStringLiteral("Edit description"));
        connect(edit_description_, &QAbstractButton::clicked, this, [this] { sheet_.start_description_edit(); });
        description_header->addWidget(edit_description_);
        column->addLayout(description_header);

        // The box and the editor take turns; only the one shown takes room.
        description_box_ = new QWidget(this);
        description_box_->setObjectName(QStringLiteral("issue-sheet-description"));
        description_box_->setAttribute(Qt::WA_StyledBackground);
        kit::follow_theme(*description_box_, [box = description_box_] {
            // The colour goes into the style sheet as plain text, so it has to be written anew for
            // another theme. The selector names the box itself, which keeps the border off the
            // widgets inside it.
            box->setStyleSheet(QStringLiteral("#issue-sheet-description { border: 1px solid %1; border-radius: 6px; }")
                                   .arg(kit::theme().colors().border.css()));
        });
        auto* box_column = new QVBoxLayout(description_box_);
        box_column->setContentsMargins(theme.rem_px(0.75), theme.rem_px(0.75), theme.rem_px(0.75), theme.rem_px(0.75));
        box_column->setSpacing(theme.rem_px(0.5));
        description_view_ = new markdown::MarkdownView(description_box_);
        description_view_->setObjectName(QStringLiteral("issue-sheet-description-view"));
        box_column->addWidget(description_view_);
        description_reactions_ = reaction_bar(sheet_, QStringLiteral("issue-sheet-description-reaction"), description_box_);
        box_column->addWidget(description_reactions_);
        column->addWidget(description_box_);

        description_editor_ = new QWidget(this);
        auto* editor_column = new QVBoxLayout(description_editor_);
        editor_column->setContentsMargins(0, 0, 0, 0);
        description_input_ = draft_input(QStringLiteral("issue-sheet-description-input"),
                                         QStringLiteral("Edit description..."), 16, description_editor_);
        connect(description_input_, &kit::TextInput::changed, this,
                [this](const QString& text) { sheet_.set_description_draft(to_std(text)); });
        connect(description_input_, &kit::TextInput::entered, this, [this](bool secondary) {
            // The shortcut passes the same test that enables Save, so it cannot send a description
            // the button would refuse. Enter without the modifier is not acted on here.
            if (secondary && sheet_.can_save_description()) sheet_.update_issue_description();
        });
        editor_column->addWidget(description_input_);
        description_error_ = error_label(QStringLiteral("issue-sheet-description-error"), description_editor_);
        editor_column->addWidget(description_error_);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        description_cancel_ = small_button(QStringLiteral("Cancel"), QStringLiteral("issue-sheet-description-cancel"),
                                           description_editor_);
        description_cancel_->set_variant(kit::ButtonVariant::Ghost);
        connect(description_cancel_, &QAbstractButton::clicked, this, [this] {
            // changed_description_text() holds a value only when there is a changed text to lose,
            // and that decides whether the user is asked.
            cancel_composer(description_cancel_, sheet_, sheet_.changed_description_text().has_value(),
                            &GithubIssueDetailsSheetView::cancel_description_edit);
        });
        buttons->addWidget(description_cancel_);
        description_save_ = small_button(QStringLiteral("Save"), QStringLiteral("issue-sheet-description-save"),
                                         description_editor_);
        connect(description_save_, &QAbstractButton::clicked, this, [this] { sheet_.update_issue_description(); });
        buttons->addWidget(description_save_);
        editor_column->addLayout(buttons);
        description_editor_->setVisible(false);
        column->addWidget(description_editor_);

        column->addWidget(heading(QStringLiteral("Comments"), this));
        no_comments_ = text_label(QStringLiteral("No comments yet"), 0.875, this, true);
        no_comments_->setObjectName(QStringLiteral("issue-sheet-no-comments"));
        column->addWidget(no_comments_);
    }

    // For the view, which moves the keyboard here when an edit of the description starts.
    kit::TextInput* description_input() const { return description_input_; }

    // The two helpers below dereference the issue without a test of their own, so this check has
    // to stay in front of them.
    void sync() {
        if (!sheet_.issue()) return;
        sync_header();
        sync_description();
        no_comments_->setVisible(sheet_.issue()->comments.empty());
    }

private:
    void sync_header() {
        const auto& theme = kit::theme();
        const auto& issue = *sheet_.issue();
        title_->setText(to_qstring(issue.title));
        const std::string author = issue_user_display_name(issue.user);
        const auto chip = issue_state_chip(issue);
        // The meta row and the labels only change with another issue or a new load.
        const std::string meta = std::to_string(issue.id) + "\n" + author + "\n" + chip.label + "\n" +
                                 std::to_string(issue.labels.size()) + (theme.is_dark() ? "d" : "l");
        // The key holds what the row was built from. Its last character is d or l for a dark or
        // light theme: the state colour is picked during the rebuild, so a theme switch has to
        // change the key even when the issue is the same.
        if (meta != shown_meta_) {
            shown_meta_ = meta;
            // The constructor gave meta_row_ a QHBoxLayout, which is what makes this cast valid.
            // The old widgets are cleared first, as each rebuild adds a full new set.
            auto* row = static_cast<QHBoxLayout*>(meta_row_->layout());
            kit::clear_layout(row);
            auto* avatar = new kit::Avatar(meta_row_);
            avatar->set_name(to_qstring(author));
            if (issue.user && issue.user->avatar_url) avatar->set_url(to_qstring(*issue.user->avatar_url));
            row->addWidget(avatar);
            // The author gives way first when the sheet is narrow.
            auto* name = new kit::ElidedLabel(to_qstring(author), meta_row_);
            name->set_text_size_rem(0.875);
            name->set_color_role(&kit::ThemeColors::muted_foreground);
            row->addWidget(name, 0);
            row->addWidget(text_label(QStringLiteral("\u2022"), 0.875, meta_row_, true));
            row->addWidget(text_label(QStringLiteral("#%1").arg(issue.number), 0.875, meta_row_, true));
            const bool dark = theme.is_dark();
            // This violet stays for a tone that is neither Open nor NotPlanned. Open replaces it
            // with a green, and NotPlanned with a grey, its saturation being 0. Dark themes get
            // the lighter shade of each.
            kit::Hsla color = dark ? kit::hsl_deg(270, 60, 58) : kit::hsl_deg(265, 60, 45);
            if (chip.tone == IssueStateChip::Tone::Open)
                color = dark ? kit::hsl_deg(135, 75, 55) : kit::hsl_deg(140, 70, 40);
            if (chip.tone == IssueStateChip::Tone::NotPlanned)
                color = dark ? kit::hsl_deg(0, 0, 55) : kit::hsl_deg(0, 0, 40);
            auto* state = new ui::StatusTag(color, QString::fromLatin1(chip.label), meta_row_);
            state->setObjectName(QStringLiteral("issue-sheet-state"));
            row->addWidget(state);
            row->addStretch(1);

            kit::clear_layout(labels_row_->layout());
            for (const auto& label : issue.labels) {
                auto* c = new kit::LabelChip(to_qstring(label.name), labels_row_);
                c->set_colors(ui::github_rows::label_chip_colors(label.color));
                labels_row_->layout()->addWidget(c);
            }
            // A hidden widget takes no room in a box layout, so an issue without labels leaves no
            // gap between the meta row and the times.
            labels_row_->setVisible(!issue.labels.empty());
        }
        QString times =
            QStringLiteral("Opened %1 \u2022 Updated %2").arg(relative(issue.created_at), relative(issue.updated_at));
        // Only an issue with a closing time gets the third part; the other two are present for
        // every issue.
        if (issue.closed_at) times += QStringLiteral(" \u2022 Closed %1").arg(relative(*issue.closed_at));
        times_->setText(times);
    }

    // Syncs the description in both of its forms. The editor's fields are filled before the
    // visibility is switched at the end, so the editor does not appear with an older draft.
    void sync_description() {
        const auto& issue = *sheet_.issue();
        const QString id = QString::number(issue.id);
        edit_description_->setObjectName(QStringLiteral("issue-sheet-description-edit-") + id);
        description_cancel_->setObjectName(QStringLiteral("issue-sheet-description-cancel-") + id);
        description_save_->setObjectName(QStringLiteral("issue-sheet-description-save-") + id);
        // Disabled rather than hidden, unlike the pen of a comment, so the heading line keeps its
        // shape during an edit or a running comment request.
        edit_description_->setEnabled(!sheet_.comment_busy() && !sheet_.editing_description());
        // The flag covers the first sync: this view got no options in the constructor, and a
        // serial of 0 would equal the starting value of shown_snippets_, leaving it without link
        // handling and hard breaks.
        if (sheet_.snippets_serial() != shown_snippets_ || !options_set_) {
            options_set_ = true;
            shown_snippets_ = sheet_.snippets_serial();
            auto options = sheet_markdown_options(sheet_);
            options.code_references = sheet_.code_snippets_for(sheet_.description_code_references());
            description_view_->set_options(std::move(options));
        }
        const std::string source = markdown_source_of(issue.body, "No description provided.");
        // A changed source alone leads to new Markdown, which keeps unrelated syncs cheap for a
        // long description.
        if (source != shown_description_) {
            shown_description_ = source;
            description_view_->set_markdown(source);
        }
        // The issue's number is part of the id and is not known for certain when the bar is built,
        // so the id is given here.
        description_reactions_->set_id(
            QStringLiteral("issue-sheet-description-reaction-%1-reactions").arg(issue.number));
        sync_reactions(sheet_, description_reactions_, issue.node_id, issue.reactions);
        if (sheet_.editing_description()) {
            set_input_text(description_input_, sheet_.description_draft());
            description_input_->setEnabled(!sheet_.description_save_in_flight());
            description_error_->set_failure(sheet_.description_error());
            // A save already on its way cannot be called back from here, so Cancel waits until it
            // has ended.
            description_cancel_->setEnabled(!sheet_.description_save_in_flight());
            kit::set_enabled_keeping_focus(description_save_, sheet_.can_save_description(),
                                           description_input_);
        }
        // Both lines read the same flag, so exactly one of the two is shown.
        description_box_->setVisible(!sheet_.editing_description());
        description_editor_->setVisible(sheet_.editing_description());
    }

    GithubIssueDetailsSheetView& sheet_;
    kit::Label* title_;
    QWidget* meta_row_;
    QWidget* labels_row_;
    kit::Label* times_;
    kit::Button* edit_description_;
    QWidget* description_box_;
    QWidget* description_editor_;
    markdown::MarkdownView* description_view_;
    ui::ReactionBar* description_reactions_;
    kit::TextInput* description_input_;
    FailureView* description_error_;
    kit::Button* description_cancel_;
    kit::Button* description_save_;
    kit::Label* no_comments_;
    // The snippet serial the description's options were last built for; it means something only
    // once options_set_ is true.
    std::uint64_t shown_snippets_ = 0;
    bool options_set_ = false;
    // The Markdown source last given to the view, compared in sync_description().
    std::string shown_description_;
    // The key of the meta row as built; empty until the first sync, which therefore builds the
    // row.
    std::string shown_meta_;
};

// ---------------------------------------------------------------------------------------------
// The last row: the composer of a new comment.

class IssueComposerRow final : public QWidget {
public:
    // The composer is the thread's last row, and its bottom margin of 2 rem against 0.5 rem at the
    // top leaves space below the button at the end of the scroll.
    explicit IssueComposerRow(GithubIssueDetailsSheetView& sheet, QWidget* parent = nullptr)
        : QWidget(parent), sheet_(sheet) {
        const auto& theme = kit::theme();
        setObjectName(QStringLiteral("issue-sheet-composer"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(theme.rem_px(0.75), theme.rem_px(0.5), theme.rem_px(0.75), theme.rem_px(2));
        column->setSpacing(theme.rem_px(0.5));
        input_ = draft_input(QStringLiteral("issue-sheet-comment-input"), QStringLiteral("Add comment..."), 6, this);
        // Starts at the six rows it was created with and grows with the text up to twelve.
        input_->set_auto_grow(6, 12);
        connect(input_, &kit::TextInput::changed, this,
                [this](const QString& text) { sheet_.set_composer_draft(to_std(text)); });
        // Ctrl+Enter posts what the enabled Comment button would.
        connect(input_, &kit::TextInput::entered, this, [this](bool secondary) {
            if (secondary && sheet_.can_create_issue_comment()) sheet_.create_issue_comment();
        });
        column->addWidget(new ui::GithubEmojiInput(input_, this));
        error_ = error_label(QStringLiteral("issue-sheet-comment-error"), this);
        column->addWidget(error_);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        send_ = small_button(QStringLiteral("Comment"), QStringLiteral("issue-sheet-comment-create"), this);
        connect(send_, &QAbstractButton::clicked, this, [this] { sheet_.create_issue_comment(); });
        row->addWidget(send_);
        column->addLayout(row);
    }

    kit::TextInput* input() const { return input_; }

    // The draft lives in the model, so a row that is built again after scrolling out of view gets
    // the typed text back here.
    void sync() {
        set_input_text(input_, sheet_.composer_draft());
        error_->set_failure(sheet_.comment_error());
        // While a comment is posted the keyboard waits in the input rather than leaving the sheet.
        kit::set_enabled_keeping_focus(send_, sheet_.can_create_issue_comment(), input_);
        // Loading follows the request itself, while being enabled follows
        // can_create_issue_comment(). The button can thus be disabled for lack of a text without
        // looking busy.
        send_->set_loading(sheet_.comment_request_in_flight());
    }

private:
    GithubIssueDetailsSheetView& sheet_;
    kit::TextInput* input_;
    FailureView* error_;
    kit::Button* send_;
};

// ---------------------------------------------------------------------------------------------
// The thread: the issue, its comments and the composer as rows of one list, of which only those
// in view are built. Keys carry the issue's id, so the rows of one issue never serve another.

class IssueThreadRows final : public kit::WidgetListDelegate {
public:
    // Keeps plain references to the model and the view. The view owns this delegate and takes it
    // off the list before either of them goes.
    IssueThreadRows(GithubIssueDetailsSheetView& sheet, IssueSheetWidget& view) : sheet_(sheet), view_(view) {}

    int comment_count() const {
        return sheet_.issue() ? static_cast<int>(sheet_.issue()->comments.size()) : 0;
    }
    // Two rows are added for the header and the composer. With three comments there are five rows:
    // 0 is the header, 1 to 3 are the comments and 4 is the composer. Without an issue there are
    // none, which is why the methods below may dereference the issue for a valid index.
    int row_count() const override { return sheet_.issue() ? comment_count() + 2 : 0; }
    QString row_key(int index) const override {
        const QString issue = QString::number(sheet_.issue()->id);
        if (index == 0) return QStringLiteral("issue-") + issue;
        if (index > comment_count()) return QStringLiteral("composer-") + issue;
        // Row 1 shows comments[0], hence the index - 1. For issue id 42 and comment id 7 the key
        // is comment-42-7, which stays the same when other comments are added or removed around
        // it.
        return QStringLiteral("comment-%1-%2").arg(issue).arg(sheet_.issue()->comments[index - 1].id);
    }
    // Picks the row type by the same index rule as row_key() and update_row(). The three have to
    // agree, because update_row() casts by index alone.
    QWidget* create_row(int index) override {
        QWidget* row = nullptr;
        if (index == 0) {
            row = new IssueHeaderRow(sheet_);
        } else if (index > comment_count()) {
            row = new IssueComposerRow(sheet_);
        } else {
            const std::uint64_t id = sheet_.issue()->comments[index - 1].id;
            auto* comment = new IssueCommentRow(sheet_, id, nullptr);
            // The view is the context object, so the connection ends with it. The id is captured
            // by value, since the row's index may shift when another comment is deleted.
            QObject::connect(comment->delete_button(), &QAbstractButton::clicked, &view_,
                             [view = &view_, id] { view->confirm_delete(id); });
            row = comment;
        }
        // Fills the new row before it is handed over, so it does not enter the list with empty
        // texts.
        update_row(row, index);
        return row;
    }
    // The casts are not checked: the row has to be one that create_row() made for the same kind of
    // index. Keys that differ between header, comment and composer keep these kinds apart.
    void update_row(QWidget* row, int index) override {
        if (index == 0) {
            static_cast<IssueHeaderRow*>(row)->sync();
        } else if (index > comment_count()) {
            static_cast<IssueComposerRow*>(row)->sync();
        } else {
            const auto& comment = sheet_.issue()->comments[index - 1];
            static_cast<IssueCommentRow*>(row)->sync(comment, own_.contains(comment.id));
        }
    }
    // Rough heights for rows that may not have been built: 420 for the header with its
    // description, 160 for a comment, 200 for the composer. They are fixed guesses and do not look
    // at the content.
    int estimated_height(int index) const override {
        if (index == 0) return 420;
        if (index > comment_count()) return 200;
        return 160;
    }
    // The viewer's own comments, read once per sync rather than once per row.
    void set_own_comments(std::set<std::uint64_t> own) { own_ = std::move(own); }

private:
    GithubIssueDetailsSheetView& sheet_;
    IssueSheetWidget& view_;
    // Has to be set before the rows are updated, since it decides which comments show Edit and
    // Delete.
    std::set<std::uint64_t> own_;
};

// ---------------------------------------------------------------------------------------------

IssueSheetWidget::IssueSheetWidget(GithubIssueDetailsSheetView* sheet, QWidget* parent)
    : QWidget(parent), sheet_(sheet), rows_(std::make_unique<IssueThreadRows>(*sheet, *this)) {
    // The view becomes the model's owner, so the two go together. Callbacks that may run later,
    // from dialogs or the sheet's options, hold weak pointers for that reason.
    sheet_->setParent(this);
    setObjectName(QStringLiteral("github-issue-details-sheet-content"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Two faces share the space: a centred message for loading, failure or no issue, and the
    // thread.
    faces_ = new QStackedWidget(this);
    column->addWidget(faces_);
    message_ = new CentredMessage(QStringLiteral("issue-sheet-message"), false, faces_);
    faces_->addWidget(message_);
    list_ = new kit::WidgetList(faces_);
    list_->setObjectName(QStringLiteral("issue-sheet-thread"));
    list_->set_overscan(COMMENT_OVERDRAW_PX);
    faces_->addWidget(list_);
    // The list gets a bare pointer while rows_ keeps the ownership; the destructor has to undo
    // this.
    list_->set_delegate(rows_.get());
    connect(sheet_, &GithubIssueDetailsSheetView::changed, this, &IssueSheetWidget::sync);
    // The state chip and the load error take the theme's colours.
    connect(&kit::theme(), &kit::Theme::changed, this, &IssueSheetWidget::sync);
    connect(sheet_, &GithubIssueDetailsSheetView::description_focus_requested, this, [this] {
        sync();
        list_->scroll_to_row(0, kit::WidgetList::ScrollHint::Nearest);
        // The header is missing from the list when its row is not built, in which case the
        // keyboard stays where it is.
        if (auto* header = static_cast<IssueHeaderRow*>(list_->row_widget(0))) header->description_input()->focus_input();
    });
    connect(sheet_, &GithubIssueDetailsSheetView::composer_focus_requested, this, [this] {
        sync();
        // The composer is the last row. Scrolling there comes before asking for its input, because
        // a row out of view may not exist yet.
        const int last = list_->row_count() - 1;
        if (last < 0) return;
        list_->scroll_to_row(last);
        if (auto* input = composer()) input->focus_input();
    });
    connect(sheet_, &GithubIssueDetailsSheetView::comment_edit_focus_requested, this, [this] {
        // The row shows its editor on the next sync; focus it then.
        sync();
        const auto id = sheet_->editing_comment_id();
        // The edit may have ended or its comment may have gone by now; both cases give -1, and
        // nothing is scrolled.
        const int row = id ? comment_row(*id) : -1;
        if (row < 0) return;
        list_->scroll_to_row(row);
        if (auto* comment = static_cast<IssueCommentRow*>(list_->row_widget(row))) comment->input()->focus_input();
    });
    // The model may already hold an issue, a failure or a running load, and no signal would come
    // to show that.
    sync();
}

// The members, rows_ among them, are destroyed before QWidget deletes its children. Without this
// line the list would outlive its delegate and hold a dangling pointer.
IssueSheetWidget::~IssueSheetWidget() { list_->set_delegate(nullptr); }

// Gives the input of the last row, or null while that row is not built. The cast relies on the
// composer being last whenever there is an issue.
kit::TextInput* IssueSheetWidget::composer() const {
    auto* row = list_->row_widget(list_->row_count() - 1);
    return row ? static_cast<IssueComposerRow*>(row)->input() : nullptr;
}

// Turns a comment id into its row in the list, where the header takes row 0: the first comment is
// row 1. Returns -1 without an issue or when no comment has this id.
int IssueSheetWidget::comment_row(std::uint64_t id) const {
    if (!sheet_->issue()) return -1;
    const auto& comments = sheet_->issue()->comments;
    for (std::size_t i = 0; i < comments.size(); ++i) {
        if (comments[i].id == id) return static_cast<int>(i) + 1;
    }
    return -1;
}

// The one place where the model's state reaches the screen. It handles the title, then the message
// face, which ends the run, then the rows, and last the scroll to a linked comment, which needs
// the rows to be current.
void IssueSheetWidget::sync() {
    const auto& sheet = *sheet_;
    // The title names the issue shown, also while a link inside the sheet loads another one.
    if (auto* root = kit::Root::of(this); root && root->sheet_title().size()) {
        const QString title = QStringLiteral("Issue #%1").arg(sheet.issue_number());
        if (root->sheet_title() != title) root->set_sheet_title(title);
    }
    // Loading goes before a failure, and a failure before a missing issue. An issue still held
    // during a reload is covered by the message too.
    if (sheet.loading() || sheet.load_error() || !sheet.issue()) {
        if (sheet.loading()) message_->set_text(QStringLiteral("Loading issue details..."));
        else if (sheet.load_error()) message_->set_failure(*sheet.load_error());
        else message_->set_text(QStringLiteral("No issue selected"));
        faces_->setCurrentWidget(message_);
        if (list_->row_count() > 0) list_->reset();
        // With the record emptied, the next issue counts as another one, even when it is the same
        // issue loaded again, and the list starts from a reset.
        shown_rows_.clear();
        return;
    }
    const auto& issue = *sheet.issue();
    faces_->setCurrentWidget(list_);
    // Has to come before the list is touched below, as update_row() reads this set for each
    // comment.
    rows_->set_own_comments(sheet.own_comment_ids());
    // The rows are read again only when the thread's rows changed (another issue, a comment
    // added or deleted); otherwise the built rows show the change in place.
    std::vector<std::uint64_t> shown{issue.id};
    shown.reserve(issue.comments.size() + 1);
    for (const auto& comment : issue.comments) shown.push_back(comment.id);
    // For issue 5 with comments 11 and 12 the record is {5, 11, 12}. A new comment 13 makes it
    // differ while the front stays 5, so the list reloads; issue 6 changes the front, so the list
    // is reset. An edited text leaves the ids equal, and the rows are updated in place.
    if (shown != shown_rows_) {
        // Worked out before the move below overwrites the old record. The empty test comes first
        // because front() on an empty vector is undefined.
        const bool other_issue = shown_rows_.empty() || shown_rows_.front() != issue.id;
        shown_rows_ = std::move(shown);
        if (other_issue) list_->reset();
        else list_->reload();
    } else {
        list_->update_rows();
    }
    // A link to one comment brings it into view once it is there.
    if (const auto target = sheet.target_comment_id(); target && target != scrolled_to_) {
        const int row = comment_row(*target);
        // The target is marked as done only once its row exists, so a comment that is not there
        // yet is looked for again on the next sync. After that, later syncs leave the user's
        // scroll position alone.
        if (row >= 0) {
            scrolled_to_ = target;
            list_->scroll_to_row(row, kit::WidgetList::ScrollHint::Top);
        }
    }
}

// Tests again what the button's visibility already expresses, since the model may have changed
// after the row was last synced. Nothing is deleted until the dialog is confirmed.
void IssueSheetWidget::confirm_delete(std::uint64_t id) {
    auto* root = kit::Root::of(this);
    if (!root || sheet_->comment_busy() || !sheet_->own_comment_ids().contains(id)) return;
    QPointer<GithubIssueDetailsSheetView> sheet(sheet_);
    root->open_dialog([&](kit::Dialog& dialog) {
        dialog.setObjectName(QStringLiteral("issue-sheet-delete-comment-dialog"));
        ui::ConfirmDialog(QStringLiteral("Delete comment?"), QStringLiteral("This comment will be permanently deleted."))
            .confirm_label(QStringLiteral("Delete"))
            .confirm_variant(kit::ButtonVariant::Danger)
            .on_confirm([sheet, id] {
                // The dialog stands on the root and may be answered after the sheet has been
                // closed, hence the weak pointer and the id held by value.
                if (sheet) sheet->delete_issue_comment(id);
                return true;
            })
            .into_dialog(dialog);
    });
}

// Keys pressed while the frame or its header has the focus do not pass through this widget, which
// lies inside the frame. The filter brings them here; the view itself is left out because
// keyPressEvent() serves it.
void IssueSheetWidget::take_scroll_keys_of(QWidget* frame) {
    if (frame && frame != this) frame->installEventFilter(this);
}

// The thread scrolls only while it is the face shown, so on the message face the keys stay free
// for others.
bool IssueSheetWidget::scroll_by_key(const QKeyEvent& event) {
    return faces_->currentWidget() == list_ && kit::scroll_by_key(*list_, event);
}

// A key the thread has no use for goes to the base class, which ignores it and so lets Qt pass it
// on to the parent.
void IssueSheetWidget::keyPressEvent(QKeyEvent* event) {
    if (scroll_by_key(*event)) event->accept();
    else QWidget::keyPressEvent(event);
}

bool IssueSheetWidget::eventFilter(QObject* watched, QEvent* event) {
    // Keys that reach the frame come from the frame itself or from its header's buttons.
    if (event->type() == QEvent::KeyPress && watched != this && scroll_by_key(*static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Takes over the model: it is deleted when there is no root to open a sheet on, and otherwise
// given to the view. The options are completed before open_sheet(), which takes them by move, and
// the links to frame and page follow, as they need the frame it returns.
void open_issue_sheet(QWidget* anchor, GithubIssueDetailsSheetView* sheet, GithubRepoPage& page) {
    auto* root = kit::Root::of(anchor);
    if (!root) {
        delete sheet;
        return;
    }
    auto* view = new IssueSheetWidget(sheet);
    // The sheet's content holds the view; the resize handle stands 16 px to its left, outside
    // the frame, so it never covers the thread's text.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("github-repo-issue-sheet-content"));
    auto* fill = new QVBoxLayout(content);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(view);
    kit::SheetOptions options;
    // The page keeps the width as a float. It is rounded to the nearest whole pixel rather than
    // cut off, so 480.6 becomes 481.
    options.width_px = static_cast<int>(std::lround(page.issue_sheet_width()));
    options.title = QStringLiteral("Issue #%1").arg(sheet->issue_number());
    options.resizable = true;
    options.handle_offset_px = ISSUE_SHEET_HANDLE_OFFSET_PX;
    options.handle_name = QStringLiteral("github-repo-issue-sheet-resize-handle");
    options.min_width_px = static_cast<int>(GithubRepoPage::ISSUE_SHEET_MIN_WIDTH);
    options.max_width_px = static_cast<int>(GithubRepoPage::ISSUE_SHEET_MAX_WIDTH);
    // The width the user drags to is the page's: the next issue opens as wide.
    options.on_resized = [weak_page = QPointer<GithubRepoPage>(&page)](int width) {
        if (weak_page) weak_page->set_issue_sheet_width(static_cast<float>(width));
    };
    QPointer<kit::Root> weak_root(root);
    QPointer<GithubIssueDetailsSheetView> weak_sheet(sheet);
    // Shared by two paths: the sheet's own dismissal, and the discard that the user confirms in
    // can_dismiss below.
    const auto dismissed = [weak_page = QPointer<GithubRepoPage>(&page)] {
        if (weak_page) weak_page->issue_sheet_dismissed();
    };
    options.on_dismissed = dismissed;
    // A click on another issue's row beside the sheet opens that issue (asking first when text
    // is unsent), instead of only closing the sheet.
    options.passes_press = [weak_anchor = QPointer<QWidget>(anchor)](QWidget* target) {
        // A press outside the anchor's own widgets is not passed on, nor is one that comes after
        // the anchor has gone.
        if (!weak_anchor || !weak_anchor->isAncestorOf(target)) return false;
        // The press lands on some inner widget, such as a list's viewport, so its parents are
        // walked up to the anchor. Finding an item view on the way lets the press through; buttons
        // and empty space of the page do not.
        for (QWidget* w = target; w && w != weak_anchor; w = w->parentWidget())
            if (qobject_cast<QAbstractItemView*>(w)) return true;
        return false;
    };
    // Text the server has not taken is never dropped unasked.
    options.can_dismiss = [weak_root, weak_sheet, dismissed]() -> bool {
        // With the model gone or nothing unsent there is nothing to ask, and the sheet may close
        // at once.
        if (!weak_sheet || !weak_sheet->has_unsent_text()) return true;
        // The answer comes later, so this attempt is refused with the false below. If the user
        // agrees to leave, the callback closes the sheet and tells the page itself.
        weak_sheet->leave([weak_root, dismissed] {
            if (weak_root) weak_root->close_sheet();
            dismissed();
        });
        return false;
    };
    QWidget* frame = root->open_sheet(content, std::move(options));
    // Possible only now, as the frame did not exist before open_sheet().
    view->take_scroll_keys_of(frame);
    // The sheet belongs to the page it was opened from: the page's keys (Back, the page keys,
    // refresh, the palette) reach the page from inside it too.
    fw::set_focus_parent(frame, anchor);
    // But for the page's tab keys: the tabs lie under the sheet, which belongs to the Issues
    // tab, so they stay as they are while it is open (a click on them beside the sheet closes
    // the sheet first).
    fw::on_action<NextPageTab>(frame, [] {});
    fw::on_action<PreviousPageTab>(frame, [] {});
    page.set_issue_sheet(sheet);
    // The model is the context object, so the connection ends when it is destroyed and the bare
    // pointer in the capture is not used after that. The page gets it to tell which sheet was
    // closed.
    QObject::connect(root, &kit::Root::sheet_closed, sheet,
                     [weak_page = QPointer<GithubRepoPage>(&page), sheet] {
                         if (weak_page) weak_page->issue_sheet_closed(sheet);
                     });
    // The model has no dialogs of its own: it sends the cause with the two continuations, and the
    // root puts the question to the user.
    QObject::connect(sheet, &GithubIssueDetailsSheetView::discard_confirmation_requested, root,
                     [weak_root](const GithubIssueDetailsSheetView::DiscardCause& cause,
                                 const std::function<void()>& discard,
                                 const std::function<void()>& keep) {
                         if (weak_root) ask_to_discard_unsent_text(*weak_root, cause, discard, keep);
                     });
    QObject::connect(sheet, &GithubIssueDetailsSheetView::close_requested, root, [weak_root] {
        if (weak_root) weak_root->close_sheet();
    });
}

// Chooses the wording for the cause and leaves the rest to the shared dialog, which receives both
// continuations unchanged.
void ask_to_discard_unsent_text(kit::Root& root, const GithubIssueDetailsSheetView::DiscardCause& cause,
                                const std::function<void()>& discard, const std::function<void()>& keep) {
    using Kind = GithubIssueDetailsSheetView::DiscardCause::Kind;
    // Handled apart because the sheet stays open here: only the text of the comment being edited
    // is at stake, and the wording says so.
    if (cause.kind == Kind::AnotherCommentEdit) {
        ui::ask_to_discard_unsent_text(root, QStringLiteral("issue-sheet-comment-edit-unsent-dialog"),
                                       QStringLiteral("Your changes to the comment you are editing have not "
                                                      "been saved. Editing another comment discards them."),
                                       discard, keep);
        return;
    }
    // The question names what the user is doing that would drop the text.
    QString consequence = QStringLiteral("Leaving the issue discards it.");
    // The general sentence above stands for any cause not named here. With cause.issue 12, opening
    // another issue reads "Opening issue #12 discards it."
    if (cause.kind == Kind::Quitting) consequence = QStringLiteral("Quitting discards it.");
    if (cause.kind == Kind::OpeningIssue)
        consequence = QStringLiteral("Opening issue #%1 discards it.").arg(cause.issue);
    ui::ask_to_discard_unsent_text(root, QStringLiteral("issue-sheet-leave-unsent-dialog"),
                                   QStringLiteral("What you typed on this issue has not been sent. ") + consequence,
                                   discard, keep);
}

} // namespace nubex::workspace::github_repo_page
