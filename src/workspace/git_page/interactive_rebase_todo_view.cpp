#include "workspace/git_page/interactive_rebase_todo_view.h"

#include <QPointer>

#include <utility>

namespace nubex::workspace::interactive_rebase_todo_view {

const char* action_title(InteractiveRebaseActionOption option) {
    switch (option) {
    case InteractiveRebaseActionOption::Pick: return "pick";
    case InteractiveRebaseActionOption::Squash: return "squash";
    case InteractiveRebaseActionOption::Fixup: return "fixup";
    case InteractiveRebaseActionOption::Drop: return "drop";
    }
    // Reached only by a value outside the four enumerators.
    return "pick";
}

InteractiveRebaseTodoView::InteractiveRebaseTodoView(git::InteractiveRebaseMode mode,
                                                     const std::vector<git::RebaseCommit>& commits,
                                                     SubmitCallback on_submit, CancelCallback on_cancel,
                                                     QObject* parent)
    : fw::Model(parent), mode_(std::move(mode)), on_submit_(std::move(on_submit)), on_cancel_(std::move(on_cancel)) {
    rows_.reserve(commits.size());
    for (const auto& commit : commits) rows_.push_back({commit.id, commit.short_id, commit.summary});
    if (!rows_.empty()) selected_row_ = last_selected_row_ = 0;
}

std::optional<std::string> InteractiveRebaseTodoView::shown_message() const {
    // A held message hides the validation result until an edit clears it; validation runs afresh
    // on each call.
    return error_message_ ? error_message_ : validate();
}

std::string InteractiveRebaseTodoView::target_text() const {
    switch (mode_.kind) {
    case git::InteractiveRebaseMode::Kind::OntoBranch: return "Target: " + mode_.branch.name;
    case git::InteractiveRebaseMode::Kind::OntoMergeBase: return "Edit commits since " + mode_.branch.name;
    case git::InteractiveRebaseMode::Kind::LastCommits: return "Target: HEAD~" + std::to_string(mode_.count);
    }
    return {};
}

void InteractiveRebaseTodoView::set_row_action(std::size_t row, InteractiveRebaseActionOption option) {
    if (row >= rows_.size()) return;
    rows_[row].action = option;
    error_message_.reset();
    notify();
}

void InteractiveRebaseTodoView::set_selected_action(InteractiveRebaseActionOption option) {
    if (!selected_row_) return;
    set_row_action(*selected_row_, option);
}

void InteractiveRebaseTodoView::swap_rows(std::size_t a, std::size_t b) {
    std::swap(rows_[a], rows_[b]);
    // The moving mark follows its commit, not its position: with row 2 moving, a swap of 1 and 2
    // leaves the mark on 1. The selection is not touched here, so callers set it themselves.
    if (moving_row_ == a) moving_row_ = b;
    else if (moving_row_ == b) moving_row_ = a;
    error_message_.reset();
    notify();
}

void InteractiveRebaseTodoView::move_row_up(std::size_t row) {
    if (row == 0 || row >= rows_.size()) return;
    swap_rows(row - 1, row);
}

std::size_t InteractiveRebaseTodoView::move_row_down(std::size_t row) {
    // Returns the row's index after the call, which is the same index when it is last or out of
    // range, so the caller can select the result directly.
    if (rows_.empty() || row + 1 >= rows_.size()) return row;
    swap_rows(row, row + 1);
    return row + 1;
}

void InteractiveRebaseTodoView::toggle_move_mode() {
    // With nothing selected there is no row to pick up, and move mode stays off.
    moving_row_ = moving_row_ ? std::nullopt : selected_row_;
    notify();
}

void InteractiveRebaseTodoView::leave_move_mode() {
    if (!moving_row_) return;
    moving_row_.reset();
    notify();
}

void InteractiveRebaseTodoView::on_list_select(std::size_t s) {
    const auto p = last_selected_row_;
    last_selected_row_ = s;
    selected_row_ = s;
    if (!moving_row_) return notify();
    if (!p) {
        moving_row_ = s;
        return notify();
    }
    if (s == *p) return notify();
    std::size_t m = *moving_row_;
    // The selection went up one step, so the moving row goes up one too: from 2 to 1, rows 1 and 2
    // swap and m becomes 1. At the top m stays 0, and the selection is put back on it below.
    if (s + 1 == *p) {
        if (m != 0 && m < rows_.size()) {
            swap_rows(m - 1, m);
            m = m - 1;
        }
    } else if (s == *p + 1) {
        m = move_row_down(m);
    } else {
        moving_row_ = s;
        return notify();
    }
    moving_row_ = m;
    last_selected_row_ = m;
    selected_row_ = m;
    notify();
}

void InteractiveRebaseTodoView::click_row(std::size_t row) {
    if (row >= rows_.size()) return;
    selected_row_ = row;
    notify();
}

void InteractiveRebaseTodoView::clear_selection() {
    selected_row_.reset();
    notify();
}

std::optional<std::string> InteractiveRebaseTodoView::validate() const {
    // Only the first row that is not dropped decides, because squash and fixup meld into the
    // commit before them: drop, pick, squash passes, while drop, squash is refused.
    for (const auto& row : rows_) {
        if (row.action == InteractiveRebaseActionOption::Drop) continue;
        if (row.action != InteractiveRebaseActionOption::Pick) return "The first non-dropped commit must use pick.";
        return std::nullopt;
    }
    return "At least one commit must stay in the interactive rebase todo.";
}

void InteractiveRebaseTodoView::submit() {
    if (auto message = validate()) {
        error_message_ = std::move(message);
        return notify();
    }
    if (!on_submit_) return;
    std::vector<git::RebaseTodoEntry> entries;
    entries.reserve(rows_.size());
    // Dropped rows are handed over too, in list order. The cast keeps the number, so both action
    // enums must give the same values to the same actions.
    for (const auto& row : rows_)
        entries.push_back({row.commit_id, static_cast<git::InteractiveRebaseAction>(row.action)});
    // The page may drop this editor inside the callback: it is deleted later, not now.
    QPointer<InteractiveRebaseTodoView> self(this);
    auto refused = on_submit_(mode_, entries);
    if (self && refused) {
        error_message_ = std::move(refused);
        notify();
    }
}

void InteractiveRebaseTodoView::cancel() {
    if (on_cancel_) on_cancel_();
}

void InteractiveRebaseTodoView::show_message(std::string message) {
    error_message_ = std::move(message);
    notify();
}

} // namespace nubex::workspace::interactive_rebase_todo_view
