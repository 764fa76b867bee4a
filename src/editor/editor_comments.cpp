// Inline review threads: the comments and the thread tables derived from them, the three
// composers (new comment over a range of lines, reply, edit) with their in-flight marks and
// errors, and the callbacks through which the editor hands requests to its host page.

#include "editor/editor.h"

#include "editor/core/boundaries.h"
#include "markdown/core/code_host.h"
#include "markdown/core/height_estimate.h"
#include "markdown/core/parse_cache.h"

#include <bit>
#include <cmath>

namespace nubex::editor {

namespace {

constexpr int MAX_REPLY_LINKS = 64;

} // namespace

// --- Reads -----------------------------------------------------------------------------------

std::uint64_t Editor::thread_root_of(std::uint64_t id) const {
    const auto it = thread_root_of_.find(id);
    return it == thread_root_of_.end() ? id : it->second;
}

const std::vector<std::uint64_t>* Editor::thread_comments(std::uint64_t root) const {
    const auto it = thread_comments_.find(root);
    return it == thread_comments_.end() ? nullptr : &it->second;
}

const InlineReviewComment* Editor::comment_by_id(std::uint64_t id) const {
    const auto it = comment_index_.find(id);
    return it == comment_index_.end() ? nullptr : &review_comments_[it->second];
}

const markdown::CodeReferenceTable* Editor::thread_details(std::uint64_t id) const {
    const auto it = thread_details_.find(id);
    return it == thread_details_.end() || it->second.empty() ? nullptr : &it->second;
}

bool Editor::request_in_flight() const {
    return new_comment_in_flight_ || reply_in_flight_ || updating_comment_ || deleting_comment_;
}

bool Editor::comment_busy() const {
    return request_in_flight();
}

float Editor::composer_height() const {
    if (view_.measured_composer_height > 0) return view_.measured_composer_height;
    return std::max(view_.comment_line_height, 24.0f) + 180.0f + 8.0f;
}

Editor::BodyHeights& Editor::body_heights(const InlineReviewComment& c) {
    auto& entry = comment_body_cache_[c.id];
    const std::size_t hash = std::hash<std::string_view>{}(c.body.str());
    if (entry.text_hash != hash) {
        entry.text_hash = hash;
        entry.heights.clear();
        entry.measured.reset();
    }
    return entry;
}

EditorPane Editor::comment_pane(const InlineReviewComment& c) const {
    if (diff_layout_ != Layout::Split) return EditorPane::Inline;
    return is_right_side(c.side) ? EditorPane::Right : EditorPane::Left;
}

float Editor::comment_body_height(const InlineReviewComment& c) {
    if (editing_comment_ == c.id) return composer_height();
    auto& entry = body_heights(c);
    const float width = comment_widths_[static_cast<std::size_t>(comment_pane(c))];
    if (entry.measured && width > 0 && entry.measured->first == width)
        return entry.measured->second;
    const float l = view_.comment_line_height;
    const auto columns = static_cast<std::size_t>(view_.wrap_columns);
    if (const auto* details = thread_details(c.id)) {
        float h = 0;
        for (const auto& segment : markdown::split_at_code_references(c.body.str(), details)) {
            if (segment.snippet)
                h += markdown::estimate_code_preview_height(segment.snippet->lines.size(), l);
            else if (!trim_white_space(segment.text).empty())
                h += markdown::estimate_markdown_text_height(segment.text, l, columns);
        }
        return h;
    }
    const auto key =
        std::pair{static_cast<std::uint64_t>(columns), std::bit_cast<std::uint32_t>(l)};
    if (const auto it = entry.heights.find(key); it != entry.heights.end()) return it->second;
    const float h = markdown::estimate_parsed_markdown_height(
        markdown::parse_markdown_shared(c.body.str()), columns, l);
    entry.heights.emplace(key, h);
    return h;
}

void Editor::report_comment_body_heights(
    EditorPane pane, float width, const std::vector<std::pair<std::uint64_t, float>>& heights) {
    if (!(width > 0)) return;
    bool changed = false;
    auto& known_width = comment_widths_[static_cast<std::size_t>(pane)];
    if (known_width != width) {
        known_width = width;
        changed = true;
    }
    for (const auto& [id, height] : heights) {
        const auto* c = comment_by_id(id);
        if (!c || editing_comment_ == id) continue;
        auto& entry = body_heights(*c);
        const std::pair<float, float> measured{width, height};
        if (entry.measured == measured) continue;
        entry.measured = measured;
        changed = true;
    }
    if (changed && diffs_ && !review_comments_.empty()) rebuild_projection();
}

bool Editor::has_unsent_comment() const {
    auto typed = [](const std::string& text) { return !trim_white_space(text).empty(); };
    if (new_comment_target_ && !selecting_lines_ && typed(new_comment_draft_)) return true;
    if (replying_to_ && typed(reply_draft_)) return true;
    return editing_comment_ && body_before_edit_ &&
           trim_white_space(edit_draft_) != trim_white_space(*body_before_edit_);
}

void Editor::set_comment_markdown_options(CommentMarkdownOptions options) {
    comment_markdown_options_ = std::move(options);
    repaint();
}

std::vector<InlineReviewComment>
Editor::comments_for_projection(projection::CommentHeights& heights) {
    std::vector<InlineReviewComment> out = review_comments_;
    for (const auto& c : review_comments_)
        heights[c.id] = comment_body_height(c);
    if (new_comment_target_ && !selecting_lines_) {
        InlineReviewComment entry;
        entry.id = NEW_COMMENT_ENTRY_ID;
        entry.author_login = "You";
        entry.line = new_comment_target_->line;
        entry.side = new_comment_target_->side;
        out.push_back(entry);
        // The rows hold the box alone: its composer and margins, no thread header.
        const float row =
            view_.line_height > 0 ? std::max(view_.line_height, 1.0f) : DEFAULT_LINE_HEIGHT;
        heights[entry.id] = std::max(composer_height() + 2.0f * NEW_COMMENT_BOX_MARGIN -
                                         projection::thread_frame_height(row),
                                     1.0f);
    }
    if (replying_to_) {
        if (const auto* target = comment_by_id(*replying_to_)) {
            InlineReviewComment entry;
            entry.id = REPLY_ENTRY_ID;
            entry.author_login = "You";
            entry.in_reply_to_id = *replying_to_;
            entry.line = target->line;
            entry.side = target->side;
            out.push_back(entry);
            heights[entry.id] = composer_height();
        }
    }
    return out;
}

void Editor::rebuild_or_repaint() {
    if (diffs_)
        rebuild_projection();
    else
        repaint();
}

// --- Host operations -------------------------------------------------------------------------

void Editor::set_review_threads(std::vector<InlineReviewComment> comments) {
    std::set<std::uint64_t> collapsed_roots;
    for (const auto& [root, ids] : thread_comments_)
        for (const auto id : ids)
            if (collapsed_comment_ids_.contains(id)) collapsed_roots.insert(root);
    review_comments_ = std::move(comments);
    comment_index_.clear();
    for (std::size_t i = 0; i < review_comments_.size(); ++i)
        comment_index_.try_emplace(review_comments_[i].id, i);
    thread_root_of_.clear();
    thread_comments_.clear();
    thread_order_.clear();
    for (const auto& c : review_comments_) {
        std::uint64_t current = c.id;
        std::optional<std::uint64_t> parent = c.in_reply_to_id;
        for (int steps = 0; parent && steps < MAX_REPLY_LINKS; ++steps) {
            if (*parent == current) break;
            const auto it = comment_index_.find(*parent);
            current = *parent;
            // A reply to a comment not in the list is keyed by that id.
            if (it == comment_index_.end()) break;
            parent = review_comments_[it->second].in_reply_to_id;
        }
        thread_root_of_[c.id] = current;
        auto [list, added] = thread_comments_.try_emplace(current);
        list->second.push_back(c.id);
        if (added) thread_order_.push_back(current);
    }
    collapsed_comment_ids_.clear();
    for (const auto root : collapsed_roots) {
        if (const auto* ids = thread_comments(root))
            collapsed_comment_ids_.insert(ids->begin(), ids->end());
    }
    auto known = [&](std::uint64_t id) { return comment_index_.contains(id); };
    std::erase_if(comment_body_cache_, [&](const auto& e) { return !known(e.first); });
    std::erase_if(thread_details_, [&](const auto& e) { return !known(e.first); });
    std::erase_if(editable_comment_ids_, [&](std::uint64_t id) { return !known(id); });
    if (editing_comment_ && !known(*editing_comment_)) close_comment_composer();
    if (updating_comment_ && !known(*updating_comment_)) updating_comment_.reset();
    if (update_error_ && !known(update_error_->first)) update_error_.reset();
    if (deleting_comment_ && !known(*deleting_comment_)) deleting_comment_.reset();
    if (replying_to_ && !known(*replying_to_)) close_reply_composer();
    if (diffs_) rebuild_projection();
}

void Editor::set_thread_details(
    std::unordered_map<std::uint64_t, std::vector<markdown::CodeReferenceSnippet>> details) {
    std::unordered_map<std::uint64_t, markdown::CodeReferenceTable> tables;
    for (auto& [id, snippets] : details) {
        auto& table = tables[id];
        for (auto& snippet : snippets) {
            std::string url = snippet.url;
            table.insert_or_assign(std::move(url), std::move(snippet));
        }
    }
    // A body whose previews changed is drawn differently: its measured height goes.
    auto table_of = [](const auto& map, std::uint64_t id) -> const markdown::CodeReferenceTable* {
        const auto it = map.find(id);
        return it == map.end() || it->second.empty() ? nullptr : &it->second;
    };
    for (auto& [id, entry] : comment_body_cache_) {
        const auto* before = table_of(thread_details_, id);
        const auto* after = table_of(tables, id);
        if ((before == nullptr) != (after == nullptr) || (before && *before != *after))
            entry.measured.reset();
    }
    thread_details_ = std::move(tables);
    rebuild_or_repaint();
}

void Editor::set_pull_request_number(std::optional<std::uint64_t> number) {
    if (number == pull_request_number_) return;
    pull_request_number_ = number;
    repaint();
}

void Editor::set_editable_comment_ids(const std::vector<std::uint64_t>& ids) {
    editable_comment_ids_ = std::set<std::uint64_t>(ids.begin(), ids.end());
    if (editing_comment_ && !editable_comment_ids_.contains(*editing_comment_))
        close_comment_composer();
    if (updating_comment_ && !editable_comment_ids_.contains(*updating_comment_))
        updating_comment_.reset();
    if (update_error_ && !editable_comment_ids_.contains(update_error_->first))
        update_error_.reset();
    if (deleting_comment_ && !editable_comment_ids_.contains(*deleting_comment_))
        deleting_comment_.reset();
    repaint();
}

void Editor::set_on_create_comment(CreateCommentCallback callback) {
    on_create_comment_ = std::move(callback);
    if (on_create_comment_) return repaint();
    close_new_comment_composer();
    close_reply_composer();
    rebuild_or_repaint();
}

void Editor::set_on_update_comment(UpdateCommentCallback callback) {
    on_update_comment_ = std::move(callback);
    repaint();
}

void Editor::set_on_delete_comment(DeleteCommentCallback callback) {
    on_delete_comment_ = std::move(callback);
    if (!on_delete_comment_) deleting_comment_.reset();
    repaint();
}

void Editor::set_on_link_click(LinkClickCallback callback) {
    on_link_click_ = std::move(callback);
    repaint();
}

void Editor::set_asset_resolver(AssetResolver resolver) {
    asset_resolver_ = std::move(resolver);
    repaint();
}

void Editor::close_comment_composer() {
    editing_comment_.reset();
    body_before_edit_.reset();
    update_error_.reset();
}

void Editor::close_new_comment_composer() {
    new_comment_target_.reset();
    selection_anchor_row_.reset();
    hovered_comment_row_.reset();
    selecting_lines_ = false;
    new_comment_in_flight_ = false;
    new_comment_error_.reset();
}

void Editor::close_reply_composer() {
    replying_to_.reset();
    reply_in_flight_ = false;
    reply_error_.reset();
}

void Editor::clear_review_state() {
    review_comments_.clear();
    comment_index_.clear();
    thread_order_.clear();
    thread_root_of_.clear();
    thread_comments_.clear();
    comment_body_cache_.clear();
    thread_details_.clear();
    editable_comment_ids_.clear();
    collapsed_comment_ids_.clear();
    pull_request_number_.reset();
    close_comment_composer();
    close_new_comment_composer();
    close_reply_composer();
    deleting_comment_.reset();
}

void Editor::begin_comment_delete(std::uint64_t id) {
    if (!editable_comment_ids_.contains(id) || !comment_by_id(id)) return;
    deleting_comment_ = id;
    if (editing_comment_ == id) close_comment_composer();
    rebuild_or_repaint();
}

void Editor::end_comment_delete(std::uint64_t id) {
    if (deleting_comment_ != id) return;
    deleting_comment_.reset();
    rebuild_or_repaint();
}

void Editor::finish_comment_submit(std::optional<std::string> error) {
    if (reply_in_flight_) {
        reply_in_flight_ = false;
        if (error)
            reply_error_ = std::move(error);
        else
            close_reply_composer();
    } else if (new_comment_in_flight_) {
        new_comment_in_flight_ = false;
        if (error)
            new_comment_error_ = std::move(error);
        else
            close_new_comment_composer();
    } else {
        return;
    }
    rebuild_or_repaint();
}

void Editor::finish_comment_update(std::uint64_t id, std::optional<std::string> error) {
    if (updating_comment_ != id) return;
    updating_comment_.reset();
    if (error)
        update_error_ = std::pair{id, std::move(*error)};
    else
        close_comment_composer();
    rebuild_or_repaint();
}

// --- User operations -------------------------------------------------------------------------

void Editor::open_reply(std::uint64_t id) {
    if (selecting_lines_ || request_in_flight() || !on_create_comment_) return;
    const auto* list = thread_comments(thread_root_of(id));
    if (!list || list->empty() || list->back() != id || !comment_by_id(id)) return;
    close_comment_composer();
    close_new_comment_composer();
    reply_draft_.clear();
    replying_to_ = id;
    reply_error_.reset();
    Q_EMIT focus_composer_requested();
    rebuild_or_repaint();
}

void Editor::submit_reply() {
    if (selecting_lines_ || request_in_flight() || !replying_to_) return;
    const auto* target = comment_by_id(*replying_to_);
    if (!target) {
        close_reply_composer();
        return rebuild_or_repaint();
    }
    const std::string_view body = trim_white_space(reply_draft_);
    if (body.empty() || !on_create_comment_) return;
    const NewReviewComment request{std::nullopt, *replying_to_, SharedText(std::string(body)),
                                   target->line, target->side,  std::nullopt};
    reply_error_.reset();
    reply_in_flight_ = true;
    on_create_comment_(request);
    rebuild_or_repaint();
}

void Editor::cancel_reply() {
    if (reply_in_flight_ || !replying_to_) return;
    close_reply_composer();
    rebuild_or_repaint();
}

void Editor::begin_comment_edit(std::uint64_t id, std::string_view body) {
    if (request_in_flight() || !editable_comment_ids_.contains(id)) return;
    close_new_comment_composer();
    close_reply_composer();
    edit_draft_ = std::string(body);
    editing_comment_ = id;
    body_before_edit_ = std::string(body);
    update_error_.reset();
    Q_EMIT focus_composer_requested();
    rebuild_or_repaint();
}

void Editor::save_comment_edit(std::uint64_t id) {
    if (updating_comment_ || deleting_comment_ || editing_comment_ != id) return;
    if (!body_before_edit_) {
        editing_comment_.reset();
        update_error_.reset();
        return rebuild_or_repaint();
    }
    const std::string_view body = trim_white_space(edit_draft_);
    if (body.empty() || body == *body_before_edit_ || !on_update_comment_) {
        close_comment_composer();
        return rebuild_or_repaint();
    }
    update_error_.reset();
    updating_comment_ = id;
    on_update_comment_(id, SharedText(std::string(body)));
    rebuild_or_repaint();
}

void Editor::cancel_comment_edit() {
    if (updating_comment_ || !editing_comment_) return;
    close_comment_composer();
    rebuild_or_repaint();
}

void Editor::request_comment_delete(std::uint64_t id) {
    if (request_in_flight() || !editable_comment_ids_.contains(id) || !comment_by_id(id) ||
        !on_delete_comment_)
        return;
    on_delete_comment_(id);
}

void Editor::toggle_thread_collapsed(std::uint64_t root) {
    std::vector<std::uint64_t> ids{root};
    if (const auto* list = thread_comments(root)) ids = *list;
    const bool all = std::all_of(ids.begin(), ids.end(), [&](std::uint64_t id) {
        return collapsed_comment_ids_.contains(id);
    });
    for (const auto id : ids) {
        if (all)
            collapsed_comment_ids_.erase(id);
        else
            collapsed_comment_ids_.insert(id);
    }
    if (diffs_) rebuild_projection();
}

std::optional<std::pair<std::uint64_t, CommentSide>> Editor::commentable(std::uint64_t row) const {
    const auto r = display_row(row);
    if (!r) return std::nullopt;
    if (const auto line = row_doc_line(*r)) return std::pair{*line, CommentSide::Right};
    if (const auto* removed = std::get_if<RemovedRow>(&*r))
        return std::pair{removed->old_line, CommentSide::Left};
    return std::nullopt;
}

void Editor::begin_line_selection(std::uint64_t row) {
    if (!on_create_comment_ || editing_comment_ || updating_comment_ || replying_to_ ||
        reply_in_flight_ || new_comment_in_flight_ || deleting_comment_)
        return;
    const auto c = commentable(row);
    if (!c) return;
    mouse_selecting_ = false;
    row_selection_.reset();
    selection_anchor_row_ = row;
    selecting_lines_ = true;
    new_comment_target_ =
        NewCommentTarget{std::nullopt, row, row, c->first, c->second, std::nullopt};
    new_comment_error_.reset();
    hovered_comment_row_ = row;
    repaint();
}

void Editor::track_comment_pointer(std::optional<std::uint64_t> row) {
    if (!selecting_lines_) {
        if (new_comment_target_) return;
        if (row && commentable(*row)) {
            if (hovered_comment_row_ != row) {
                hovered_comment_row_ = row;
                repaint();
            }
        } else if (hovered_comment_row_) {
            hovered_comment_row_.reset();
            repaint();
        }
        return;
    }
    if (!selection_anchor_row_ || !row) return;
    const auto a = commentable(*selection_anchor_row_);
    const auto c = commentable(*row);
    if (!a || !c) return;
    const bool anchor_first = *selection_anchor_row_ <= *row;
    const auto& earlier = anchor_first ? *a : *c;
    const auto& later = anchor_first ? *c : *a;
    NewCommentTarget t;
    t.first_row = std::min(*selection_anchor_row_, *row);
    t.last_row = std::max(*selection_anchor_row_, *row);
    if (earlier.first == later.first || earlier.second != later.second) {
        t.line = later.first;
        t.side = later.second;
    } else {
        t.start_line = earlier.first;
        t.line = later.first;
        t.side = later.second;
        t.start_side = later.second;
    }
    if (new_comment_target_ == t) return;
    new_comment_target_ = t;
    repaint();
}

void Editor::end_line_selection() {
    mouse_selecting_ = false;
    if (new_comment_in_flight_ || !selecting_lines_) return;
    selecting_lines_ = false;
    selection_anchor_row_.reset();
    if (!new_comment_target_) {
        close_new_comment_composer();
        return rebuild_or_repaint();
    }
    new_comment_draft_.clear();
    Q_EMIT focus_composer_requested();
    rebuild_or_repaint();
    // A box opened near the bottom edge would open out of sight.
    scroll_composer_into_view();
}

void Editor::submit_new_comment() {
    if (selecting_lines_ || request_in_flight() || !new_comment_target_) return;
    const std::string_view body = trim_white_space(new_comment_draft_);
    if (body.empty() || !on_create_comment_) return;
    const auto& t = *new_comment_target_;
    const NewReviewComment request{t.start_line, std::nullopt, SharedText(std::string(body)),
                                   t.line,       t.side,       t.start_side};
    new_comment_error_.reset();
    new_comment_in_flight_ = true;
    on_create_comment_(request);
    rebuild_or_repaint();
}

void Editor::cancel_new_comment() {
    if (new_comment_in_flight_ || !new_comment_target_) return;
    close_new_comment_composer();
    rebuild_or_repaint();
}

bool Editor::handle_comment_link(const std::string& address, bool control_held) {
    if (control_held) return false;
    const auto link = parse_review_comment_link(address, markdown::CODE_HOST);
    if (link && pull_request_number_ == link->first && comment_by_id(link->second))
        return scroll_to_review_thread(link->second);
    const auto callback = on_link_click_;
    return callback ? callback(address) : false;
}

} // namespace nubex::editor
