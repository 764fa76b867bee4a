/*
 * Lays out the files panel beside the diff pane and answers two requests from the changes model: a
 * question to confirm and a file search. Both open on the `kit::Root` found from this widget. A
 * path picked in the search goes back to the model through `choose_path`, and the keyboard then
 * moves to the page. `file_search_` remembers the open palette so that `close_file_search` can
 * find its dialog later.
 */
#include "workspace/github_pr_page/changes/changes_tab_widget.h"

#include <QHBoxLayout>
#include <QPointer>

#include "framework/strings.h"
#include "kit/dialog.h"
#include "kit/resizable_panels.h"
#include "kit/root.h"
#include "kit/tree_view.h"
#include "ui/file_search.h"
#include "workspace/github_pr_page/changes/changes_diff_pane.h"
#include "workspace/github_pr_page/changes/changes_files_panel.h"
#include "workspace/github_pr_page/changes/changes_model.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/github_pr_page/page_helpers.h"

namespace nubex::workspace::github_pr_page {

ChangesTabWidget::ChangesTabWidget(GithubPrDetailsPage& page, QWidget* parent)
    : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("changes-tab"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    layout_ = new kit::ResizablePanels(Qt::Horizontal, this);
    layout_->setObjectName(QStringLiteral("github-pr-changes-layout"));
    // Both panels are created with `layout_` as parent and added in this order, which makes the
    // diff pane index 1 in the stretch call below.
    files_ = new ChangesFilesPanel(page_, layout_);
    diff_ = new ChangesDiffPane(page_, layout_);
    layout_->add_panel(files_, {400, 350, 1500});
    layout_->add_panel(diff_, {0, 100, std::nullopt});
    layout_->setStretchFactor(1, 1);
    row->addWidget(layout_);

    GithubPrChanges& changes = page_.changes();
    // Passing `this` as the context ties the connection to the tab: Qt drops it when the tab is
    // destroyed, so the captured `this` is not used after that.
    connect(&changes, &GithubPrChanges::confirm_requested, this,
            [this](const ConfirmDialogSpec& spec, std::function<void()> on_confirm,
                   std::function<void()> on_cancel) {
                // Without a root no dialog opens, and neither `on_confirm` nor `on_cancel` is
                // called.
                if (auto* root = kit::Root::of(this))
                    open_confirm_dialog(*root, spec, std::move(on_confirm), std::move(on_cancel));
            });
    connect(&changes, &GithubPrChanges::file_search_requested, this,
            [this](std::vector<std::string> paths) {
                // Looked up on each request, not in the constructor, because the tab may be built
                // without a parent and get its root later.
                auto* root = kit::Root::of(this);
                if (!root) return;
                std::vector<ui::SearchFileEntry> entries;
                entries.reserve(paths.size());
                for (const auto& path : paths)
                    entries.push_back(
                        {fw::to_qstring(file_search_item(path)), fw::to_qstring(path), 0});
                // Held in a `QPointer`, which turns null by itself once the palette is deleted.
                file_search_ =
                    ui::open_file_search(*root, std::move(entries), true,
                                         [this, tab = QPointer<ChangesTabWidget>(this)](
                                             const QString& path, std::uint8_t) {
                                             // The palette is opened on the root, not on the tab,
                                             // so a choice could arrive after the tab is gone.
                                             // This check has to come before the first use of
                                             // `page_`, which is read through `this`.
                                             if (!tab) return;
                                             page_.changes().choose_path(fw::to_std(path));
                                             focus_page();
                                         });
            });
}

ui::DropdownSelect* ChangesTabWidget::commit_select() const {
    return files_->commit_select();
}

kit::TreeView* ChangesTabWidget::file_tree() const {
    return files_->file_tree();
}

QWidget* ChangesTabWidget::focus_target() const {
    return files_->file_tree();
}

void ChangesTabWidget::focus_page() {
    files_->focus_page();
}

void ChangesTabWidget::close_file_search() {
    // Climbs from the palette to the nearest `kit::Dialog` around it, since the root closes
    // dialogs and not the palette itself. With no palette open the pointer is null and the loop
    // does not run.
    for (QWidget* w = file_search_; w; w = w->parentWidget()) {
        auto* dialog = qobject_cast<kit::Dialog*>(w);
        if (!dialog) continue;
        if (auto* root = kit::Root::of(dialog)) root->close_dialog(dialog);
        // Stops at the first dialog found, so one further out stays open.
        return;
    }
}

} // namespace nubex::workspace::github_pr_page
