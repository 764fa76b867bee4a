/*
 * Builds the top block of a pull request's overview: branches, label chips, reviewers and
 * assignees, the description with its editor and reactions, the check results with a painted ring,
 * and the timeline's load state. The constructor creates the fixed widgets once and wires their
 * signals to the shared PrOverview, its people state or its conversation. sync() then runs the
 * other way and copies that state into the widgets, so handlers change state and leave the
 * redrawing to a later sync(). Rows of varying content keep a "shown" string list as a property on
 * the row widget and are rebuilt only when a freshly computed list calls for it.
 */
#include "workspace/github_pr_page/overview_header.h"

#include "core/utf8.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/flow_layout.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/label_chip.h"
#include "kit/popover.h"
#include "kit/radio_group.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "markdown/markdown_view.h"
#include "ui/emoji_completion.h"
#include "ui/github_rows.h"
#include "ui/reaction_bar.h"
#include "workspace/github_pr_page/overview_checks.h"
#include "workspace/github_pr_page/overview_controls.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>

namespace nubex::workspace::github_pr_page {

using fw::to_qstring;
using api::GithubPullRequestMergeMethod;

// The fixed 36 px square matters to paintEvent(), whose circle, centre and icon offsets are
// written as constants for that size; change them together.
ChecksRing::ChecksRing(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }

// An equal summary returns early, so the repeated calls from sync_checks() cost no repaint.
// update() only schedules a paint event, which then reads summary_.
void ChecksRing::set_summary(const api::GithubPullRequestChecksSummary& summary) {
    if (summary == summary_) return;
    summary_ = summary;
    update();
}

// Paints one arc per entry of ring_segments(), then a glyph in the middle, but only when the
// checks all share one outcome. A mixed result, say 3 passed and 1 failed out of 4, shows the
// coloured arcs with an empty centre.
void ChecksRing::paintEvent(QPaintEvent*) {
    const auto& theme = kit::theme();
    const bool dark = theme.is_dark();
    // A segment without a state is drawn in the muted text colour at 30% opacity. The glyph code
    // below uses the same lambda, so an icon matches its arc in both light and dark themes.
    auto color_of = [&](std::optional<api::GithubCheckState> state) {
        if (!state) {
            QColor c = theme.colors().muted_foreground.to_qcolor();
            c.setAlphaF(0.3);
            return c;
        }
        switch (*state) {
        case api::GithubCheckState::Failure:
            return (dark ? kit::hsla(0, 0.75f, 0.58f) : theme.colors().danger).to_qcolor();
        case api::GithubCheckState::Pending:
            return (dark ? kit::hsla(0.0833f, 0.85f, 0.58f) : kit::hsla(0.0778f, 0.9f, 0.45f)).to_qcolor();
        case api::GithubCheckState::Success:
            return (dark ? kit::hsla(0.375f, 0.75f, 0.55f) : kit::hsla(0.3889f, 0.7f, 0.4f)).to_qcolor();
        }
        // Reached only if the state holds a value outside the three cases; the result is then an
        // invalid QColor.
        return QColor();
    };
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 5 px pen is centred on this circle, so the stroke reaches 14 + 2.5 = 16.5 px from the
    // middle and stays within the 18 px available on each side.
    const QRectF circle(4, 4, 28, 28);  // radius 14 around the middle of the 36 px square
    constexpr double to_degrees = 180.0 / 3.14159265358979323846;
    for (const auto& seg : ring_segments(summary_)) {
        // Flat caps end each arc exactly at its angle. Round or square caps would run past it and
        // cover part of the neighbouring segment.
        p.setPen(QPen(color_of(seg.state), 5, Qt::SolidLine, Qt::FlatCap));
        // Qt counts angles anticlockwise from three o'clock in 1/16 degree; ours run clockwise
        // from the top.
        const int start = static_cast<int>(-seg.start * to_degrees * 16);
        // A negative span makes Qt draw clockwise. A quarter turn of pi/2 radians becomes -(90 *
        // 16) = -1440.
        const int span = static_cast<int>(-seg.span * to_degrees * 16);
        p.drawArc(circle, start, span);
    }
    const auto& s = summary_;
    // Must come before the comparisons below: with no checks, successful_checks and total_checks
    // would both be 0 and the ring would get a check mark.
    if (s.total_checks == 0) return;
    const QPointF centre(18, 18);
    if (s.successful_checks == s.total_checks || s.failed_checks == s.total_checks) {
        const bool passed = s.successful_checks == s.total_checks;
        // The icon is rendered at 14 px for the widget's device pixel ratio, which keeps it sharp
        // on scaled screens. Drawing it at the centre minus (7, 7) puts its middle on the ring's
        // middle.
        const QPixmap pm = kit::render_icon(passed ? QStringLiteral("icons/check.svg")
                                                   : QStringLiteral("icons/x.svg"),
                                            color_of(passed ? api::GithubCheckState::Success
                                                            : api::GithubCheckState::Failure),
                                            14, devicePixelRatioF());
        p.drawPixmap(centre - QPointF(7, 7), pm);
    } else if (s.pending_checks == s.total_checks) {
        p.setPen(Qt::NoPen);
        p.setBrush(color_of(api::GithubCheckState::Pending));
        p.drawEllipse(centre, 3, 3);
    }
}

// Creates the widgets in top-to-bottom order with empty texts and rows; they show real data only
// after the first sync(). The handlers go through overview_, which is held by reference and so has
// to outlive this widget.
OverviewHeader::OverviewHeader(PrOverview& overview, markdown::MarkdownViewOptions options,
                               QWidget* parent)
    : OverviewRow(parent), overview_(overview) {
    setObjectName(QStringLiteral("github-pr-overview-header"));
    auto* col = new QVBoxLayout(this);
    const int pad = kit::theme().rem_px(1);
    col->setContentsMargins(pad, pad, pad, pad / 2);
    col->setSpacing(kit::theme().rem_px(0.5));

    branches_ = small_label({}, this, 0.875);
    branches_->setObjectName(QStringLiteral("pr-overview-branches"));
    col->addWidget(branches_);

    // Labels with their editor.
    col->addWidget(heading(QStringLiteral("Labels"), this));
    auto* labels_line = new QHBoxLayout;
    labels_row_ = new QWidget(this);
    // The layout is installed on the row itself, because sync_chips() later adds chips through
    // labels_row_->layout(). The other chip and suggestion rows are set up the same way.
    new kit::FlowLayout(labels_row_, 4);
    labels_edit_ = button(QStringLiteral("pr-labels-edit-inline"), QStringLiteral("Edit labels"), this,
                          kit::ButtonVariant::Ghost);
    labels_edit_->set_icon_path(QStringLiteral("icons/square-pen.svg"));
    labels_line->addWidget(labels_row_, 1);
    labels_line->addWidget(labels_edit_, 0, Qt::AlignTop);
    col->addLayout(labels_line);
    labels_error_ = small_label({}, this, 0.75);
    col->addWidget(labels_error_);
    labels_popover_ = new kit::Popover(labels_edit_, kit::Corner::TopRight);
    labels_popover_->setObjectName(QStringLiteral("pr-labels-popover"));
    // Created without a parent, since it belongs in the popover and not in the header's own
    // column. The input and suggestions are its children, so they move with it when it is handed
    // over in set_content().
    auto* labels_content = new QWidget;
    auto* lc = new QVBoxLayout(labels_content);
    label_input_ = new kit::TextInput(kit::InputMode::SingleLine, labels_content);
    label_input_->setObjectName(QStringLiteral("pr-label-input"));
    label_input_->set_placeholder(QStringLiteral("Add a label..."));
    label_suggestions_ = new QWidget(labels_content);
    new kit::FlowLayout(label_suggestions_, 4);
    lc->addWidget(label_input_);
    lc->addWidget(label_suggestions_);
    labels_content->setMinimumWidth(280);
    labels_popover_->set_content(labels_content);
    connect(labels_edit_, &kit::Button::clicked, labels_popover_, &kit::Popover::toggle);
    // Typing only stores the query in the people state. sync_chips() later writes that query back
    // into the field and rebuilds the suggestions from it, so the state, not the widget, decides
    // what the field holds.
    connect(label_input_, &kit::TextInput::changed, this,
            [this](const QString& t) { overview_.people().set_label_query(fw::to_std(t)); });
    // Enter submits the field's current text as it stands, whether or not it matches a suggestion.
    connect(label_input_, &kit::TextInput::entered, this,
            [this] { overview_.people().add_label(fw::to_std(label_input_->text())); });

    // Reviewers and assignees.
    auto* people = new QHBoxLayout;
    auto* reviewers_col = new QVBoxLayout;
    reviewers_col->addWidget(heading(QStringLiteral("Reviewers"), this));
    reviewers_row_ = new QWidget(this);
    new kit::FlowLayout(reviewers_row_, 4);
    reviewers_col->addWidget(reviewers_row_);
    reviewer_input_ = new kit::TextInput(kit::InputMode::SingleLine, this);
    reviewer_input_->setObjectName(QStringLiteral("pr-reviewer-input"));
    reviewer_input_->set_placeholder(QStringLiteral("Request a reviewer..."));
    reviewers_col->addWidget(reviewer_input_);
    reviewer_suggestions_ = new QWidget(this);
    new kit::FlowLayout(reviewer_suggestions_, 4);
    reviewers_col->addWidget(reviewer_suggestions_);
    auto* assignees_col = new QVBoxLayout;
    assignees_col->addWidget(heading(QStringLiteral("Assignees"), this));
    assignees_row_ = new QWidget(this);
    new kit::FlowLayout(assignees_row_, 4);
    assignees_col->addWidget(assignees_row_);
    assignee_input_ = new kit::TextInput(kit::InputMode::SingleLine, this);
    assignee_input_->setObjectName(QStringLiteral("pr-assignee-input"));
    assignee_input_->set_placeholder(QStringLiteral("Assign someone..."));
    assignees_col->addWidget(assignee_input_);
    assignee_suggestions_ = new QWidget(this);
    new kit::FlowLayout(assignee_suggestions_, 4);
    assignees_col->addWidget(assignee_suggestions_);
    people->addLayout(reviewers_col, 1);
    people->addLayout(assignees_col, 1);
    col->addLayout(people);
    people_error_ = small_label({}, this, 0.75);
    col->addWidget(people_error_);
    connect(reviewer_input_, &kit::TextInput::changed, this,
            [this](const QString& t) { overview_.people().set_reviewer_query(fw::to_std(t)); });
    connect(reviewer_input_, &kit::TextInput::entered, this,
            [this] { overview_.people().request_reviewer(fw::to_std(reviewer_input_->text())); });
    connect(assignee_input_, &kit::TextInput::changed, this,
            [this](const QString& t) { overview_.people().set_assignee_query(fw::to_std(t)); });
    connect(assignee_input_, &kit::TextInput::entered, this,
            [this] { overview_.people().add_assignee(fw::to_std(assignee_input_->text())); });

    // Description.
    auto* description_head = new QHBoxLayout;
    description_head->addWidget(heading(QStringLiteral("Description"), this), 1);
    // Starts with an empty id because the pull request's number is not known here; sync() sets the
    // object name once details are present.
    description_edit_ = button({}, {}, this, kit::ButtonVariant::Ghost);
    description_edit_->set_icon_path(QStringLiteral("icons/square-pen.svg"));
    description_edit_->set_tooltip(QStringLiteral("Edit description"));
    description_head->addWidget(description_edit_);
    col->addLayout(description_head);
    description_ = new markdown::MarkdownView(this);
    description_->setObjectName(QStringLiteral("pr-overview-description"));
    // options was taken by value and is moved from here, so nothing further down the constructor
    // may read it.
    description_->set_options(std::move(options));
    col->addWidget(description_);
    description_editor_ = new CommentEditor(QStringLiteral("pr-description-edit"),
                                            QStringLiteral("Edit description..."),
                                            QStringLiteral("Save"), this);
    col->addWidget(description_editor_);
    description_reactions_ = new ui::ReactionBar(QStringLiteral("pr-overview-description-reaction"), this);
    description_reactions_->set_options(ui::github_reaction_options());
    PrConversation& conversation = overview_.conversation();
    // The callback captures the conversation by reference and not the header, so the conversation
    // must live as long as this bar can call it. The subject id it passes on is the description's
    // node id that sync() sets.
    description_reactions_->set_on_toggle([&conversation](const ui::ReactionToggle& t) {
        conversation.toggle_reaction(fw::to_std(t.subject_id), t.content, t.viewer_has_reacted);
    });
    col->addWidget(description_reactions_);
    connect(description_edit_, &kit::Button::clicked, this,
            [this] { overview_.conversation().start_description_edit(); });
    // Each edit is stored in the conversation as the draft, and sync() feeds that draft back
    // through show_state(). Saving takes no text argument, so this handler has to have stored the
    // latest edit before a submit arrives.
    connect(description_editor_, &CommentEditor::edited, this, [this](const QString& t) {
        overview_.conversation().set_description_text(fw::to_std(t));
    });
    connect(description_editor_, &CommentEditor::submitted, this,
            [this] { overview_.conversation().save_description(); });
    connect(description_editor_, &CommentEditor::cancelled, this,
            [this] { overview_.conversation().cancel_description_edit(); });

    // Checks.
    auto* checks = new QWidget(this);
    checks->setObjectName(QStringLiteral("github-pr-overview-checks"));
    auto* cc = new QVBoxLayout(checks);
    cc->setContentsMargins(0, 0, 0, 0);
    auto* checks_head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    checks_verdict_ = small_label({}, checks, 0.875);
    checks_verdict_->set_bold(true);
    checks_counts_ = small_label({}, checks, 0.75);
    checks_counts_->set_color_role(&kit::ThemeColors::muted_foreground);
    texts->addWidget(checks_verdict_);
    texts->addWidget(checks_counts_);
    checks_ring_ = new ChecksRing(checks);
    checks_head->addWidget(checks_ring_);
    checks_head->addLayout(texts, 1);
    checks_toggle_ = button(QStringLiteral("github-pr-overview-checks-toggle"),
                            QStringLiteral("Details"), checks, kit::ButtonVariant::Ghost);
    checks_head->addWidget(checks_toggle_);
    cc->addLayout(checks_head);
    checks_rows_ = new QWidget(checks);
    // sync_checks() fills this layout through checks_rows_->layout(), and only while the details
    // are expanded.
    new QVBoxLayout(checks_rows_);
    checks_rows_->layout()->setContentsMargins(0, 0, 0, 0);
    cc->addWidget(checks_rows_);
    col->addWidget(checks);
    connect(checks_toggle_, &kit::Button::clicked, this, [this] { overview_.toggle_checks(); });

    timeline_state_ = small_label({}, this, 0.8125);
    timeline_state_->setObjectName(QStringLiteral("github-pr-overview-timeline-state"));
    col->addWidget(timeline_state_);
}

void OverviewHeader::set_markdown_options(const markdown::MarkdownViewOptions& options) {
    description_->set_options(options);
}

// The three arguments of the row interface are ignored, since the header takes everything from
// overview_. It can run before the details have loaded: branch names and reaction data then keep
// their previous values, and the description falls back to its placeholder.
void OverviewHeader::sync(const TimelineEntry*, bool, bool) {
    const auto& details = overview_.details();
    const PrConversation& c = overview_.conversation();
    if (details) {
        branches_->setText(to_qstring(details->head_ref_name + "  \u2192  " + details->base_ref_name));
        description_edit_->setObjectName(QStringLiteral("pr-description-edit-%1").arg(details->number));
    }
    sync_chips();

    // Description and its reactions.
    const std::string body = details && details->body ? *details->body : std::string();
    const bool editing = c.description_editing();
    description_->setVisible(!editing);
    // The comparison uses the raw body, not the placeholder. On the first pass with no description
    // both strings are empty, so the inequality alone would skip the call and leave the view
    // blank; the second test makes sure the placeholder is set. An unchanged, non-empty body is
    // not set again.
    if (body != shown_description_ || shown_description_.empty()) {
        shown_description_ = body;
        description_->set_markdown(body.empty() ? "*No description provided.*" : body);
    }
    description_editor_->setVisible(editing);
    // The editor receives the draft and its saving, locked and error state only while it is
    // visible, so a hidden editor may hold old text until editing starts again.
    if (editing) {
        description_editor_->show_state(c.description_text(), c.description_saving(),
                                        c.conversation_locked(), c.description_error());
    }
    description_edit_->setEnabled(details && !c.conversation_locked());
    // The id, subject and reactions are set together because a toggle reports the subject id back
    // to the conversation, which needs it to match the reactions on display.
    if (details) {
        description_reactions_->set_id(
            QStringLiteral("pr-overview-description-reaction-%1").arg(details->number));
        description_reactions_->set_subject_id(to_qstring(details->node_id));
        description_reactions_->set_reactions(ui::reaction_items(details->reactions));
    }
    description_reactions_->set_disabled(c.reaction_pending());
    const auto& err = c.reaction_error();
    // The conversation keeps one reaction error as a pair of subject id and message. It appears
    // here only when the id is this description's node id; an error for another subject clears
    // this bar's message.
    description_reactions_->set_error(details && err && err->first == details->node_id
                                          ? std::optional<QString>(to_qstring(err->second))
                                          : std::nullopt);

    sync_checks();

    // The timeline's load state under everything.
    QStringList lines;
    for (const auto& l : overview_.load_error_lines()) lines << to_qstring(l);
    // Added after any load errors, not in place of them. One error with an empty timeline that is
    // no longer loading gives two lines: the error, then "No timeline activity yet". With entries
    // and no errors the list is empty and the label is hidden.
    if (overview_.timeline().empty()) {
        lines << (overview_.timeline_loading() ? QStringLiteral("Loading timeline...")
                                               : QStringLiteral("No timeline activity yet"));
    }
    timeline_state_->setVisible(!lines.isEmpty());
    timeline_state_->setText(lines.join(QLatin1Char('\n')));
    // One label holds all the lines, so a single load error turns the whole text to the danger
    // colour. The else branch is needed to bring the muted colour back once the errors are gone.
    if (!overview_.load_error_lines().empty()) timeline_state_->set_color(kit::theme().danger_text());
    else timeline_state_->set_color_role(&kit::ThemeColors::muted_foreground);
}

// Copies the people state into the label, reviewer and assignee rows, their suggestions and
// inputs. Comparing each row's key before rebuilding keeps unchanged chips and buttons alive, so a
// sync during a click or hover does not replace them needlessly.
void OverviewHeader::sync_chips() {
    const PrPeopleState& p = overview_.people();
    const auto& details = p.details();
    // Labels.
    std::vector<api::GithubPullRequestLabel> labels = details ? details->labels
                                                              : std::vector<api::GithubPullRequestLabel>{};
    const bool editable = p.labels_editable();
    QStringList wanted;
    // The key joins name and colour, so a label "bug" coloured "ff0000" gives "bugff0000" and a
    // recolour alone triggers a rebuild.
    for (const auto& l : labels) wanted << to_qstring(l.name) + to_qstring(l.color.value_or(""));
    // Whether a chip can be removed is set when it is created, so a change of editability has to
    // change the key too. This entry also means the list is never empty, which makes the first
    // sync differ from the unset property.
    wanted << (editable ? QStringLiteral("1") : QStringLiteral("0"));
    if (labels_row_->property("shown").toStringList() != wanted) {
        labels_row_->setProperty("shown", wanted);
        clear_row(labels_row_);
        for (const auto& l : labels) {
            auto* chip = new kit::LabelChip(to_qstring(l.name), labels_row_);
            chip->set_colors(ui::github_rows::label_chip_colors(l.color));
            chip->set_removable(true);
            chip->remove_button()->setObjectName(QStringLiteral("pr-label-remove-") + to_qstring(l.name));
            chip->set_remove_enabled(editable);
            // The handler runs long after this local vector is gone, so it captures its own copy
            // of the name and not the loop reference.
            const std::string name = l.name;
            connect(chip, &kit::LabelChip::remove_clicked, this,
                    [this, name] { overview_.people().remove_label(name); });
            labels_row_->layout()->addWidget(chip);
        }
    }
    // The object name follows the same condition as the button's text, so code that finds the
    // button by name must expect both forms.
    labels_edit_->setObjectName(labels.empty() ? QStringLiteral("pr-labels-edit-inline-empty")
                                               : QStringLiteral("pr-labels-edit-inline"));
    labels_edit_->set_label(labels.empty() ? QStringLiteral("Add labels") : QStringLiteral("Edit labels"));
    labels_edit_->setEnabled(editable);
    show_error(labels_error_, p.labels_error());
    // This also carries changes made by the state into the field: if the stored query is emptied,
    // the input empties here.
    set_text_if_changed(label_input_, p.label_query());
    // Shown whatever the query is, unlike the reviewer and assignee suggestions below, which need
    // a typed query.
    const auto suggestions = p.suggested_labels();
    QStringList suggested;
    for (const auto& s : suggestions) suggested << to_qstring(s);
    // An unset property reads as an empty list, so a first sync without suggestions skips the
    // rebuild; the row is already empty.
    if (label_suggestions_->property("shown").toStringList() != suggested) {
        label_suggestions_->setProperty("shown", suggested);
        clear_row(label_suggestions_);
        for (const auto& s : suggestions) {
            auto* b = button(QStringLiteral("pr-label-suggestion-") + to_qstring(s), to_qstring(s),
                             label_suggestions_, kit::ButtonVariant::Outline);
            connect(b, &kit::Button::clicked, this, [this, s] { overview_.people().add_label(s); });
            label_suggestions_->layout()->addWidget(b);
        }
    }

    // People.
    auto people_row = [this](QWidget* row, const std::vector<api::GithubPullRequestFilterOptionUser>& users,
                             const QString& prefix, bool reviewers) {
        QStringList shown;
        for (const auto& u : users) shown << to_qstring(u.login);
        // An empty list is never treated as unchanged. Otherwise the first sync without users
        // would match the unset property and the "No reviewers" or "No assignees" line would not
        // be created. The price is that this one label is rebuilt on each sync while the row is
        // empty.
        if (row->property("shown").toStringList() == shown && !shown.isEmpty()) return;
        row->setProperty("shown", shown);
        clear_row(row);
        if (users.empty()) {
            row->layout()->addWidget(small_label(reviewers ? QStringLiteral("No reviewers")
                                                           : QStringLiteral("No assignees"),
                                                 row, 0.8125));
            return;
        }
        for (const auto& u : users) {
            auto* chip = new kit::LabelChip(to_qstring(u.login), row);
            chip->set_avatar(to_qstring(u.login), to_qstring(u.avatar_url.value_or("")));
            chip->set_removable(true);
            chip->remove_button()->setObjectName(prefix + to_qstring(u.login));
            // Copied for the handler, which may run after the details holding this user have been
            // replaced. The reviewers flag is captured as well, since one lambda serves both rows
            // and picks the removal call at click time.
            const std::string login = u.login;
            connect(chip, &kit::LabelChip::remove_clicked, this, [this, login, reviewers] {
                if (reviewers) overview_.people().remove_requested_reviewer(login);
                else overview_.people().remove_assignee(login);
            });
            row->layout()->addWidget(chip);
        }
    };
    // Stands in for the user lists until details exist, so both rows then show their "No ..."
    // line. Being static, it is built once and shared by later calls.
    static const std::vector<api::GithubPullRequestFilterOptionUser> none;
    people_row(reviewers_row_, details ? details->requested_reviewers : none,
               QStringLiteral("pr-reviewer-remove-"), true);
    people_row(assignees_row_, details ? details->assignees : none,
               QStringLiteral("pr-assignee-remove-"), false);
    // Suggestions while a query is typed: one button per login, each adding that one person.
    auto suggestion_row = [this](QWidget* row, const std::vector<std::string>& logins,
                                 const QString& prefix, bool reviewers) {
        QStringList shown;
        for (const auto& l : logins) shown << fw::to_qstring(l);
        // No exception for an empty list here, unlike in people_row: this row has no placeholder,
        // so empty against unset needs no work.
        if (row->property("shown").toStringList() == shown) return;
        row->setProperty("shown", shown);
        clear_row(row);
        for (const auto& login : logins) {
            auto* b = button(prefix + fw::to_qstring(login), fw::to_qstring(login), row,
                             kit::ButtonVariant::Outline);
            connect(b, &kit::Button::clicked, this, [this, login, reviewers] {
                if (reviewers) overview_.people().request_reviewer(login);
                else overview_.people().add_assignee(login);
            });
            row->layout()->addWidget(b);
        }
    };
    // Passed while the query is empty. Clearing the field therefore changes the key to an empty
    // list and removes the old buttons, even if the state could still offer logins.
    static const std::vector<std::string> no_logins;
    suggestion_row(reviewer_suggestions_,
                   p.reviewer_query().empty() ? no_logins : p.reviewer_suggestions(),
                   QStringLiteral("pr-reviewer-suggestion-"), true);
    suggestion_row(assignee_suggestions_,
                   p.assignee_query().empty() ? no_logins : p.assignee_suggestions(),
                   QStringLiteral("pr-assignee-suggestion-"), false);
    set_text_if_changed(reviewer_input_, p.reviewer_query());
    set_text_if_changed(assignee_input_, p.assignee_query());
    // One flag disables both inputs, so a pending change to reviewers also blocks typing an
    // assignee, and the reverse.
    reviewer_input_->setEnabled(!p.people_updating());
    assignee_input_->setEnabled(!p.people_updating());
    show_error(people_error_, p.people_error());
}

// Refreshes the ring, verdict and counts on each call, but builds the detail rows only while they
// are expanded. Collapsing hides the rows without deleting them, so reopening can reuse them if
// their key still matches.
void OverviewHeader::sync_checks() {
    const auto& checks = overview_.checks();
    // Used when no checks are available. It is declared before the reference s, which may bind to
    // it for the rest of the function.
    api::GithubPullRequestChecksSummary empty;
    const auto& s = checks ? *checks : empty;
    checks_ring_->set_summary(s);
    checks_verdict_->setText(to_qstring(checks_verdict(s)));
    checks_counts_->setText(to_qstring(checks_counts(s)));
    const bool expanded = overview_.checks_expanded();
    checks_toggle_->set_label(expanded ? QStringLiteral("Hide") : QStringLiteral("Details"));
    checks_rows_->setVisible(expanded);
    if (!expanded) return;
    const auto rows = build_check_rows(s, std::chrono::system_clock::now());
    QStringList shown;
    // The key joins the id with the duration text, so a row whose displayed duration changes
    // between syncs is rebuilt with the new text.
    for (const auto& r : rows) shown << to_qstring(r.id + r.duration.value_or(""));
    // As in people_row, an empty result always goes on to the rebuild, so the explanatory line
    // appears on the first expansion too.
    if (checks_rows_->property("shown").toStringList() == shown && !shown.isEmpty()) return;
    checks_rows_->setProperty("shown", shown);
    clear_row(checks_rows_);
    if (rows.empty()) {
        checks_rows_->layout()->addWidget(
            small_label(QStringLiteral("GitHub has not reported individual check details."), checks_rows_));
        return;
    }
    for (const auto& r : rows) {
        // Duration and detail are optional and bring their own separators. A successful check
        // "build" with duration "2m" and detail "ok" reads "✓ build - 2m • ok"; without either it
        // is just "✓ build".
        std::string text = r.name;
        if (r.duration) text += " - " + *r.duration;
        if (r.detail) text += " \u2022 " + *r.detail;
        // Any state other than success or failure gets the bullet, which covers pending checks.
        const char* mark = r.state == api::GithubCheckState::Success   ? "\u2713 "
                           : r.state == api::GithubCheckState::Failure ? "\u2717 "
                                                                       : "\u2022 ";
        auto* row = button(QStringLiteral("github-pr-overview-check-row-") + to_qstring(r.id),
                           to_qstring(mark + text), checks_rows_, kit::ButtonVariant::Ghost);
        // A check without a URL still shows as a row, but disabled, as a click would have nothing
        // to open.
        row->setEnabled(r.url.has_value());
        // Copied because r refers into the local rows vector, which is destroyed when this
        // function returns, while the handler stays connected.
        const auto url = r.url;
        // Third-party CI sends any text here: only the platform's URL opening, which takes
        // web and mail links alone, ever sees it.
        connect(row, &kit::Button::clicked, this, [this, url] {
            if (url) overview_.open_link(*url);
        });
        checks_rows_->layout()->addWidget(row);
    }
}

} // namespace nubex::workspace::github_pr_page
