// Inline review threads: the comments and the thread tables derived from them, the three
// composers (new comment over a range of lines, reply, edit) with their in-flight marks and
// errors, and the callbacks through which the editor hands requests to its host page.

#include "editor/editor.h"

#include "editor/core/boundaries.h"
#include "markdown/core/code_host.h"
#include "markdown/core/height_estimate.h"
#include "markdown/core/parse_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace nubex::editor {

namespace {

// Upper bound on the parent links followed when looking for a thread's root. Reply data that forms
// a loop, such as 1 answering 2 and 2 answering 1, would otherwise keep set_review_threads walking
// forever.
constexpr int MAX_REPLY_LINKS = 64;

// Text made of white space alone counts as nothing typed, so it is neither kept nor reported as
// unsent.
bool typed(std::string_view text) { return !trim_white_space(text).empty(); }

// The lines a new comment was written on, whatever rows the layout puts them on.
bool same_lines(const NewCommentTarget& a, const NewCommentTarget& b) {
    return a.start_line == b.start_line && a.line == b.line && a.side == b.side &&
           a.start_side == b.start_side;
}

} // namespace

// --- Reads -----------------------------------------------------------------------------------

std::uint64_t Editor::thread_root_of(std::uint64_t id) const {
    const auto it = review_.thread_root_of.find(id);
    // An id missing from the table is its own root, so callers can use the result as a key without
    // a check.
    return it == review_.thread_root_of.end() ? id : it->second;
}

const std::vector<std::uint64_t>* Editor::thread_comments(std::uint64_t root) const {
    const auto it = review_.thread_comments.find(root);
    // The pointer leads into the table that set_review_threads clears and refills, so it must not
    // be held across that call. The ids stand in the order of the comment list, and the last one
    // is the comment a reply goes to.
    return it == review_.thread_comments.end() ? nullptr : &it->second;
}

const InlineReviewComment* Editor::comment_by_id(std::uint64_t id) const {
    const auto it = review_.comment_index.find(id);
    // The index holds positions in review_.comments, so the two must be replaced together. The
    // returned pointer ends with the current list.
    return it == review_.comment_index.end() ? nullptr : &review_.comments[it->second];
}

const markdown::CodeReferenceTable* Editor::thread_details(std::uint64_t id) const {
    const auto it = review_.thread_details.find(id);
    // An empty table is reported as none, so callers need to test just the pointer.
    return it == review_.thread_details.end() || it->second.empty() ? nullptr : &it->second;
}

bool Editor::request_in_flight() const {
    // One mark per kind of request. The submit functions and the opening of a reply or an edit
    // check this first, which lets finish_comment_submit tell from the marks alone which request
    // an answer belongs to.
    return review_.new_comment_in_flight || review_.reply_in_flight || review_.updating_comment ||
           review_.deleting_comment;
}

bool Editor::comment_busy() const {
    return request_in_flight();
}

float Editor::composer_height() const {
    if (view_.measured_composer_height > 0) return view_.measured_composer_height;
    // Until the box has been measured its height is estimated: with a comment line height of 20,
    // the 24 minimum applies and the result is 24 + 180 + 8 = 212.
    return std::max(view_.comment_line_height, 24.0f) + 180.0f + 8.0f;
}

CommentBodyHeights& Editor::body_heights(const InlineReviewComment& c) {
    auto& entry = review_.body_cache[c.id];
    const std::size_t hash = std::hash<std::string_view>{}(c.body.str());
    // The cache is keyed by comment id, so an edited body would otherwise keep the heights of its
    // old text. A different hash drops both the estimates and the measured height.
    if (entry.text_hash != hash) {
        entry.text_hash = hash;
        entry.heights.clear();
        entry.measured.reset();
    }
    return entry;
}

EditorPane Editor::comment_pane(const InlineReviewComment& c) const {
    // Outside the split layout there is a single pane, so the side matters just for choosing
    // between left and right.
    if (diff_layout_ != Layout::Split) return EditorPane::Inline;
    return is_right_side(c.side) ? EditorPane::Right : EditorPane::Left;
}

float Editor::comment_body_height(const InlineReviewComment& c) {
    // The sources are tried from the most exact to the roughest: the open composer, the height
    // measured at the pane's present width, then an estimate. A height measured at 600 is ignored
    // once the pane is 500 wide, until a new report arrives.
    if (review_.editing_comment == c.id) return composer_height();
    auto& entry = body_heights(c);
    const float width = review_.comment_widths[static_cast<std::size_t>(comment_pane(c))];
    if (entry.measured && width > 0 && entry.measured->first == width)
        return entry.measured->second;
    const float l = view_.comment_line_height;
    const auto columns = static_cast<std::size_t>(view_.wrap_columns);
    if (const auto* details = thread_details(c.id)) {
        float h = 0;
        // The body is cut at its code references, and the heights of previews and text pieces are
        // added up. Blank text between two previews adds nothing. The sum is not put in
        // entry.heights, whose key knows the columns and line height but not the snippets.
        for (const auto& segment : markdown::split_at_code_references(c.body.str(), details)) {
            if (segment.snippet)
                h += markdown::estimate_code_preview_height(segment.snippet->lines.size(), l);
            else if (!trim_white_space(segment.text).empty())
                h += markdown::estimate_markdown_text_height(segment.text, l, columns);
        }
        return h;
    }
    // The estimate depends on the wrap columns and the line height. The float goes into the key by
    // its bits, so a lookup matches exactly that line height and needs no tolerance.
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
    // Written as a negation so that a NaN width is turned away along with zero and negative ones.
    if (!(width > 0)) return;
    bool changed = false;
    auto& known_width = review_.comment_widths[static_cast<std::size_t>(pane)];
    // A new pane width counts as a change even if no height follows, because heights measured at
    // the old width stop matching in comment_body_height.
    if (known_width != width) {
        known_width = width;
        changed = true;
    }
    for (const auto& [id, height] : heights) {
        const auto* c = comment_by_id(id);
        // A comment being edited shows the composer in place of its body, so a height reported for
        // it is not that of the body.
        if (!c || review_.editing_comment == id) continue;
        auto& entry = body_heights(*c);
        const std::pair<float, float> measured{width, height};
        // Repeating a known measurement changes nothing. Without this check each report would
        // rebuild the projection, and a rebuild that leads to a new report would go on without
        // end.
        if (entry.measured == measured) continue;
        entry.measured = measured;
        changed = true;
    }
    if (changed && diffs_ && !review_.comments.empty()) rebuild_projection();
}

bool Editor::new_comment_typed() const {
    // A new comment's box being dragged over other lines still holds its text.
    return review_.new_comment_target && typed(review_.new_comment_draft);
}

bool Editor::reply_typed() const { return review_.replying_to && typed(review_.reply_draft); }

bool Editor::edit_changed() const {
    // Both sides are trimmed, so adding a line break at the end does not count as a change. The
    // body the edit began from is needed here, and close_comment_composer drops it.
    return review_.editing_comment && review_.body_before_edit &&
           trim_white_space(review_.edit_draft) != trim_white_space(*review_.body_before_edit);
}

bool Editor::open_composer_holds_text() const {
    return new_comment_typed() || reply_typed() || edit_changed();
}

std::optional<std::uint64_t> Editor::kept_reply_target(std::uint64_t root) const {
    const auto* list = thread_comments(root);
    if (!review_.on_create_comment || !list || list->empty()) return std::nullopt;
    // The last comment is looked up anew, so a reply kept while the thread ended at comment 5
    // reopens on comment 7 if that has arrived since. open_reply accepts no other comment of the
    // thread.
    return list->back();
}

bool Editor::has_unsent_comment() const {
    // Kept replies and edits count just when their composer could be opened again: a reply needs a
    // thread and the create callback, an edit needs an editable comment.
    if (open_composer_holds_text() || !review_.kept_new_comments.empty()) return true;
    return std::ranges::any_of(
               review_.kept_replies,
               [&](const auto& k) { return kept_reply_target(k.first).has_value(); }) ||
           std::ranges::any_of(review_.kept_edits,
                               [&](const auto& k) { return is_editable(k.first); });
}

void Editor::keep_composer_texts() {
    // Moves typed text out of the open composers into the kept lists, then empties all three
    // drafts. Call it before the close functions: they reset the targets that say which lines,
    // thread or comment a text belongs to. Text of a request already in flight is not kept, as it
    // has been handed to the host.
    if (new_comment_typed() && !review_.new_comment_in_flight) {
        // An older text for the same lines is removed first, so the list holds one text per
        // target.
        take_kept_new_comment(*review_.new_comment_target);
        review_.kept_new_comments.emplace_back(*review_.new_comment_target,
                                               std::move(review_.new_comment_draft));
    }
    review_.new_comment_draft.clear();
    if (reply_typed() && !review_.reply_in_flight)
        review_.kept_replies[thread_root_of(*review_.replying_to)] =
            std::move(review_.reply_draft);
    review_.reply_draft.clear();
    if (edit_changed() && !review_.updating_comment)
        review_.kept_edits[*review_.editing_comment] = {std::move(review_.edit_draft),
                                                        *review_.body_before_edit};
    review_.edit_draft.clear();
}

std::string Editor::take_kept_new_comment(const NewCommentTarget& target) {
    auto& kept = review_.kept_new_comments;
    const auto it = std::find_if(kept.begin(), kept.end(),
                                 [&](const auto& k) { return same_lines(k.first, target); });
    // No kept text gives an empty string. cancel_new_comment ignores the result and uses the call
    // just to delete.
    if (it == kept.end()) return {};
    std::string text = std::move(it->second);
    kept.erase(it);
    return text;
}

void Editor::request_composer_focus() {
    // The marks are set before the signal, so a directly connected slot already finds them.
    review_.composer_focus_pending = true;
    review_.composer_reveal_pending = true;
    Q_EMIT focus_composer_requested();
}

bool Editor::reopen_unsent_comment() {
    if (request_in_flight() || review_.selecting_lines) return false;
    // If an open composer already holds text, nothing is swapped and that composer just gets the
    // focus. Otherwise one kept text is reopened, trying new comments first, then replies, then
    // edits.
    if (!open_composer_holds_text()) {
        // The first kept text whose composer opens with it.
        const auto reply = std::ranges::find_if(review_.kept_replies, [&](const auto& k) {
            return kept_reply_target(k.first).has_value();
        });
        const auto edit = std::ranges::find_if(review_.kept_edits,
                                               [&](const auto& k) { return is_editable(k.first); });
        if (!review_.kept_new_comments.empty() && review_.on_create_comment) {
            // Nothing typed is open at this point, so this adds no kept text and just empties the
            // drafts before the other composers close.
            keep_composer_texts();
            close_comment_composer();
            close_reply_composer();
            auto [target, text] = std::move(review_.kept_new_comments.front());
            review_.kept_new_comments.erase(review_.kept_new_comments.begin());
            review_.new_comment_target = target;
            review_.new_comment_draft = std::move(text);
            review_.new_comment_error.reset();
        } else if (reply != review_.kept_replies.end()) {
            open_reply(*kept_reply_target(reply->first));
            // open_reply can refuse without saying so; an unset target is the sign that no
            // composer opened.
            if (!review_.replying_to) return false;
        } else if (edit != review_.kept_edits.end()) {
            // The id and body are copied because begin_comment_edit erases this kept entry, which
            // would leave the iterator and a view of its text dangling.
            const std::uint64_t id = edit->first;
            const std::string body = edit->second.second;
            begin_comment_edit(id, body);
            if (!review_.editing_comment) return false;
        } else {
            return false;
        }
    }
    request_composer_focus();
    rebuild_or_repaint();
    if (review_.new_comment_target) scroll_composer_into_view();
    return true;
}

void Editor::set_comment_markdown_options(CommentMarkdownOptions options) {
    review_.comment_markdown_options = std::move(options);
    repaint();
}

std::vector<InlineReviewComment>
Editor::comments_for_projection(projection::CommentHeights& heights) {
    // Open composers join the copy as entries with reserved ids, so the projection gives them rows
    // like real comments. review_.comments itself stays as the host set it.
    std::vector<InlineReviewComment> out = review_.comments;
    for (const auto& c : review_.comments)
        heights[c.id] = comment_body_height(c);
    // While lines are being dragged over there is no box entry, so the box takes up no rows until
    // end_line_selection rebuilds.
    if (review_.new_comment_target && !review_.selecting_lines) {
        InlineReviewComment entry;
        entry.id = NEW_COMMENT_ENTRY_ID;
        entry.author_login = "You";
        entry.line = review_.new_comment_target->line;
        entry.side = review_.new_comment_target->side;
        out.push_back(entry);
        // The rows hold the box alone: its composer and margins, no thread header.
        const float row =
            view_.line_height > 0 ? std::max(view_.line_height, 1.0f) : DEFAULT_LINE_HEIGHT;
        // The frame height of a thread is taken off beforehand, so that frame and entry together
        // come to the composer plus its two margins. The floor of 1 keeps the height positive when
        // the frame is larger than that.
        heights[entry.id] = std::max(composer_height() + 2.0f * NEW_COMMENT_BOX_MARGIN -
                                         projection::thread_frame_height(row),
                                     1.0f);
    }
    if (review_.replying_to) {
        if (const auto* target = comment_by_id(*review_.replying_to)) {
            InlineReviewComment entry;
            entry.id = REPLY_ENTRY_ID;
            entry.author_login = "You";
            // The link to the answered comment places the box in that thread, and line and side
            // are taken from the same comment.
            entry.in_reply_to_id = *review_.replying_to;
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
    // Collapsing is stored per comment, but has to survive a new list per thread. The roots are
    // gathered from the old tables before those are cleared; one collapsed comment is enough to
    // mark its thread.
    std::set<std::uint64_t> collapsed_roots;
    for (const auto& [root, ids] : review_.thread_comments)
        for (const auto id : ids)
            if (review_.collapsed_comment_ids.contains(id)) collapsed_roots.insert(root);
    review_.comments = std::move(comments);
    review_.comment_index.clear();
    // If an id occurs twice, try_emplace keeps the position of the first.
    for (std::size_t i = 0; i < review_.comments.size(); ++i)
        review_.comment_index.try_emplace(review_.comments[i].id, i);
    review_.thread_root_of.clear();
    review_.thread_comments.clear();
    review_.thread_order.clear();
    for (const auto& c : review_.comments) {
        std::uint64_t current = c.id;
        std::optional<std::uint64_t> parent = c.in_reply_to_id;
        // Climbs from the comment to its root. With 2 answering 1 and 3 answering 2, comment 3
        // goes to 2, then to 1, which has no parent, so its root is 1. A comment that names itself
        // as parent stops at once and is its own root.
        for (int steps = 0; parent && steps < MAX_REPLY_LINKS; ++steps) {
            if (*parent == current) break;
            const auto it = review_.comment_index.find(*parent);
            current = *parent;
            // A reply to a comment not in the list is keyed by that id.
            if (it == review_.comment_index.end()) break;
            parent = review_.comments[it->second].in_reply_to_id;
        }
        review_.thread_root_of[c.id] = current;
        auto [list, added] = review_.thread_comments.try_emplace(current);
        list->second.push_back(c.id);
        // A thread takes its place in the order from the first of its comments in the list.
        if (added) review_.thread_order.push_back(current);
    }
    review_.collapsed_comment_ids.clear();
    for (const auto root : collapsed_roots) {
        // New replies in a collapsed thread are collapsed with it. A root that no longer has a
        // thread is dropped.
        if (const auto* ids = thread_comments(root))
            review_.collapsed_comment_ids.insert(ids->begin(), ids->end());
    }
    // From here on, whatever refers to a comment that has left the list is removed. Dropping an
    // in-flight mark matters most, since a mark left behind would make request_in_flight block the
    // composers.
    auto known = [&](std::uint64_t id) { return review_.comment_index.contains(id); };
    std::erase_if(review_.body_cache, [&](const auto& e) { return !known(e.first); });
    std::erase_if(review_.thread_details, [&](const auto& e) { return !known(e.first); });
    std::erase_if(review_.editable_comment_ids, [&](std::uint64_t id) { return !known(id); });
    if (review_.editing_comment && !known(*review_.editing_comment)) close_comment_composer();
    if (review_.updating_comment && !known(*review_.updating_comment))
        review_.updating_comment.reset();
    if (review_.update_error && !known(review_.update_error->first)) review_.update_error.reset();
    if (review_.deleting_comment && !known(*review_.deleting_comment))
        review_.deleting_comment.reset();
    if (review_.replying_to && !known(*review_.replying_to)) close_reply_composer();
    // The thread a kept reply or the comment a kept edit was for is gone: nothing is left to
    // send it to.
    std::erase_if(review_.kept_replies,
                  [&](const auto& e) { return !review_.thread_comments.contains(e.first); });
    std::erase_if(review_.kept_edits, [&](const auto& e) { return !known(e.first); });
    // Comes last because the projection reads the heights, roots and composer targets settled
    // above.
    if (diffs_) rebuild_projection();
}

void Editor::set_thread_details(
    std::unordered_map<std::uint64_t, std::vector<markdown::CodeReferenceSnippet>> details) {
    std::unordered_map<std::uint64_t, markdown::CodeReferenceTable> tables;
    for (auto& [id, snippets] : details) {
        auto& table = tables[id];
        for (auto& snippet : snippets) {
            // The url is copied before the snippet is moved into the table, since the key would
            // otherwise be read from a moved-from object. A later snippet with the same url
            // replaces the earlier one.
            std::string url = snippet.url;
            table.insert_or_assign(std::move(url), std::move(snippet));
        }
    }
    // A body whose previews changed is drawn differently: its measured height goes.
    auto table_of = [](const auto& map, std::uint64_t id) -> const markdown::CodeReferenceTable* {
        const auto it = map.find(id);
        return it == map.end() || it->second.empty() ? nullptr : &it->second;
    };
    for (auto& [id, entry] : review_.body_cache) {
        // The comparison needs both tables, so it runs before the new ones are moved in. Estimates
        // can stay, because those cached in entry.heights are used just for bodies without
        // previews.
        const auto* before = table_of(review_.thread_details, id);
        const auto* after = table_of(tables, id);
        if ((before == nullptr) != (after == nullptr) || (before && *before != *after))
            entry.measured.reset();
    }
    review_.thread_details = std::move(tables);
    rebuild_or_repaint();
}

void Editor::set_pull_request_number(std::optional<std::uint64_t> number) {
    if (number == review_.pull_request_number) return;
    review_.pull_request_number = number;
    repaint();
}

void Editor::set_editable_comment_ids(const std::vector<std::uint64_t>& ids) {
    review_.editable_comment_ids = std::set<std::uint64_t>(ids.begin(), ids.end());
    if (review_.editing_comment && !review_.editable_comment_ids.contains(*review_.editing_comment))
        close_comment_composer();
    if (review_.updating_comment &&
        !review_.editable_comment_ids.contains(*review_.updating_comment))
        review_.updating_comment.reset();
    if (review_.update_error && !review_.editable_comment_ids.contains(review_.update_error->first))
        review_.update_error.reset();
    if (review_.deleting_comment &&
        !review_.editable_comment_ids.contains(*review_.deleting_comment))
        review_.deleting_comment.reset();
    repaint();
}

void Editor::set_on_create_comment(CreateCommentCallback callback) {
    review_.on_create_comment = std::move(callback);
    if (review_.on_create_comment) return repaint();
    // Without the callback neither a new comment nor a reply can be sent, so both composers close
    // and their drafts and kept texts go. Edits are left alone, as they use the update callback.
    close_new_comment_composer();
    close_reply_composer();
    review_.new_comment_draft.clear();
    review_.reply_draft.clear();
    review_.kept_new_comments.clear();
    review_.kept_replies.clear();
    rebuild_or_repaint();
}

void Editor::set_on_update_comment(UpdateCommentCallback callback) {
    review_.on_update_comment = std::move(callback);
    repaint();
}

void Editor::set_on_delete_comment(DeleteCommentCallback callback) {
    review_.on_delete_comment = std::move(callback);
    // With no callback left, a remaining delete mark would keep request_in_flight true and block
    // the composers.
    if (!review_.on_delete_comment) review_.deleting_comment.reset();
    repaint();
}

void Editor::set_on_link_click(LinkClickCallback callback) {
    review_.on_link_click = std::move(callback);
    repaint();
}

void Editor::set_asset_resolver(AssetResolver resolver) {
    review_.asset_resolver = std::move(resolver);
    repaint();
}

void Editor::close_comment_composer() {
    // The draft is left as it is, so callers decide beforehand whether it is kept or cleared. An
    // update in flight keeps its mark.
    review_.editing_comment.reset();
    review_.body_before_edit.reset();
    review_.update_error.reset();
}

void Editor::close_new_comment_composer() {
    review_.new_comment_target.reset();
    // This also ends a line selection in progress and drops the in-flight mark, but leaves the
    // draft to the caller.
    review_.selection_anchor_row.reset();
    review_.hovered_comment_row.reset();
    review_.selecting_lines = false;
    review_.new_comment_in_flight = false;
    review_.new_comment_error.reset();
}

void Editor::close_reply_composer() {
    review_.replying_to.reset();
    review_.reply_in_flight = false;
    review_.reply_error.reset();
}

void Editor::clear_review_state() {
    review_.comments.clear();
    review_.comment_index.clear();
    review_.thread_order.clear();
    review_.thread_root_of.clear();
    review_.thread_comments.clear();
    review_.body_cache.clear();
    review_.thread_details.clear();
    review_.editable_comment_ids.clear();
    review_.collapsed_comment_ids.clear();
    review_.pull_request_number.reset();
    close_comment_composer();
    close_new_comment_composer();
    close_reply_composer();
    // The close functions above do not touch the drafts, so these are emptied separately.
    review_.new_comment_draft.clear();
    review_.reply_draft.clear();
    review_.edit_draft.clear();
    review_.kept_new_comments.clear();
    review_.kept_replies.clear();
    review_.kept_edits.clear();
    review_.deleting_comment.reset();
}

void Editor::begin_comment_delete(std::uint64_t id) {
    if (!review_.editable_comment_ids.contains(id) || !comment_by_id(id)) return;
    // This mark comes from the host, since request_comment_delete just asks. An open or kept edit
    // of the comment is dropped with it.
    review_.deleting_comment = id;
    if (review_.editing_comment == id) close_comment_composer();
    review_.kept_edits.erase(id);
    rebuild_or_repaint();
}

void Editor::end_comment_delete(std::uint64_t id) {
    // An answer for a comment other than the marked one is ignored. The comment itself stays until
    // the host sets a new list.
    if (review_.deleting_comment != id) return;
    review_.deleting_comment.reset();
    rebuild_or_repaint();
}

void Editor::finish_comment_submit(std::optional<std::string> error) {
    // The answer names no comment, so the in-flight marks decide whether it is for the reply or
    // the new comment; with neither set it is ignored. On an error the composer stays open with
    // its draft, ready to be sent again.
    if (review_.reply_in_flight) {
        review_.reply_in_flight = false;
        if (error) {
            review_.reply_error = std::move(error);
        } else {
            // The thread is found through replying_to, so this has to come before
            // close_reply_composer resets it.
            if (review_.replying_to)
                review_.kept_replies.erase(thread_root_of(*review_.replying_to));
            review_.reply_draft.clear();
            close_reply_composer();
        }
    } else if (review_.new_comment_in_flight) {
        review_.new_comment_in_flight = false;
        if (error) {
            review_.new_comment_error = std::move(error);
        } else {
            review_.new_comment_draft.clear();
            close_new_comment_composer();
        }
    } else {
        return;
    }
    rebuild_or_repaint();
}

void Editor::finish_comment_update(std::uint64_t id, std::optional<std::string> error) {
    // An answer that comes after the mark was dropped or moved to another comment changes nothing.
    if (review_.updating_comment != id) return;
    review_.updating_comment.reset();
    if (error) {
        review_.update_error = std::pair{id, std::move(*error)};
    } else {
        review_.edit_draft.clear();
        close_comment_composer();
    }
    rebuild_or_repaint();
}

// --- User operations -------------------------------------------------------------------------

void Editor::open_reply(std::uint64_t id) {
    if (review_.selecting_lines || request_in_flight() || !review_.on_create_comment) return;
    const auto* list = thread_comments(thread_root_of(id));
    // A reply opens just on the last comment of a thread.
    if (!list || list->empty() || list->back() != id || !comment_by_id(id)) return;
    // Texts are stored before the composers close. If a reply in this same thread was open, its
    // text goes into kept_replies here and comes straight back below.
    keep_composer_texts();
    close_comment_composer();
    close_new_comment_composer();
    close_reply_composer();
    // A reply typed in this thread before comes back, also when replies arrived since.
    if (auto kept = review_.kept_replies.find(thread_root_of(id));
        kept != review_.kept_replies.end()) {
        review_.reply_draft = std::move(kept->second);
        review_.kept_replies.erase(kept);
    }
    review_.replying_to = id;
    review_.reply_error.reset();
    request_composer_focus();
    rebuild_or_repaint();
}

void Editor::submit_reply() {
    if (review_.selecting_lines || request_in_flight() || !review_.replying_to) return;
    const auto* target = comment_by_id(*review_.replying_to);
    if (!target) {
        close_reply_composer();
        return rebuild_or_repaint();
    }
    const std::string_view body = trim_white_space(review_.reply_draft);
    if (body.empty() || !review_.on_create_comment) return;
    // The request holds its own copy of the text and position, so the callback may replace the
    // comment list without harming it.
    const NewReviewComment request{
        std::nullopt, *review_.replying_to, SharedText(std::string(body)),
        target->line, target->side,         std::nullopt};
    review_.reply_error.reset();
    // The mark is set before the callback runs. A host that answers at once through
    // finish_comment_submit would otherwise find no mark, and the one set afterwards would stay.
    review_.reply_in_flight = true;
    review_.on_create_comment(request);
    rebuild_or_repaint();
}

void Editor::cancel_reply() {
    if (review_.reply_in_flight || !review_.replying_to) return;
    // Cancelling throws the text away, a kept copy included, while escape_reply stores it for the
    // next open_reply in the thread.
    review_.kept_replies.erase(thread_root_of(*review_.replying_to));
    review_.reply_draft.clear();
    close_reply_composer();
    rebuild_or_repaint();
}

void Editor::escape_reply() {
    if (review_.reply_in_flight || !review_.replying_to) return;
    keep_composer_texts();
    close_reply_composer();
    rebuild_or_repaint();
}

void Editor::begin_comment_edit(std::uint64_t id, std::string_view body) {
    if (request_in_flight() || !is_editable(id)) return;
    // If this comment was already being edited, its changed draft is stored here and restored
    // below, so starting the edit again loses nothing.
    keep_composer_texts();
    close_new_comment_composer();
    close_reply_composer();
    close_comment_composer();
    review_.edit_draft = std::string(body);
    review_.body_before_edit = std::string(body);
    // An edit of this comment closed before comes back, with the body it began from.
    if (auto kept = review_.kept_edits.find(id); kept != review_.kept_edits.end()) {
        review_.edit_draft = std::move(kept->second.first);
        // The older starting body replaces the one passed in, so the draft is compared with the
        // text it was really based on.
        review_.body_before_edit = std::move(kept->second.second);
        review_.kept_edits.erase(kept);
    }
    review_.editing_comment = id;
    review_.update_error.reset();
    request_composer_focus();
    rebuild_or_repaint();
}

void Editor::save_comment_edit(std::uint64_t id) {
    if (review_.updating_comment || review_.deleting_comment || review_.editing_comment != id)
        return;
    // Without a starting body there is nothing to compare the draft with, so the edit closes and
    // no request is sent.
    if (!review_.body_before_edit) {
        review_.editing_comment.reset();
        review_.update_error.reset();
        return rebuild_or_repaint();
    }
    const std::string_view body = trim_white_space(review_.edit_draft);
    // A blank draft, or one that equals the starting body once trimmed, closes the composer with
    // no request. If just the callback is missing, the text is kept first so that it can be
    // reopened.
    if (body.empty() || body == *review_.body_before_edit || !review_.on_update_comment) {
        if (!review_.on_update_comment) keep_composer_texts();
        close_comment_composer();
        return rebuild_or_repaint();
    }
    review_.update_error.reset();
    // Set before the callback, so that an answer given during the call is matched by
    // finish_comment_update.
    review_.updating_comment = id;
    review_.on_update_comment(id, SharedText(std::string(body)));
    rebuild_or_repaint();
}

void Editor::cancel_comment_edit() {
    if (review_.updating_comment || !review_.editing_comment) return;
    // The entry is found through editing_comment, so it is erased before the composer closes.
    review_.kept_edits.erase(*review_.editing_comment);
    review_.edit_draft.clear();
    close_comment_composer();
    rebuild_or_repaint();
}

void Editor::escape_comment_edit() {
    if (review_.updating_comment || !review_.editing_comment) return;
    keep_composer_texts();
    close_comment_composer();
    rebuild_or_repaint();
}

void Editor::request_comment_delete(std::uint64_t id) {
    if (request_in_flight() || !review_.editable_comment_ids.contains(id) || !comment_by_id(id) ||
        !review_.on_delete_comment)
        return;
    // No mark is set here: the host decides what follows and reports a started delete through
    // begin_comment_delete.
    review_.on_delete_comment(id);
}

void Editor::toggle_thread_collapsed(std::uint64_t root) {
    // An id without a thread is toggled by itself.
    std::vector<std::uint64_t> ids{root};
    if (const auto* list = thread_comments(root)) ids = *list;
    // A partly collapsed thread counts as open: with 1 and 2 of three comments collapsed, the call
    // collapses all three, and the next call expands them.
    const bool all = std::all_of(ids.begin(), ids.end(), [&](std::uint64_t id) {
        return review_.collapsed_comment_ids.contains(id);
    });
    for (const auto id : ids) {
        if (all)
            review_.collapsed_comment_ids.erase(id);
        else
            review_.collapsed_comment_ids.insert(id);
    }
    if (diffs_) rebuild_projection();
}

std::optional<std::pair<std::uint64_t, CommentSide>> Editor::commentable(std::uint64_t row) const {
    const auto r = display_row(row);
    if (!r) return std::nullopt;
    // A row with a line in the document is commented on the right side. A removed row has just its
    // old line number, which belongs to the left. Other rows take no comment.
    if (const auto line = row_doc_line(*r)) return std::pair{*line, CommentSide::Right};
    if (const auto* removed = std::get_if<RemovedRow>(&*r))
        return std::pair{removed->old_line, CommentSide::Left};
    return std::nullopt;
}

void Editor::begin_line_selection(std::uint64_t row) {
    // An open reply or edit blocks a selection, but an open new comment box does not; its text is
    // stored below.
    if (!review_.on_create_comment || review_.editing_comment || review_.updating_comment ||
        review_.replying_to || review_.reply_in_flight || review_.new_comment_in_flight ||
        review_.deleting_comment)
        return;
    const auto c = commentable(row);
    if (!c) return;
    // A box open on other lines closes: its text waits for those lines.
    keep_composer_texts();
    mouse_selecting_ = false;
    row_selection_.reset();
    review_.selection_anchor_row = row;
    review_.selecting_lines = true;
    // The selection starts as a single line: both rows are the anchor, and no start line or start
    // side is set.
    review_.new_comment_target =
        NewCommentTarget{std::nullopt, row, row, c->first, c->second, std::nullopt};
    review_.new_comment_error.reset();
    review_.hovered_comment_row = row;
    repaint();
}

void Editor::track_comment_pointer(std::optional<std::uint64_t> row) {
    if (!review_.selecting_lines) {
        // While a box is open the hover mark stays where it is.
        if (review_.new_comment_target) return;
        if (row && commentable(*row)) {
            if (review_.hovered_comment_row != row) {
                review_.hovered_comment_row = row;
                repaint();
            }
        } else if (review_.hovered_comment_row) {
            review_.hovered_comment_row.reset();
            repaint();
        }
        return;
    }
    if (!review_.selection_anchor_row || !row) return;
    const auto a = commentable(*review_.selection_anchor_row);
    const auto c = commentable(*row);
    // Over a row that takes no comment, the last valid range stays selected.
    if (!a || !c) return;
    // Dragging upwards works like dragging downwards, because the ends are sorted by row.
    const bool anchor_first = *review_.selection_anchor_row <= *row;
    const auto& earlier = anchor_first ? *a : *c;
    const auto& later = anchor_first ? *c : *a;
    NewCommentTarget t;
    t.first_row = std::min(*review_.selection_anchor_row, *row);
    t.last_row = std::max(*review_.selection_anchor_row, *row);
    if (earlier.first == later.first || earlier.second != later.second) {
        t.line = later.first;
        t.side = later.second;
    } else {
        t.start_line = earlier.first;
        t.line = later.first;
        t.side = later.second;
        t.start_side = later.second;
    }
    if (review_.new_comment_target == t) return;
    review_.new_comment_target = t;
    repaint();
}

void Editor::end_line_selection() {
    mouse_selecting_ = false;
    if (review_.new_comment_in_flight || !review_.selecting_lines) return;
    review_.selecting_lines = false;
    review_.selection_anchor_row.reset();
    if (!review_.new_comment_target) {
        close_new_comment_composer();
        return rebuild_or_repaint();
    }
    // begin_line_selection has emptied the draft, so the box starts with the text kept for exactly
    // these lines, or empty.
    review_.new_comment_draft = take_kept_new_comment(*review_.new_comment_target);
    request_composer_focus();
    rebuild_or_repaint();
    // A box opened near the bottom edge would open out of sight.
    scroll_composer_into_view();
}

void Editor::submit_new_comment() {
    if (review_.selecting_lines || request_in_flight() || !review_.new_comment_target) return;
    const std::string_view body = trim_white_space(review_.new_comment_draft);
    if (body.empty() || !review_.on_create_comment) return;
    const auto& t = *review_.new_comment_target;
    const NewReviewComment request{t.start_line, std::nullopt, SharedText(std::string(body)),
                                   t.line,       t.side,       t.start_side};
    review_.new_comment_error.reset();
    // As in submit_reply, the mark must be set before the callback, which may answer during the
    // call.
    review_.new_comment_in_flight = true;
    review_.on_create_comment(request);
    rebuild_or_repaint();
}

void Editor::cancel_new_comment() {
    if (review_.new_comment_in_flight || !review_.new_comment_target) return;
    // Removes a text kept for the same lines too, so a cancelled comment does not return when they
    // are selected again.
    take_kept_new_comment(*review_.new_comment_target);
    review_.new_comment_draft.clear();
    close_new_comment_composer();
    rebuild_or_repaint();
}

void Editor::escape_new_comment() {
    if (review_.new_comment_in_flight || !review_.new_comment_target) return;
    // Unlike cancelling, this stores the typed text, and end_line_selection brings it back for the
    // same lines.
    keep_composer_texts();
    close_new_comment_composer();
    rebuild_or_repaint();
}

bool Editor::handle_comment_link(const std::string& address, bool control_held) {
    // False means the link was not handled here.
    if (control_held) return false;
    const auto link = parse_review_comment_link(address, markdown::CODE_HOST);
    // The view scrolls just for a link to this pull request whose comment is in the list; other
    // addresses go to the host's callback.
    if (link && review_.pull_request_number == link->first && comment_by_id(link->second))
        return scroll_to_review_thread(link->second);
    // A copy is called, so a callback that sets a new one through set_on_link_click does not
    // destroy itself while running.
    const auto callback = review_.on_link_click;
    return callback ? callback(address) : false;
}

} // namespace nubex::editor
