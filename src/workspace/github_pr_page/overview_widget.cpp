/*
 * Shows a pull request as one list: header, timeline entries, composer. When the model signals a
 * change, sync compares the model's two revision numbers with those last shown and either reloads
 * the list or refreshes the rows already built. The list asks the delegate for keys, heights and
 * widgets, and the delegate reads the timeline straight from the model, so a row index is good
 * only for the timeline as it stands at that moment.
 */
#include "workspace/github_pr_page/overview_widget.h"

#include "framework/strings.h"
#include "kit/widget_list.h"
#include "workspace/github_pr_page/overview_header.h"

#include <QVBoxLayout>

namespace nubex::workspace::github_pr_page {

// Rows: the header, one per timeline entry, the composer. Keys name the entries, so a row keeps
// its widget (and whatever is typed in it) when entries are added or removed around it.
class OverviewRowsDelegate final : public kit::WidgetListDelegate {
public:
    OverviewRowsDelegate(PrOverview& overview, markdown::MarkdownViewOptions options)
        : overview_(overview), options_(std::move(options)) {}

    // The two extra rows are the header and the composer, so entry i sits at row i + 1: with 3
    // entries there are 5 rows, the entries at 1 to 3 and the composer at 4.
    int row_count() const override { return static_cast<int>(overview_.timeline().size()) + 2; }
    QString row_key(int index) const override {
        if (index == 0) return QStringLiteral("header");
        if (index == row_count() - 1) return QStringLiteral("composer");
        return fw::to_qstring(timeline_entry_key(overview_.timeline()[index - 1]));
    }
    QWidget* create_row(int index) override {
        OverviewRow* row = nullptr;
        if (index == 0) {
            row = new OverviewHeader(overview_, options_);
        } else if (index == row_count() - 1) {
            row = new ComposerRow(overview_);
        } else if (std::holds_alternative<api::GithubPullRequestCommit>(
                       overview_.timeline()[index - 1])) {
            row = new CommitRow(overview_);
        } else {
            row = new ConversationCard(overview_, options_);
        }
        update_row(row, index);
        return row;
    }
    void update_row(QWidget* row, int index) override {
        const int entries = static_cast<int>(overview_.timeline().size());
        const TimelineEntry* entry =
            index >= 1 && index <= entries ? &overview_.timeline()[index - 1] : nullptr;
        // The cast holds because create_row makes nothing but OverviewRow objects. Header and
        // composer get a null entry, yet with an empty timeline row 0 counts as last and row 1 as
        // first, so a true flag alone does not prove there is an entry.
        static_cast<OverviewRow*>(row)->sync(entry, index == 1, index == entries);
    }
    void set_options(markdown::MarkdownViewOptions options) { options_ = std::move(options); }
    int estimated_height(int index) const override {
        if (index == 0) return 600;
        if (index == row_count() - 1) return 180;
        return std::holds_alternative<api::GithubPullRequestCommit>(overview_.timeline()[index - 1])
                   ? 56
                   : 140;
    }

private:
    PrOverview& overview_;
    markdown::MarkdownViewOptions options_;
};

OverviewWidget::OverviewWidget(PrOverview& overview, markdown::MarkdownViewOptions options,
                               QWidget* parent)
    : QWidget(parent), overview_(overview), options_(std::move(options)),
      rows_(std::make_unique<OverviewRowsDelegate>(overview, options_)),
      list_(new kit::WidgetList(this)) {
    setObjectName(QStringLiteral("github-pr-overview"));
    list_->setObjectName(QStringLiteral("github-pr-overview-list"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    list_->set_delegate(rows_.get());
    connect(&overview_, &PrOverview::changed, this, &OverviewWidget::sync);
    sync();
}

// Members are destroyed before QWidget deletes its children, so rows_ would go while the list
// still pointed at it; detaching comes first.
OverviewWidget::~OverviewWidget() { list_->set_delegate(nullptr); }

void OverviewWidget::set_markdown_options(markdown::MarkdownViewOptions options) {
    options_ = std::move(options);
    apply_markdown_options();
}

// Every Markdown view, built now or later, shows the fetched code previews.
void OverviewWidget::apply_markdown_options() {
    // Previews go into a copy, so options_ stays as the caller gave it.
    markdown::MarkdownViewOptions options = options_;
    options.code_references = overview_.code_previews();
    shown_code_revision_ = overview_.code_previews_revision();
    for (int i = 0; i < list_->row_count(); ++i) {
        // Rows not built yet have no widget; they get these options from the delegate when
        // create_row makes them.
        if (auto* row = static_cast<OverviewRow*>(list_->row_widget(i)))
            row->set_markdown_options(options);
    }
    rows_->set_options(std::move(options));
}

void OverviewWidget::sync() {
    // Must precede the reload, so that rows created by it already carry the new previews.
    if (overview_.code_previews_revision() != shown_code_revision_) apply_markdown_options();
    // Rows are read again only when the timeline was built again; otherwise the rows stay and
    // only the built ones show the model's change.
    if (overview_.timeline_revision() == shown_revision_) return list_->update_rows();
    shown_revision_ = overview_.timeline_revision();
    list_->reload();
}

} // namespace nubex::workspace::github_pr_page
