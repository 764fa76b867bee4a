/*
 * Keeps a Markdown body as a flat list of top-level blocks and stacks them vertically, using a
 * real layout's height where there is one and an estimate elsewhere. A new text, new options or a
 * new state ends in invalidate_all, which drops the layouts and forgets the laid width; the next
 * call that needs positions goes through check_width and lays out what it touches. Each change of
 * height passes through geometry_changed, which tells the parent once per turn of the event loop.
 * The blocks are pointers into documents_, so the two must change together.
 */
#include "markdown/markdown_view_parts.h"

#include "core/bidi.h"
#include "core/utf8.h"
#include "kit/theme.h"
#include "markdown/code_block.h"
#include "markdown/core/code_preview.h"
#include "markdown/core/content_hash.h"
#include "markdown/core/height_estimate.h"
#include "markdown/core/parse_cache.h"
#include "markdown/image_store.h"

#include <QFontMetricsF>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace nubex::markdown {
namespace {

// Added to the ordinary gap above a heading, except when the heading is the first block.
constexpr qreal HEADING_MARGIN = 10;
// The two estimate figures only serve blocks without a layout; a real layout replaces their
// result.
constexpr float ESTIMATE_LINE_HEIGHT = 21;
constexpr qreal ESTIMATE_CHARACTER_WIDTH = 7.5;

// Previews highlight whole files; a few are kept, the oldest forgotten first.
CodeBlockHighlightCache& preview_cache() {
    // Allocated once and never deleted, so no destructor runs at exit while a view may still be
    // connected to it.
    static auto* cache = new CodeBlockHighlightCache(16);
    return *cache;
}

// What a body whose code holds bidirectional controls says above it.
const ParsedMarkdown& bidi_notice() {
    // Parsed on first use and shared by all views. It lives until exit, so blocks_ can point into
    // it without an entry in documents_.
    static const ParsedMarkdown notice = parse_markdown_shared(
        "> [!WARNING]\n"
        "> The code in this text contains bidirectional Unicode control characters, shown here "
        "as \\u{\u2026} marks. Other programs may show it in another order than it runs.\n");
    return notice;
}

bool snippet_holds_bidi_controls(const CodeReferenceSnippet& snippet) {
    return std::any_of(snippet.lines.begin(), snippet.lines.end(),
                       [](const std::string& line) { return utf8::count_bidi_controls(line) > 0; });
}

} // namespace

MarkdownView::MarkdownView(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is held, and neither the hover copy
    // button nor the hand cursor would follow the pointer.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Qt's layouts ask heightForWidth only when the size policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Layouts hold the theme's fonts and colours, so all are made again. invalidate_all leaves the
    // icons alone, hence the separate clear.
    connect(&kit::theme(), &kit::Theme::changed, this, [this] {
        icon_cache_.clear();
        invalidate_all();
    });
    connect(&ImageStore::global(), &ImageStore::image_finished, this,
            &MarkdownView::on_picture_finished);
    connect(&ImageStore::global(), &ImageStore::attachment_resolved, this,
            &MarkdownView::on_picture_finished);
    // The preview cache is the same for the view's whole life and is connected once; the code
    // cache depends on the options and is handled in connect_sources.
    connect(&preview_cache(), &CodeBlockHighlightCache::updated, this,
            &MarkdownView::on_highlights);
    connect_sources();
}

MarkdownView::~MarkdownView() = default;

void MarkdownView::set_markdown(std::string_view source) {
    source_ = std::string(source);
    has_source_ = true;
    // Must go before the rebuild, which would otherwise show the previous text's parse.
    source_parsed_.reset();
    rebuild_blocks();
}

void MarkdownView::set_parsed(ParsedMarkdown parsed) {
    source_.clear();
    has_source_ = false;
    documents_.clear();
    // A null parse leaves documents_ empty: the body then has no blocks and a key seed of 0.
    if (parsed) documents_.push_back(std::move(parsed));
    rebuild_blocks();
}

void MarkdownView::set_options(MarkdownViewOptions options) {
    options_ = std::move(options);
    if (options_.repository) {
        // Issue references need both names; blank ones turn them off.
        auto& [owner, name] = *options_.repository;
        // Trimmed in place: " octo " becomes "octo", while a name of blanks only becomes empty and
        // drops the pair.
        owner = std::string(utf8::trim_whitespace(owner));
        name = std::string(utf8::trim_whitespace(name));
        if (owner.empty() || name.empty()) options_.repository.reset();
    }
    // The options may name another highlight cache, so the view has to listen to that one before
    // new layouts wait on it.
    connect_sources();
    rebuild_blocks();
}

void MarkdownView::set_state(MarkdownViewerState state) {
    state_ = std::move(state);
    invalidate_all();
}

void MarkdownView::connect_sources() {
    // The old connection goes first; otherwise each change of options would add another call of
    // on_highlights per update.
    for (const auto& connection : highlight_connections_)
        disconnect(connection);
    highlight_connections_.clear();
    // The same choice as in layout_env: a layout waiting on one cache while the view listens to
    // another would never get its colours.
    CodeBlockHighlightCache* cache = options_.highlight_cache
                                         ? options_.highlight_cache.get()
                                         : CodeBlockHighlightCache::shared().get();
    highlight_connections_.push_back(
        connect(cache, &CodeBlockHighlightCache::updated, this, &MarkdownView::on_highlights));
}

void MarkdownView::rebuild_blocks() {
    blocks_.clear();
    if (has_source_) {
        documents_.clear();
        // Holds a share of the table for as long as the blocks made from its snippets are shown.
        references_ = options_.code_references;
        auto segments = split_at_code_references(source_, references_.get());
        // Only a text without previews is one segment. Text, preview, text gives three, and the
        // parse of one part must not be kept as the parse of the whole.
        const bool whole = segments.size() == 1 && !segments.front().snippet;
        for (MarkdownSegment& segment : segments) {
            if (segment.snippet) {
                TopBlock top;
                top.preview = segment.snippet;
                blocks_.push_back(std::move(top));
                continue;
            }
            // The kept parse comes first, then the caller's parsed_source, then the shared cache.
            ParsedMarkdown parsed = whole ? source_parsed_ : nullptr;
            if (!parsed && options_.parsed_source) parsed = options_.parsed_source(segment.text);
            if (!parsed) parsed = parse_markdown_cached(segment.text);
            if (whole) source_parsed_ = parsed;
            for (const MarkdownBlock& block : *parsed) {
                TopBlock top;
                // Points into the parse. Moving the shared pointer into documents_ below leaves
                // the blocks where they are.
                top.block = &block;
                blocks_.push_back(std::move(top));
            }
            documents_.push_back(std::move(parsed));
        }
    } else {
        for (const ParsedMarkdown& parsed : documents_) {
            for (const MarkdownBlock& block : *parsed) {
                TopBlock top;
                top.block = &block;
                blocks_.push_back(std::move(top));
            }
        }
    }
    const bool bidi =
        std::any_of(documents_.begin(), documents_.end(),
                    [](const ParsedMarkdown& d) { return d && code_holds_bidi_controls(*d); }) ||
        std::any_of(blocks_.begin(), blocks_.end(), [](const TopBlock& top) {
            return top.preview && snippet_holds_bidi_controls(*top.preview);
        });
    if (bidi) {
        // The notice becomes block 0 and moves every other index up by one, so it is inserted
        // before anything stores an index.
        TopBlock top;
        top.block = &bidi_notice()->front();
        blocks_.insert(blocks_.begin(), std::move(top));
    }
    // Set before the selection check below, which compares against it. Layout keys are built from
    // it as well, through base_id.
    key_seed_ = has_source_          ? ContentHasher().text(source_).finish()
                : documents_.empty() ? 0
                                     : reinterpret_cast<std::uintptr_t>(documents_.front().get());
    // Positions into another text's blocks mean nothing in these.
    if (const auto selection = state_.selection(); selection && selection->source != key_seed_)
        state_.set_selection(std::nullopt);
    // Both name a block and frame by index, which may now be something else.
    hovered_frame_.reset();
    copied_frame_.reset();
    invalidate_all();
}

LayoutEnv MarkdownView::layout_env() const {
    const kit::Theme& theme = kit::theme();
    const kit::ThemeColors& c = theme.colors();
    LayoutEnv env;
    // A pointer to the member, so an env is for immediate use and must not outlive a change of
    // options.
    env.options = &options_;
    env.state = state_;
    env.images = &ImageStore::global();
    env.code_cache = options_.highlight_cache ? options_.highlight_cache.get()
                                              : CodeBlockHighlightCache::shared().get();
    env.preview_cache = &preview_cache();
    env.rem = theme.rem();
    // Judged by the background's lightness, not by a theme name: 0.2 counts as dark, 0.5 as light.
    env.dark = c.background.l < 0.5f;
    env.ui_font = theme.ui_font();
    env.mono_font = theme.mono_font();
    env.foreground = c.foreground.to_qcolor();
    env.muted_foreground = c.muted_foreground.to_qcolor();
    env.muted = c.muted.to_qcolor();
    env.border = c.border.to_qcolor();
    env.accent = c.accent.to_qcolor();
    env.background = c.background.to_qcolor();
    // The factor is odd, so different view ids give different products, and two views of the same
    // text get different bases.
    env.base_id = (state_.view_id() * 0x9E3779B1ull) ^ key_seed_;
    return env;
}

qreal MarkdownView::gap_before(std::size_t index) const {
    if (index == 0) return 0;
    qreal gap = kit::theme().rem(0.5);
    // Null for a code preview, which therefore gets the plain gap.
    const MarkdownBlock* block = blocks_[index].block;
    if (block && block->kind() == BlockKind::Heading) gap += HEADING_MARGIN;
    return gap;
}

qreal MarkdownView::estimated_height(std::size_t index, int width) const {
    const TopBlock& top = blocks_[index];
    // One estimate is remembered per block, for the last width asked.
    if (top.estimate_width != width) {
        // 480 pixels give 64 columns; a very narrow view counts as 8, which keeps the estimate
        // from growing without bound.
        const auto columns = static_cast<std::size_t>(
            std::max<qreal>(8, static_cast<qreal>(width) / ESTIMATE_CHARACTER_WIDTH));
        top.estimate =
            top.preview
                ? estimate_code_preview_height(top.preview->lines.size(), ESTIMATE_LINE_HEIGHT)
                : estimate_block_height(*top.block, ESTIMATE_LINE_HEIGHT, columns);
        top.estimate_width = width;
    }
    return top.estimate;
}

void MarkdownView::place_blocks() {
    qreal y = 0;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        y += gap_before(i);
        blocks_[i].y = y;
        // heightForWidth may have left an estimate for another width, so it is renewed before
        // height() reads it. With gaps of 8 and heights of 20 and 30, the blocks start at 0 and 28
        // and the total is 58.
        if (!blocks_[i].layout) estimated_height(i, laid_width_);
        y += blocks_[i].height();
    }
    total_height_ = y;
}

void MarkdownView::check_width() {
    const int w = std::max(1, width());
    // After invalidate_all the laid width is -1, which no width equals, so the blocks are placed
    // again even at an unchanged size.
    if (w == laid_width_) return;
    laid_width_ = w;
    for (TopBlock& top : blocks_)
        top.layout.reset();
    place_blocks();
}

void MarkdownView::invalidate_block(std::size_t index) {
    // Frees the layout: references into it are dead from here on. The block counts with its
    // estimate until it is needed again.
    blocks_[index].layout.reset();
    place_blocks();
    geometry_changed();
}

void MarkdownView::invalidate_all() {
    for (TopBlock& top : blocks_)
        top.layout.reset();
    // Positions and total stay as they were until the next check_width or laid_out_height.
    laid_width_ = -1;
    estimate_cache_ = {-1, 0};
    picture_cache_.clear();
    geometry_changed();
}

void MarkdownView::ensure_block(std::size_t index) {
    // May drop every layout when the width changed. Positions are not renewed here, so a caller
    // that lays out blocks calls place_blocks afterwards.
    check_width();
    TopBlock& top = blocks_[index];
    if (top.layout) return;
    lay_out_block(index, layout_env());
}

void MarkdownView::lay_out_block(std::size_t index, const LayoutEnv& env) {
    TopBlock& top = blocks_[index];
    // Uses the laid width as it stands, so check_width or laid_out_height must have set it.
    const qreal width = laid_width_;
    top.layout = std::make_unique<BlockLayout>(
        top.preview ? layout_code_preview(*top.preview, width, index, env)
                    : layout_top_block(*top.block, width, index, env));
}

void MarkdownView::ensure_laid_out(qreal top, qreal bottom) {
    check_width();
    const qreal before = total_height_;
    qreal y = 0;
    bool changed = false;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        y += gap_before(i);
        if (blocks_[i].y != y) changed = true;
        blocks_[i].y = y;
        // Below the range nothing needs a layout, but the walk may stop only while no position has
        // moved.
        if (y >= bottom && !changed) break;
        // Each block is tested at its corrected position: if one above turns out shorter than
        // estimated, later blocks move up into the range and are laid out in the same walk.
        if (y < bottom && y + blocks_[i].height() > top && !blocks_[i].layout) {
            ensure_block(i);
            changed = true;
        }
        y += blocks_[i].height();
    }
    if (changed) place_blocks();
    if (total_height_ != before) geometry_changed();
}

void MarkdownView::geometry_changed() {
    estimate_cache_ = {-1, 0};
    if (!in_paint_) update();
    // Several pictures arriving in one turn lead to a single notice.
    if (geometry_pending_) return;
    geometry_pending_ = true;
    // Never inside a paint: the parent's layout answers on the next turn of the event loop.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so that a slot which changes the height again can queue
        // another notice.
        geometry_pending_ = false;
        updateGeometry();
        // Right after invalidate_all the total is still the old one; nothing is told until the
        // blocks have been placed again.
        if (laid_width_ > 0 && total_height_ != reported_height_) {
            reported_height_ = total_height_;
            Q_EMIT height_changed();
        }
    });
}

int MarkdownView::laid_out_height(int width) {
    width = std::max(width, 1);
    if (width != laid_width_) {
        // Sets the width itself and avoids ensure_block, whose check_width would go back to the
        // widget's present width.
        laid_width_ = width;
        for (TopBlock& top : blocks_)
            top.layout.reset();
    }
    const LayoutEnv env = layout_env();
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        if (!blocks_[i].layout) lay_out_block(i, env);
    place_blocks();
    // The caller has this height already, so height_changed does not repeat it.
    reported_height_ = total_height_;
    return static_cast<int>(std::ceil(total_height_));
}

int MarkdownView::heightForWidth(int width) const {
    width = std::max(width, 1);
    const bool at_laid_width = width == laid_width_;
    int height = 0;
    if (at_laid_width) {
        // Mixes real heights with estimates, which is closer than a fresh estimate.
        height = static_cast<int>(std::ceil(total_height_));
    } else if (estimate_cache_.first == width) {
        height = estimate_cache_.second;
    } else {
        qreal y = 0;
        for (std::size_t i = 0; i < blocks_.size(); ++i)
            y += gap_before(i) + estimated_height(i, width);
        estimate_cache_ = {width, static_cast<int>(std::ceil(y))};
        height = estimate_cache_.second;
    }
    // With a limit of 2000, an estimate of 1500 goes on to a full layout while 2500 is answered as
    // it is.
    if (whole_layout_limit_ <= 0 || height > whole_layout_limit_) return height;
    if (at_laid_width && laid_out_blocks() == blocks_.size()) return height;
    // Laying out is what the view does anyway once shown at this width; the answer is the
    // layout's, not a guess.
    return const_cast<MarkdownView*>(this)->laid_out_height(width);
}

QSize MarkdownView::sizeHint() const {
    const int w = laid_width_ > 0 ? laid_width_ : 480;
    return {w, heightForWidth(w)};
}

QSize MarkdownView::minimumSizeHint() const {
    return {0, 0};
}

std::size_t MarkdownView::block_count() const {
    return blocks_.size();
}

std::size_t MarkdownView::laid_out_blocks() const {
    return static_cast<std::size_t>(std::count_if(
        blocks_.begin(), blocks_.end(), [](const TopBlock& top) { return top.layout != nullptr; }));
}

void MarkdownView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new height alone changes no line breaks. The test also ends the round in which the parent
    // grants the height just reported.
    if (width() != laid_width_) {
        hovered_frame_.reset();
        check_width();
        geometry_changed();
    }
}

void MarkdownView::on_picture_finished(const std::string& address) {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        // Blocks without a layout wait for nothing; they ask for the picture when they are laid
        // out.
        const BlockLayout* layout = blocks_[i].layout.get();
        if (!layout) continue;
        const auto waits = [&](const std::vector<std::string>& list) {
            return std::find(list.begin(), list.end(), address) != list.end();
        };
        if (waits(layout->waiting_pictures) || waits(layout->waiting_attachments))
            invalidate_block(i);
    }
}

void MarkdownView::on_highlights() {
    const LayoutEnv env = layout_env();
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const BlockLayout* layout = blocks_[i].layout.get();
        if (!layout) continue;
        const bool ready = std::any_of(
            layout->waiting_highlights.begin(), layout->waiting_highlights.end(),
            [&](std::uint64_t key) {
                // The signal names no key, so each awaited one is looked up, in the cache its kind
                // of block was laid out with.
                return (blocks_[i].preview ? env.preview_cache : env.code_cache)->get(key) !=
                       nullptr;
            });
        if (ready) invalidate_block(i);
    }
}

} // namespace nubex::markdown
