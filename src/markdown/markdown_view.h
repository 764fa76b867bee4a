#pragma once

// The Markdown viewer: one body of GitHub-flavoured Markdown (a README, a pull-request
// description, a comment, a file's preview) drawn by the program itself. Pages put it in
// their own scroll areas: it answers its height for a width, lays out only the blocks that
// come into view (the rest count with an estimated height until then), and paints only what
// is exposed, so a conversation of hundreds of comments stays smooth. Text can be selected
// with the mouse across blocks; releasing the button copies it.

#include "markdown/core/model.h"
#include "markdown/view_options.h"
#include "markdown/viewer_state.h"

#include <QPixmap>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nubex::markdown {

struct BlockLayout;
struct LayoutEnv;
struct TextPiece;

// A laid-out element as tests and pages see it, in the view's coordinates.
struct MarkdownItem {
    enum class Kind { Text, Picture, CodeBlock, CopyButton, DetailsToggle, LinkArea, Landmark };
    Kind kind = Kind::Text;
    std::string id;
    QRect rect;
    std::string text;               // texts: the text; pictures: the address; link areas: target
    std::vector<std::string> links; // texts: the targets of their links, in order
    bool ready = false;             // pictures: decoded and drawn
};

class MarkdownView final : public QWidget {
    Q_OBJECT
  public:
    explicit MarkdownView(QWidget* parent = nullptr);
    ~MarkdownView() override;

    // Shows `source`, parsed through the shared parse cache.
    void set_markdown(std::string_view source);
    // Shows a body the caller parsed and keeps (`parse_markdown_shared`).
    void set_parsed(ParsedMarkdown parsed);
    void set_options(MarkdownViewOptions options);
    const MarkdownViewOptions& options() const { return options_; }
    // The body's lasting state (open sections, selection); a fresh one unless the owner keeps one.
    void set_state(MarkdownViewerState state);
    const MarkdownViewerState& state() const { return state_; }

    // The selected text as the user sees it: blocks on lines of their own, table cells
    // separated by tabs, no list markers.
    std::string selected_text();
    // Every element, laid out at the current width (lays out the whole body).
    std::vector<MarkdownItem> items();
    // How many top-level blocks are laid out, and how many there are: the rest count with an
    // estimated height until they come into view.
    std::size_t laid_out_blocks() const;
    std::size_t block_count() const;
    // Lays the whole body out at `width` and answers its height: what the view takes at that
    // width, with no estimated block in it. A view then given that width keeps this layout.
    int laid_out_height(int width);
    // A body whose height at the asked width is estimated at `height` or less is laid out whole
    // when its height is asked, so the height it is given is its own from the start; a longer
    // one is laid out as it comes into view and its estimate gives way as it does. 0 (the
    // default): every body is laid out as it comes into view.
    void set_whole_layout_limit(int height) { whole_layout_limit_ = height; }
    // Brings the heading whose anchor is `fragment` (without "#", percent-encoded or not) to the
    // top of the scroll area the view is in; the n-th repeat of a heading's anchor is "anchor-n".
    // False when no heading has it.
    bool scroll_to_anchor(std::string_view fragment);
    // The top of that heading in the view's coordinates, laying out what lies above it.
    std::optional<int> anchor_top(std::string_view fragment);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  Q_SIGNALS:
    // A link to a heading was followed but the view is in no scroll area it knows: its owner
    // scrolls so that `y` (the view's coordinates) shows at the top.
    void anchor_requested(int y);
    // The body's height changed after it was laid out (a picture arrived, a section opened or
    // closed, the width changed); sent on the next turn of the event loop.
    void height_changed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    struct TopBlock;
    struct Hit;

    void rebuild_blocks();
    void connect_sources();
    LayoutEnv layout_env() const;
    void check_width();
    // Lays out the blocks that touch [top, bottom) and moves the ones below.
    void ensure_laid_out(qreal top, qreal bottom);
    // A click on a link (`control_held`: with Ctrl held): a fragment scrolls to its heading,
    // anything else goes to the handler.
    void follow_link(const std::string& target, bool control_held);
    void ensure_block(std::size_t index);
    void lay_out_block(std::size_t index, const LayoutEnv& env);
    void invalidate_block(std::size_t index);
    void invalidate_all();
    void place_blocks();
    qreal estimated_height(std::size_t index, int width) const;
    qreal gap_before(std::size_t index) const;
    void geometry_changed();

    void paint_block(QPainter& painter, std::size_t index, const QRectF& exposed);
    void paint_piece(QPainter& painter, std::size_t block, std::size_t piece_index,
                     const QRectF& exposed);
    void paint_frame_overlay(QPainter& painter, std::size_t block, std::size_t frame);
    QPixmap icon(const QString& path, const QColor& color, int size);
    QPixmap scaled_picture(const std::string& address, const QSize& size);

    std::optional<std::size_t> block_at(qreal y) const;
    QPointF scroll_of(const BlockLayout& layout, int frame) const;
    std::optional<Hit> hit(QPointF point);
    std::optional<TextPosition> nearest_position(QPointF point);
    std::optional<std::pair<TextPosition, TextPosition>> selected_range() const;
    std::optional<std::pair<int, int>> selected_part(std::size_t block, std::size_t piece) const;
    void update_cursor(QPointF point);
    void copy_code(std::size_t block, std::size_t frame);
    void on_picture_finished(const std::string& address);
    void on_highlights();

    MarkdownViewOptions options_;
    MarkdownViewerState state_;
    std::string source_;
    bool has_source_ = false;
    // The parse of the whole of `source_`, kept while the source stays: new options (another
    // set of code previews, another repository) lay the body out again without parsing it.
    ParsedMarkdown source_parsed_;
    std::vector<ParsedMarkdown> documents_; // keep the blocks that `blocks_` points into
    std::shared_ptr<const CodeReferenceTable> references_;
    std::vector<TopBlock> blocks_;
    // The text's part of the elements' keys: a hash of the source, or the identity of the
    // parse a caller keeps.
    std::uint64_t key_seed_ = 0;
    int laid_width_ = -1;
    qreal total_height_ = 0;
    mutable std::pair<int, int> estimate_cache_{-1, 0}; // width, height
    bool in_paint_ = false;
    bool geometry_pending_ = false;
    qreal reported_height_ = -1; // the height `height_changed` last told
    int whole_layout_limit_ = 0;

    std::optional<std::string> pressed_picture_;
    std::optional<std::pair<std::size_t, std::size_t>> hovered_frame_;
    std::optional<std::pair<std::size_t, std::size_t>> copied_frame_;
    std::unordered_map<std::string, QPixmap> icon_cache_;
    std::unordered_map<std::string, QPixmap> picture_cache_;
    std::vector<QMetaObject::Connection> highlight_connections_;
};

} // namespace nubex::markdown
