#pragma once

// The changed-file list: section headers and file rows painted on demand, so tens of thousands
// of rows scroll smoothly. A row shows its status letter, stage indicator, file-type icon and
// path; while the pointer is over it, its stage and discard buttons.
//
// The widget paints and hit-tests its own copy of the page's list, taken at `sync()`. The page
// replaces its list when a status load lands and tells its views a turn later; paint and mouse
// events that come in between still see the rows they were laid out for.
//
// Rows come and go under the user while the work tree changes. A new copy keeps the row under
// the pointer where it was on screen (else the selected row, else the rows in view), so rows
// inserted or removed elsewhere never slide a file under the pointer; and for a moment after the
// rows in view did change, a click whose point showed another file before is not acted on. A row
// staged or unstaged with its button is the exception: it stays in view at its new place.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QHash>
#include <QFont>
#include <QPixmap>
#include <QString>

#include "framework/executor.h"
#include "workspace/git_page/file_list.h"
#include "workspace/git_page/row_path.h"

namespace nubex::workspace::git_page {

class GitPage;

class GitFileListWidget final : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The font the rows, the names of files, are drawn in.
    static QFont row_font();
    // How long after the rows in view changed a click is checked against what they showed.
    static constexpr std::chrono::milliseconds MOVED_ROWS_GRACE{500};

    explicit GitFileListWidget(GitPage& page, QWidget* parent = nullptr);

    // Takes a fresh copy of the page's list.
    void sync();
    // What the list says while it shows no rows: "Loading changes..." until the page has read
    // the repository, then "No changes" (that a commit concludes the merge, during one); empty
    // while there are rows or the repository cannot be read.
    QString placeholder_text() const;
    // The list as shown: the rows that paint and mouse events refer to.
    const GitFileListDelegate& shown() const { return shown_; }

    // Geometry of a row and its buttons in viewport coordinates (empty when not listed).
    QRect row_rect(RowPosition position) const;
    QRect stage_button_rect(RowPosition position) const;
    QRect discard_button_rect(RowPosition position) const;
    int row_height() const { return row_height_; }
    // The row's path as drawn while the pointer is elsewhere.
    std::vector<RowPathLabel> row_path_labels(RowPosition position) const;
    // What is at a viewport point: a file row, or nothing.
    std::optional<RowPosition> row_at(QPoint point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Line {
        int section = 0;
        int row = -1; // -1: the section's header
    };
    // A line as the user tells it apart: a file on one side of the list, or a section header.
    struct LineKey {
        std::string path;
        bool staged = false;
        bool header = false;
        bool operator==(const LineKey&) const = default;
    };
    // What a click at a point acts on: the file, and which buttons its row offers.
    struct Target {
        std::string path;
        bool unstages = false;
        bool can_discard = false;
        bool operator==(const Target&) const = default;
    };
    // The rows as they were drawn before they moved, kept for a moment (`until`). `offset`
    // follows the user's own scrolling since, so it says what would be drawn now.
    struct Frame {
        GitFileListDelegate shown;
        std::vector<Line> lines;
        int offset = 0;
        fw::Executor::Clock::time_point until;
    };

    static LineKey key_of(const GitFileListDelegate& list, const Line& line);
    static std::optional<Target> target_at(const GitFileListDelegate& list,
                                           const std::vector<Line>& lines, int offset,
                                           int row_height, QPoint point);
    std::vector<LineKey> visible_keys() const;
    std::optional<int> line_of_key(const LineKey& key) const;
    // Whether a click at `point` would act on another file than the rows showed a moment ago.
    bool drawn_otherwise_a_moment_ago(QPoint point);
    int line_of(RowPosition position) const;
    void update_scroll_range();
    void choose(RowPosition position);
    void move_selection(int delta);
    // The line comes into view, with its section's title when it is the section's first row
    // and both fit.
    void ensure_visible(int line);
    // The first line shown with `line`: its section's title when it heads the section.
    int shown_with(int line) const;
    // The row on `line` (and its section's title when it heads the section) comes into view:
    // the scroll stays as it is or goes back to `earlier` when either shows it, else moves as
    // little as it must.
    void keep_in_view(int line, int earlier);
    void paint_row(QPainter& painter, const QRect& rect, RowPosition position);
    const QPixmap& icon(const QString& path, const QColor& color, int size);

    GitPage& page_;
    GitFileListDelegate shown_;
    bool loading_ = false; // the page has not read the repository yet
    std::vector<Line> lines_;
    std::optional<int> hovered_line_;
    std::optional<QPoint> pointer_; // in the viewport, while the pointer is over it
    std::vector<Frame> moved_from_;
    bool placing_ = false; // the list itself is scrolling, not the user
    // The row whose stage button was clicked, until the list shows it moved to the other side.
    std::optional<LineKey> acted_on_;
    int row_height_ = 28;
    QHash<QString, QPixmap> icons_;
};

} // namespace nubex::workspace::git_page
