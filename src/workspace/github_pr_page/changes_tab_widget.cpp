/*
 * Builds the tab's panel once and then keeps it in step with the page. The constructor puts a
 * summary and the commit select above a stack of three faces (spinner, message, file tree) and
 * ties the page's changed signal to sync. sync reads the page, picks the face, and rebuilds the
 * select's items or the tree only when the values remembered from the last build differ. A chosen
 * commit travels the other way, to the page's select_commit.
 */
#include "workspace/github_pr_page/changes_tab_widget.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "framework/strings.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "kit/tree_view.h"
#include "ui/dropdown_select.h"
#include "workspace/github_pr_page/commit_select_item.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/github_pr_page/page_helpers.h"

namespace nubex::workspace::github_pr_page {

// The page is kept by reference and must outlive the panel's use of it. The child widgets are
// owned through their Qt parents, so nothing here deletes them.
ChangesTabWidget::ChangesTabWidget(GithubPrDetailsPage& page, QWidget* parent)
    : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("changes-tab"));
    const auto& theme = kit::theme();
    auto* layout = new QVBoxLayout(this);
    const int pad = theme.rem_px(0.75);
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(theme.rem_px(0.5));

    auto* bar = new QHBoxLayout();
    summary_ = new kit::Label(QString(), this);
    summary_->setObjectName(QStringLiteral("github-pr-files-summary"));
    summary_->set_text_size_rem(0.875);
    summary_->set_color_role(&kit::ThemeColors::muted_foreground);
    bar->addWidget(summary_, 1);
    commit_select_ = new ui::DropdownSelect(QStringLiteral("github-pr-commit-select"), this);
    commit_select_->set_placeholder(QStringLiteral("All changes"));
    commit_select_->set_search_placeholder(QStringLiteral("Search commits..."));
    commit_select_->set_width(theme.rem_px(20));
    commit_select_->set_menu_width(theme.rem_px(20));
    commit_select_->set_anchor(kit::Corner::TopRight);
    commit_select_->set_on_change([this](const ui::DropdownSelectItem& chosen) {
        // The select hands back its base type, so the cast recovers the commit item and any other
        // kind is ignored.
        const auto* item = dynamic_cast<const CommitSelectDropdownItem*>(&chosen);
        if (item) page_.select_commit(item->item().sha);
    });
    bar->addWidget(commit_select_);
    layout->addLayout(bar);

    faces_ = new QStackedWidget(this);
    loading_ = new QWidget(faces_);
    auto* loading_layout = new QVBoxLayout(loading_);
    loading_layout->addStretch();
    loading_layout->addWidget(new kit::Spinner(loading_), 0, Qt::AlignHCenter);
    loading_layout->addStretch();
    faces_->addWidget(loading_);
    message_ = new kit::Label(QString(), faces_);
    message_->setObjectName(QStringLiteral("github-pr-files-message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->set_text_size_rem(0.875);
    faces_->addWidget(message_);
    tree_ = new kit::TreeView(faces_);
    tree_->setObjectName(QStringLiteral("github-pr-file-tree"));
    faces_->addWidget(tree_);
    layout->addWidget(faces_, 1);

    // A Qt signal is not replayed for a late listener, so the direct call to sync shows whatever
    // the page already holds.
    connect(&page_, &GithubPrDetailsPage::changed, this, &ChangesTabWidget::sync);
    sync();
}

QWidget* ChangesTabWidget::focus_target() const {
    // The tree takes the keyboard only while it is the visible face; behind the spinner or a
    // message, focus goes to the select's trigger.
    return faces_->currentWidget() == tree_ ? static_cast<QWidget*>(tree_) : commit_select_->trigger();
}

void ChangesTabWidget::sync() {
    const auto& commits = page_.commits();
    // The selection is compared as well as the revision because each item carries its own selected
    // flag, which a new choice makes stale.
    if (page_.commits_revision() != shown_commits_ || page_.selected_commit_sha() != shown_selection_) {
        shown_commits_ = page_.commits_revision();
        shown_selection_ = page_.selected_commit_sha();
        commit_select_->set_items(commit_dropdown_items(commits, page_.selected_commit_sha()));
    }
    // Set on every call, outside the check above, so a loading or error state shows even when the
    // revision has not moved.
    commit_select_->set_disabled(page_.commits_loading() || page_.commits_error().has_value());

    const auto& files = page_.files_by_path();
    // The order decides what wins: loading hides an error, and an error hides both the empty
    // message and files that are still held.
    if (page_.files_loading()) {
        faces_->setCurrentWidget(loading_);
    } else if (page_.files_error()) {
        message_->setText(fw::to_qstring(*page_.files_error()));
        message_->set_color(kit::theme().danger_text());
        faces_->setCurrentWidget(message_);
    } else if (files.empty()) {
        message_->setText(page_.pr_ref() ? QStringLiteral("No changed files.") : QString());
        // The error branch uses the same label, so each branch has to set its own colour.
        message_->set_color_role(&kit::ThemeColors::muted_foreground);
        faces_->setCurrentWidget(message_);
    } else {
        faces_->setCurrentWidget(tree_);
    }
    // Independent of the face: with 12 files still held during a reload, "12 changed files" stays
    // above the spinner.
    summary_->setText(files.empty() ? QString()
                                    : QStringLiteral("%1 changed files").arg(files.size()));
    // The count catches a list that grows within one generation. A replacement of equal size shows
    // only if one of the generations changes.
    if (page_.files_generation() != shown_files_generation_ ||
        page_.load_generation() != shown_load_generation_ || files.size() != shown_files_count_) {
        shown_files_generation_ = page_.files_generation();
        shown_load_generation_ = page_.load_generation();
        shown_files_count_ = files.size();
        std::vector<std::string> paths;
        paths.reserve(files.size());
        for (const auto& [path, file] : files) paths.push_back(path);
        tree_->set_items(build_file_tree_nodes(paths).items);
        // Node ids are the paths as given, so the selected path can name its row directly once the
        // new items are in.
        if (const auto& selected = page_.selected_file_path()) tree_->select_item(*selected);
    }
}

} // namespace nubex::workspace::github_pr_page
