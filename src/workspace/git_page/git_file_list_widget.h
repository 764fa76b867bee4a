#pragma once

// The changed-file list: section headers and file rows painted on demand, so tens of thousands
// of rows scroll smoothly. A row shows its status letter, stage indicator, file-type icon and
// path; while the pointer is over it, its stage and discard buttons.
//
// The widget paints and hit-tests its own copy of the page's list, taken at `sync()`. The page
// replaces its list when a status load lands and tells its views a turn later; paint and mouse
// events that come in between still see the rows they were laid out for.

#include <optional>
#include <vector>

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QString>

class QFontMetrics;

#include "workspace/git_page/file_list.h"

namespace nubex::workspace::git_page {

class GitPage;

// One path of a row as drawn: the folder prefix as it fits (cut in the middle) and the file
// name, starting `x` pixels into the row's path area.
struct RowPathLabel {
    QString prefix;
    QString name;
    int x = 0;
    int prefix_width = 0;
    int name_width = 0;
    bool muted_name = false;
    bool struck = false;
};

// Room left between a rename's old and new path for the arrow.
inline constexpr int RENAME_ARROW = 20;

// The labels of a row's path in `width` pixels: one, or for a rename the old path (muted, struck
// through) and the new one. The folders give way first, cut in the middle; a folder never goes
// entirely ("…/" stays), and a file name that alone overflows is cut in its middle.
std::vector<RowPathLabel> layout_row_path(const git::StatusEntry& entry, int width,
                                          const QFontMetrics& metrics);

class GitFileListWidget final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit GitFileListWidget(GitPage& page, QWidget* parent = nullptr);

    // Takes a fresh copy of the page's list.
    void sync();
    // What the list says while it shows no rows: "Loading changes..." until the page has read
    // the repository, then "No changes"; empty while there are rows.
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
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Line {
        int section = 0;
        int row = -1; // -1: the section's header
    };

    int line_of(RowPosition position) const;
    void update_scroll_range();
    void choose(RowPosition position);
    void move_selection(int delta);
    void ensure_visible(int line);
    void paint_row(QPainter& painter, const QRect& rect, RowPosition position);
    const QPixmap& icon(const QString& path, const QColor& color, int size);

    GitPage& page_;
    GitFileListDelegate shown_;
    bool loading_ = false; // the page has not read the repository yet
    std::vector<Line> lines_;
    std::optional<int> hovered_line_;
    int row_height_ = 28;
    QHash<QString, QPixmap> icons_;
};

} // namespace nubex::workspace::git_page
