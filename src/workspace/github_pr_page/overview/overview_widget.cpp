#include "workspace/github_pr_page/overview/overview_widget.h"

#include "framework/executor.h"
#include "framework/strings.h"
#include "kit/text_input.h"
#include "kit/widget_list.h"
#include "workspace/github_pr_page/overview/overview_cards.h"
#include "workspace/github_pr_page/overview/overview_header.h"
#include "workspace/services/back_stop_scroll.h"

#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

namespace nubex::workspace::github_pr_page {

namespace {

// A row's key names the generation first ("pr3/..."); a place is kept without it.
QString key_without_generation(const QString& key) {
    return key.mid(key.indexOf(QLatin1Char('/')) + 1);
}

QString key_in_generation(const QString& key, std::uint64_t generation) {
    return QStringLiteral("pr%1/").arg(generation) + key;
}

} // namespace

// Rows: the header, one per timeline entry, the composer. The rows are those of the timeline
// the list was last given (`take`), never the model's newer one: the list builds and measures
// rows between a model change and the sync that reloads it (a scroll, a row that grew), and a
// row built from a newer timeline than its key would show one entry under another's key.
// Keys name the pull request's generation, the kind of row and its id, so a row keeps its
// widget (and whatever is typed in it) when entries are added or removed around it, and
// nothing built for one pull request is ever shown for another.
class OverviewRowsDelegate final : public kit::WidgetListDelegate {
  public:
    OverviewRowsDelegate(PrOverview& overview, markdown::MarkdownViewOptions options)
        : overview_(overview), options_(std::move(options)), entries_(overview.timeline_snapshot()),
          generation_(overview.generation()) {}

    // The rows become those of the model's current timeline.
    void take() {
        entries_ = overview_.timeline_snapshot();
        generation_ = overview_.generation();
    }

    int row_count() const override { return static_cast<int>(entries_->size()) + 2; }
    QString row_key(int index) const override {
        if (index == 0) return key_in_generation(QStringLiteral("header"), generation_);
        if (index == row_count() - 1)
            return key_in_generation(QStringLiteral("composer"), generation_);
        return key_in_generation(fw::to_qstring(timeline_entry_key(entry(index))), generation_);
    }
    QWidget* create_row(int index) override {
        OverviewRow* row = nullptr;
        if (index == 0) {
            row = new OverviewHeader(overview_, options_);
        } else if (index == row_count() - 1) {
            row = new ComposerRow(overview_);
        } else if (std::holds_alternative<api::GithubPullRequestCommit>(entry(index))) {
            row = new CommitRow(overview_);
        } else {
            row = new ConversationCard(overview_, options_);
        }
        update_row(row, index);
        return row;
    }
    void update_row(QWidget* row, int index) override {
        const int entries = static_cast<int>(entries_->size());
        const TimelineEntry* e = index >= 1 && index <= entries ? &entry(index) : nullptr;
        static_cast<OverviewRow*>(row)->sync(e, index == 1, index == entries);
    }
    void set_options(markdown::MarkdownViewOptions options) { options_ = std::move(options); }
    int estimated_height(int index) const override {
        if (index == 0) return 600;
        if (index == row_count() - 1) return 180;
        return std::holds_alternative<api::GithubPullRequestCommit>(entry(index)) ? 56 : 140;
    }

  private:
    const TimelineEntry& entry(int index) const { return (*entries_)[index - 1]; }

    PrOverview& overview_;
    markdown::MarkdownViewOptions options_;
    std::shared_ptr<const std::vector<TimelineEntry>> entries_;
    std::uint64_t generation_ = 0;
};

OverviewWidget::OverviewWidget(PrOverview& overview, markdown::MarkdownViewOptions options,
                               QWidget* parent)
    : QWidget(parent), overview_(overview), options_(std::move(options)),
      rows_(std::make_unique<OverviewRowsDelegate>(overview, options_)),
      list_(new kit::WidgetList(this)) {
    setObjectName(QStringLiteral("github-pr-overview"));
    list_->setObjectName(QStringLiteral("github-pr-overview-list"));
    list_->set_max_row_width(OVERVIEW_COLUMN_MAX_WIDTH);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    shown_generation_ = overview_.generation();
    shown_revision_ = overview_.timeline_revision();
    shown_ref_ = overview_.ref();
    apply_markdown_options();
    list_->set_delegate(rows_.get());
    connect(&overview_, &PrOverview::changed, this, &OverviewWidget::sync);
    connect(&overview_.conversation(), &PrConversation::focus_requested, this,
            &OverviewWidget::focus_composer);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &OverviewWidget::report_place);
    // Scrolling by hand before the place to return to is there: the user has moved on.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    list_->verticalScrollBar()->installEventFilter(this);
    sync();
}

void OverviewWidget::set_place_memory(
    std::function<void(const PrRef&, const kit::WidgetList::Place&)> report_place,
    std::function<std::optional<kit::WidgetList::Place>()> return_place) {
    report_place_ = std::move(report_place);
    return_place_ = std::move(return_place);
}

bool OverviewWidget::eventFilter(QObject* watched, QEvent* event) {
    if (moves_view_by_hand(*event)) waiting_place_.reset();
    return QWidget::eventFilter(watched, event);
}

void OverviewWidget::report_place() {
    // While a place waits to be returned to, the list's moves are not the user's.
    if (waiting_place_ || !report_place_ || !shown_ref_) return;
    if (auto place = list_->place()) {
        place->key = key_without_generation(place->key);
        report_place_(*shown_ref_, *place);
    }
}

void OverviewWidget::return_to_place(bool loaded) {
    if (!waiting_place_) return;
    kit::WidgetList::Place place = *waiting_place_;
    place.key = key_in_generation(place.key, shown_generation_);
    if (list_->show_place(place)) {
        waiting_place_.reset();
        report_place();
    } else if (loaded) {
        // Loaded without its row (the comment went): the list stays where it is.
        waiting_place_.reset();
    }
}

OverviewWidget::~OverviewWidget() {
    list_->set_delegate(nullptr);
}

void OverviewWidget::set_markdown_options(markdown::MarkdownViewOptions options) {
    options_ = std::move(options);
    apply_markdown_options();
}

// Every Markdown view, built now or later, shows the fetched code previews and takes the
// bodies parsed off the UI thread.
void OverviewWidget::apply_markdown_options() {
    markdown::MarkdownViewOptions options = options_;
    options.code_references = overview_.code_previews();
    options.parsed_source = [overview = QPointer<PrOverview>(&overview_)](std::string_view text) {
        return overview ? overview->parsed_body(text) : nullptr;
    };
    shown_code_revision_ = overview_.code_previews_revision();
    for (int i = 0; i < list_->row_count(); ++i) {
        if (auto* row = static_cast<OverviewRow*>(list_->row_widget(i)))
            row->set_markdown_options(options);
    }
    rows_->set_options(std::move(options));
}

int OverviewWidget::row_of_comment(std::uint64_t id, CommentKind kind) const {
    const auto& timeline = overview_.timeline();
    for (std::size_t i = 0; i < timeline.size(); ++i) {
        const auto* e = std::get_if<TimelineEvent>(&timeline[i]);
        if (!e) continue;
        const bool found = kind == CommentKind::IssueComment
                               ? e->kind == TimelineEvent::Kind::IssueComment && e->id == id
                               : e->kind == TimelineEvent::Kind::Thread &&
                                     std::ranges::find(e->comment_ids, id) != e->comment_ids.end();
        if (found) return static_cast<int>(i) + 1;
    }
    return -1;
}

void OverviewWidget::focus_composer(const QString& editor) {
    const PrConversation& c = overview_.conversation();
    int row = -1;
    if (editor == QStringLiteral("issue-comment")) {
        row = list_->row_count() - 1;
    } else if (editor == QStringLiteral("comment-edit") && c.editing_comment()) {
        row = row_of_comment(c.editing_comment()->id, c.editing_comment()->kind);
    } else if (editor == QStringLiteral("reply") && c.reply_target()) {
        row = row_of_comment(*c.reply_target(), CommentKind::ReviewComment);
    } else if (editor == QStringLiteral("description")) {
        row = 0;
    }
    if (row < 0) return;
    // After the model's change has reached the rows: the composer is shown by then.
    fw::executor().post(this, [this, row, editor] {
        if (row >= list_->row_count()) return;
        // A built row is in view or near it: the focus brings the composer in.
        if (!list_->row_widget(row)) list_->scroll_to_row(row);
        QWidget* widget = list_->row_widget(row);
        if (auto* composer = dynamic_cast<ComposerRow*>(widget))
            composer->input()->focus_input();
        else if (auto* card = dynamic_cast<ConversationCard*>(widget))
            card->focus_open_editor();
        else if (auto* header = dynamic_cast<OverviewHeader*>(widget))
            header->focus_description_editor();
    });
}

void OverviewWidget::sync() {
    if (overview_.code_previews_revision() != shown_code_revision_) apply_markdown_options();
    const bool repointed = overview_.generation() != shown_generation_;
    const bool rebuilt = overview_.timeline_revision() != shown_revision_;
    shown_generation_ = overview_.generation();
    shown_revision_ = overview_.timeline_revision();
    rows_->take();
    shown_ref_ = overview_.ref();
    // Another pull request: no row, height or scroll position of the last one stays, unless
    // Back returned to this one, whose place is taken up again.
    if (repointed) {
        waiting_place_ = return_place_ ? return_place_() : std::nullopt;
        list_->reset();
        return return_to_place(false);
    }
    // Rows are read again only when the timeline was built again; otherwise the rows stay and
    // only the built ones show the model's change.
    if (rebuilt) {
        list_->reload();
        return return_to_place(!overview_.timeline_loading());
    }
    list_->update_rows();
}

} // namespace nubex::workspace::github_pr_page
