#pragma once

// The changed-file list: section headers and file rows painted on demand, so tens of thousands
// of rows scroll smoothly. A row shows its status letter, stage indicator, file-type icon and
// path; while the pointer is over it, its stage and discard buttons.

#include <optional>
#include <vector>

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>

#include "workspace/git_page/file_list.h"

namespace nubex::workspace::git_page {

class GitPage;

class GitFileListWidget final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit GitFileListWidget(GitPage& page, QWidget* parent = nullptr);

    // Reads the page's list again.
    void sync();

    // Geometry of a row and its buttons in viewport coordinates (empty when not listed).
    QRect row_rect(RowPosition position) const;
    QRect stage_button_rect(RowPosition position) const;
    QRect discard_button_rect(RowPosition position) const;
    int row_height() const { return row_height_; }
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
    std::vector<Line> lines_;
    std::optional<int> hovered_line_;
    int row_height_ = 28;
    QHash<QString, QPixmap> icons_;
};

} // namespace nubex::workspace::git_page
