#pragma once

// The history sidebar: the page's history tree in the kit's tree, each commit row with its
// chevron, branch labels, summary and author, each file row with its change letter, file-type
// icon and path, and a line saying the history is loading or empty.

#include <cstdint>
#include <string>
#include <vector>

#include <QPoint>
#include <QString>
#include <QWidget>

#include "workspace/git_page/row_path.h"

namespace nubex::kit {
class Label;
class TreeView;
struct TreeRow;
} // namespace nubex::kit
class QPainter;

namespace nubex::workspace::git_page {

class GitPage;
struct HistoryFileEntry;

// How a commit's file row draws its path: as the changed-file list draws one, a rename as its
// two paths with an arrow between, never as one text that a file name could also hold.
RowPath file_row_path(const HistoryFileEntry& file);

class HistoryTreeWidget final : public QWidget {
    Q_OBJECT
public:
    explicit HistoryTreeWidget(GitPage& page, QWidget* parent = nullptr);

    void sync();
    kit::TreeView* tree() const { return tree_; }
    // What a point of the tree's viewport shows whole when the row cuts it: a branch label cut
    // to fit its chip; over the summary or the author of a row that cuts either, both (the
    // summary on the first line, the author on the second). Empty elsewhere.
    QString tooltip_at(QPoint point) const;
    // The path of a file row as drawn (not bold); empty for any other row or one not shown.
    std::vector<RowPathLabel> file_row_labels(const std::string& row_id) const;
    // The branch labels of a commit row as their chips show them; empty for any other row.
    std::vector<QString> commit_row_chips(const std::string& row_id) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paint_row(QPainter& painter, const QRect& rect, const kit::TreeRow& row, bool selected);

    GitPage& page_;
    QWidget* loading_ = nullptr; // the kit's spinner and "Loading history..."
    QWidget* empty_ = nullptr;
    QWidget* failed_ = nullptr; // why the history cannot be shown
    kit::Label* failed_text_ = nullptr;
    kit::TreeView* tree_ = nullptr;
    std::uint64_t shown_revision_ = 0;
    // The repository and the branch (or detached commit) whose history the tree shows.
    std::string shown_line_;
};

} // namespace nubex::workspace::git_page
