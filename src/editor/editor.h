#pragma once

#include <array>

#include "editor/core/actions.h"
#include "editor/core/conflicts.h"
#include "editor/core/document.h"
#include "editor/core/emphasis.h"
#include "editor/core/file_io.h"
#include "editor/core/find.h"
#include "editor/core/review_links.h"
#include "editor/core/view_metrics.h"
#include "editor/editor_review_state.h"
#include "editor/editor_state.h"
#include "editor/editor_types.h"
#include "editor/editor_view_state.h"
#include "framework/model.h"
#include "framework/task.h"
#include "git/repository.h"
#include "markdown/core/code_preview.h"
#include "markdown/view_options.h"

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nubex::editor {

class CursorBlink;

// The editor behind every file and diff view: a working-tree file with its staged and unstaged
// changes (the Git page), a pull request's file diff with review threads (the pull-request page)
// or a read-only file (the repository page). A headless model: pages and tests drive it through
// its operations; `EditorWidget` draws it and forwards input. Everything runs on the UI thread;
// file and repository work runs on the pool and comes back through tasks that die with the
// editor. Positions are character offsets into the document; rows are display rows. The
// records of its state that change together (find, conflicts, hunk actions, review threads, the
// view's metrics and caches) are declared in editor_state.h, editor_review_state.h and
// editor_view_state.h; the class's members are implemented across the editor_*.cpp files.
class Editor final : public fw::Model {
    Q_OBJECT
  public:
    // A file editor when `root` and `file_path` resolve to a file inside a repository (its diff
    // is loaded and the file is watched), otherwise a plain editor; an empty `root` makes a
    // plain editor without looking at the disk. Pages read the snapshot on
    // the pool first (`load_file_snapshot`).
    Editor(std::string root, std::string file_path, FileSnapshot snapshot,
           QObject* parent = nullptr);
    ~Editor() override;

    // Reads the snapshot on the calling thread; for the Git configuration file and small files.
    static std::unique_ptr<Editor> open_file(const std::string& root, const std::string& file_path,
                                             QObject* parent = nullptr);

    // --- Text, file and identity -------------------------------------------------------------
    Document& document() { return *document_; }
    const Document& document() const { return *document_; }
    const Rope& text() const { return document_->rope(); }
    // Counts every change of the text; the painter compares it to drop shaped lines.
    std::uint64_t text_revision() const { return text_revision_; }
    CursorBlink& cursor_blink() { return *cursor_blink_; }
    const std::string& file_path() const { return file_path_; }
    bool read_only() const { return read_only_; }
    // The text differs from what was last loaded or saved: edits, Undo and Redo move the edit
    // revision, and undoing back to the saved revision makes the buffer unmodified again.
    bool text_modified() const { return edit_revision_ != saved_revision_; }
    const std::optional<RepoPaths>& git_paths() const { return git_paths_; }
    bool changed_on_disk() const { return changed_on_disk_; }
    // The file the editor had loaded or saved is gone from the disk (a shell's rm, git rm, a
    // checkout): a save asks before it writes it again.
    bool deleted_on_disk() const { return deleted_on_disk_; }
    const std::optional<EditorNotice>& notice() const { return notice_; }
    void dismiss_notice();

    // An editable text, as when the file changed on disk: history, selection, layouts and the
    // hunk queue are reset; diffs and the find query stay (matches are dropped).
    void load_text(std::string_view text);
    // A text not tied to the local file: read-only, no Git location, with the given diffs.
    void set_text_and_diff(std::string_view text, std::optional<DiffSet> diffs);
    void reset_cursor();
    void reset_view_state();
    // Page-facing composites.
    void sync_text_and_diff(std::string_view text, std::optional<DiffSet> diffs);
    void set_read_only_text(std::string_view text);
    void clear();
    // Loads the file's text from disk, dropping unsaved edits (the "Reload" of the changed-on-disk
    // notice). The caret, the selection and the view stay on their lines.
    void reload_from_disk();

    // Writes the text (and the edited index text) to disk, one write at a time; a save asked for
    // while one runs follows it with the newest text. Ignored while read-only. A file whose bytes
    // another program changed since they were loaded or saved here is not written over: the
    // editor asks (`overwrite_asked`) and waits for `answer_overwrite`.
    void save();
    // A save for an owner whose user agreed already to replace what is on disk now.
    void save_over_changes_on_disk();
    bool is_saving() const { return saving_; }
    // A save waits for the answer whether to write over what another program wrote.
    bool is_asking_to_overwrite() const { return asking_to_overwrite_; }
    // The answer: true writes the text over the file as it is now; false leaves the file alone,
    // and the save fails.
    void answer_overwrite(bool overwrite);
    // The file's name as the question names it: its path in its repository, else its path.
    std::string shown_file_name() const;
    // (found, row) of the first row of the hunk; (false, row count) when none.
    std::pair<bool, std::uint64_t> find_row_by_hunk_key(std::string_view key) const;

    // --- Diff state --------------------------------------------------------------------------
    const std::shared_ptr<const DiffSet>& diffs() const { return diffs_; }
    // The text or the removed lines of its diffs hold bidirectional controls: the view draws
    // them as marks and says so.
    bool holds_bidi_controls() const {
        return document_->bidi_controls() > 0 || diff_holds_bidi_controls_;
    }
    const std::shared_ptr<const Projection>& projection() const { return projection_; }
    Layout diff_layout() const { return diff_layout_; }
    bool ignore_whitespace() const { return ignore_whitespace_; }
    bool diff_base_loaded() const { return diff_base_.has_value(); }
    const std::optional<std::string>* head_text() const {
        return diff_base_ ? &diff_base_->head : nullptr;
    }
    const std::optional<std::string>* index_text() const {
        return diff_base_ ? &diff_base_->index : nullptr;
    }
    bool index_text_modified() const { return index_text_modified_; }
    const std::optional<git::TextDiff>& staged_diff() const { return staged_diff_; }
    const ExpansionMap& expansions() const { return expansions_; }

    void set_diff(std::optional<DiffSet> diffs);
    void store_diffs(DiffSet diffs);
    void reload_diff_from_git();
    void reload_diff() { reload_diff_from_git(); }
    void recompute_diff();
    void set_diff_layout(Layout layout);
    void set_ignore_whitespace(bool ignore);
    void rebuild_projection();
    // Texts of this many lines or more build their projection on the pool.
    static constexpr std::uint64_t BACKGROUND_PROJECTION_LINES = 5000;
    bool projection_pending() const { return projection_task_.is_pending(); }

    // --- Cursor, selection and movement ------------------------------------------------------
    Selection selection() const { return selection_; }
    bool selection_reversed() const { return selection_reversed_; }
    const std::optional<RowSelection>& row_selection() const { return row_selection_; }
    std::optional<std::uint64_t> preferred_column() const { return preferred_column_; }
    std::uint64_t head() const { return selection_reversed_ ? selection_.start : selection_.end; }
    std::uint64_t tail() const { return selection_reversed_ ? selection_.end : selection_.start; }
    bool mouse_selecting() const { return mouse_selecting_; }
    std::uint64_t row_count() const;
    std::optional<DisplayRow> display_row(std::uint64_t row) const;
    std::uint64_t row_len(std::uint64_t row) const;
    std::optional<RowPosition> offset_to_row_position(std::uint64_t offset) const;
    std::uint64_t row_position_to_offset(std::uint64_t row, std::uint64_t column) const;

    void move_up();
    void move_down();
    void move_left();
    void move_right();
    void move_word_left();
    void move_word_right();
    void move_to_line_start();
    void move_to_line_end();
    void move_to_first_line();
    void move_to_last_line();
    void move_to_start();
    void move_to_end();
    void select_up();
    void select_down();
    void select_left();
    void select_right();
    void select_word_left();
    void select_word_right();
    void select_to_line_start();
    void select_to_line_end();
    void select_to_first_line();
    void select_to_last_line();
    void select_all();
    // A page is the rows in view but one; the view scrolls with the caret.
    void page_up();
    void page_down();
    void select_page_up();
    void select_page_down();

    void place_caret(std::uint64_t offset);
    void extend_selection_to(std::uint64_t offset);
    void set_row_selection(RowPosition anchor, RowPosition head);
    bool select_all_rows();
    std::optional<std::string> removed_row_text(std::uint64_t row) const;
    // What Copy takes: the row selection's text when it spans something, else the document's.
    std::optional<std::string> selected_text() const;
    void move_cursor_to_line(std::uint64_t line);
    std::uint64_t offset_from_utf16(std::uint64_t utf16) const;
    std::uint64_t offset_to_utf16(std::uint64_t offset) const;

    // --- Text input and editing --------------------------------------------------------------
    // Ranges are UTF-16 code units, as input methods count. Line breaks in the new text (Enter,
    // a paste) are written with the file's own break.
    using Utf16Range = std::pair<std::uint64_t, std::uint64_t>;
    void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text);
    void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                        std::optional<Utf16Range> selected);
    void unmark_text();
    const std::optional<Selection>& marked_range() const { return marked_range_; }
    std::pair<std::string, Utf16Range> text_for_utf16_range(Utf16Range range) const;
    std::pair<Utf16Range, bool> selected_utf16_range() const;
    std::optional<Utf16Range> marked_utf16_range() const;
    void unstage_edited_hunks(std::uint64_t first_line, std::uint64_t last_line);
    std::pair<std::uint64_t, std::uint64_t> doc_line_window(std::uint64_t first_row,
                                                            std::uint64_t end_row) const;

    void enter();
    void tab();
    void backspace();
    void delete_forward();
    void backspace_word();
    void delete_word();
    void backspace_all();
    void cut();
    void copy() const;
    void paste();
    void undo();
    void redo();
    const EditHistory& history() const { return history_; }
    // The clipboard Cut, Copy and Paste use; the system clipboard unless a test sets its own.
    void set_clipboard(Clipboard* clipboard) { clipboard_ = clipboard; }

    // --- Rendering, folds and scrolling ------------------------------------------------------
    float scroll_row() const { return view_.scroll_row; }
    void set_scroll_row(float row);
    float line_height() const { return view_.line_height; }
    float char_width() const { return view_.char_width; }
    float viewport_height() const { return view_.viewport_height; }
    float viewport_width() const { return view_.viewport_width; }
    float horizontal_extent() const { return view_.horizontal_extent(); }
    float horizontal_offset() const { return view_.horizontal_offset; }
    std::uint64_t wrap_columns() const { return view_.wrap_columns; }
    float comment_line_height() const { return view_.comment_line_height; }
    bool dark_mode() const { return view_.dark_mode; }
    LayoutCaches& layout_caches() { return caches_; }
    static constexpr std::size_t LAYOUT_CACHE_LIMIT = 200;

    // Before each frame: the theme's mode (a change drops the shaped lines) and the comment
    // font's average character width (wrap columns for comment bodies).
    void prepare_frame(bool dark, float wrap_char_width);
    // What the painter measured.
    void report_row_metrics(float line_height, std::optional<std::pair<float, float>> viewport);
    void report_font_metrics(float char_width, float comment_line_height);
    // The height a comment composer's widgets take (input, spacing, buttons), measured by the
    // view: the rows reserved for a composer follow it, so no gap shows around its input.
    void report_composer_height(float height);
    void report_content_width(float width);
    void set_horizontal_offset(float offset);

    RowRange visible_row_range() const;
    std::vector<FoldButton> fold_buttons() const;
    float gutter_width() const { return review_.on_create_comment ? 100.0f : 90.0f; }
    // (row, line, side) where the add-comment button sits, when it is offered.
    struct AddCommentRow {
        std::uint64_t row = 0;
        std::uint64_t line = 0;
        CommentSide side = CommentSide::Right;
    };
    std::optional<AddCommentRow> add_comment_row() const;

    void expand_gap_up(GapKey gap, std::uint64_t count);
    void expand_gap_down(GapKey gap, std::uint64_t count);
    void autoscroll_to_cursor(bool keep_margin);
    bool scroll_to_review_thread(std::uint64_t comment_id);
    // Scrolls down just enough that the new comment's box shows whole (when it fits).
    void scroll_composer_into_view();
    // A wheel step: rows to scroll vertically and pixels horizontally, with the event's pixel
    // deltas for the axis lock.
    void scroll_wheel(float delta_rows, float delta_x_px, float dx, float dy);

    // --- Pointer -----------------------------------------------------------------------------
    void on_pointer_down(const PointerHit& hit, int click_count, bool shift);
    void on_pointer_drag(const PointerHit& hit);
    void on_pointer_move(const PointerHit& hit);
    void on_pointer_up();
    // What lies under the pointer's last position now: every frame calls it, so the hovered
    // hunk, conflict and add-comment row follow rows that moved under a still pointer (a wheel
    // scroll, an animation, a rebuilt diff). Nothing while a drag runs or the pointer is away.
    void refresh_hover();
    const std::optional<PointerSpot>& last_pointer_position() const {
        return last_pointer_position_;
    }
    const std::optional<SharedText>& hovered_hunk_key() const { return hovered_hunk_key_; }
    std::optional<std::uint64_t> hovered_conflict() const { return conflicts_.hovered; }
    void clear_hover();

    // --- Find --------------------------------------------------------------------------------
    bool find_open() const { return find_.open; }
    const std::string& find_query() const { return find_.query; }
    const std::vector<FindMatch>& find_matches() const { return find_.matches; }
    std::optional<std::size_t> current_match() const { return find_.current; }
    void open_find();
    void close_find();
    // The find input's text becomes `text` (typed, or set by a page) and the matches are found
    // again; nothing before the bar was first opened, or when the text is the same.
    void set_find_query_text(std::string_view text);
    // Enter in the find input; with the secondary modifier the previous match.
    void on_find_enter(bool secondary);
    void find_next();
    void find_previous();
    void search_find_matches(bool animate);
    void select_find_match(std::size_t index, bool animate);
    // After an edit the matches are found again once typing pauses; texts of this many
    // characters or more are searched on the pool.
    static constexpr auto FIND_REFRESH_DELAY = std::chrono::milliseconds(120);
    static constexpr std::uint64_t BACKGROUND_FIND_CHARS = 1'000'000;
    bool find_refresh_pending() const { return find_task_.is_pending(); }

    // --- Merge conflicts ---------------------------------------------------------------------
    void update_conflicts();
    bool has_conflicts();
    struct ConflictPosition {
        std::size_t index = 0;
        std::size_t count = 0;
        std::uint64_t marker_line = 0;
    };
    std::optional<ConflictPosition> conflict_position();
    std::optional<std::uint64_t> conflict_at_row(std::uint64_t row);
    void goto_conflict(bool next);
    void go_to_first_conflict();
    void resolve_conflict(std::uint64_t marker_line, ConflictChoice choice);
    void accept_all_conflicts(ConflictChoice choice);
    // The line kinds of the last scan, shared with the painter.
    std::shared_ptr<const std::unordered_map<std::uint64_t, ConflictLineKind>>
    conflict_line_kinds();

    // --- Hunk actions ------------------------------------------------------------------------
    void request_hunk_action(std::string_view hunk_key, HunkAction action);
    void process_hunk_actions();
    bool hunk_action_in_flight() const { return hunks_.in_flight; }
    // One anchor per hunk with a row in view, in row order.
    std::vector<HunkAnchor> hunk_anchors() const;
    // The hunk of the row the caret is on, if it belongs to one.
    std::optional<SharedText> hunk_at_caret() const;
    std::size_t queued_hunk_actions() const { return hunks_.requests.size(); }

    // --- Review threads ----------------------------------------------------------------------
    const std::vector<InlineReviewComment>& review_comments() const { return review_.comments; }
    const std::vector<std::uint64_t>& thread_order() const { return review_.thread_order; }
    std::uint64_t thread_root_of(std::uint64_t id) const;
    const std::vector<std::uint64_t>* thread_comments(std::uint64_t root) const;
    const InlineReviewComment* comment_by_id(std::uint64_t id) const;
    bool is_editable(std::uint64_t id) const { return review_.editable_comment_ids.contains(id); }
    bool is_collapsed(std::uint64_t id) const { return review_.collapsed_comment_ids.contains(id); }
    const std::set<std::uint64_t>& collapsed_comment_ids() const {
        return review_.collapsed_comment_ids;
    }
    std::optional<std::uint64_t> pull_request_number() const { return review_.pull_request_number; }
    // The fetched snippets of the code links in a comment, by permalink; null when none.
    const markdown::CodeReferenceTable* thread_details(std::uint64_t id) const;

    void set_review_threads(std::vector<InlineReviewComment> comments);
    void set_thread_details(
        std::unordered_map<std::uint64_t, std::vector<markdown::CodeReferenceSnippet>> details);
    void set_pull_request_number(std::optional<std::uint64_t> number);
    void set_editable_comment_ids(const std::vector<std::uint64_t>& ids);
    void clear_editable_comment_ids() { set_editable_comment_ids({}); }
    void set_on_create_comment(CreateCommentCallback callback);
    void set_on_update_comment(UpdateCommentCallback callback);
    void set_on_delete_comment(DeleteCommentCallback callback);
    void set_on_link_click(LinkClickCallback callback);
    void set_asset_resolver(AssetResolver resolver);
    bool has_create_callback() const { return static_cast<bool>(review_.on_create_comment); }
    bool has_update_callback() const { return static_cast<bool>(review_.on_update_comment); }
    bool has_delete_callback() const { return static_cast<bool>(review_.on_delete_comment); }
    bool has_link_callback() const { return static_cast<bool>(review_.on_link_click); }
    const AssetResolver& asset_resolver() const { return review_.asset_resolver; }
    // The Markdown options comment bodies are drawn with (links routed in the program, pictures
    // through the viewer's loader, copying); the host page installs its own. The view asks for
    // them whenever it builds a card; without them bodies get the viewer's defaults.
    void set_comment_markdown_options(CommentMarkdownOptions options);
    const CommentMarkdownOptions& comment_markdown_options() const {
        return review_.comment_markdown_options;
    }
    // What the view measured: bodies in `pane` are laid out `width` pixels wide, and these took
    // these heights there. From then on the projection reserves exactly the measured height of
    // a body (its estimate until it was drawn once at that width); the rows are rebuilt only
    // when a height changed.
    void report_comment_body_heights(EditorPane pane, float width,
                                     const std::vector<std::pair<std::uint64_t, float>>& heights);
    // True while a composer, open or closed, holds text that was not sent (a new comment, a
    // reply or an edit that changes the comment) and can be shown: a closed one counts while
    // it can open again with its text.
    bool has_unsent_comment() const;
    // Opens the composer that holds unsent text (the first closed one that opens with its kept
    // text) and asks for the keyboard to go there; false when there is none or a request is
    // in flight.
    bool reopen_unsent_comment();

    void close_comment_composer();
    void begin_comment_delete(std::uint64_t id);
    void end_comment_delete(std::uint64_t id);
    void finish_comment_submit(std::optional<std::string> error);
    void finish_comment_update(std::uint64_t id, std::optional<std::string> error);
    // A composer closes two ways. Its Cancel button drops what was typed in it (the view asks
    // first); Escape closes it with the text kept, and opening it again brings the text back.
    void open_reply(std::uint64_t id);
    void submit_reply();
    void cancel_reply();
    void escape_reply();
    void begin_comment_edit(std::uint64_t id, std::string_view body);
    void save_comment_edit(std::uint64_t id);
    void cancel_comment_edit();
    void escape_comment_edit();
    void request_comment_delete(std::uint64_t id);
    void toggle_thread_collapsed(std::uint64_t root);
    void begin_line_selection(std::uint64_t row);
    void track_comment_pointer(std::optional<std::uint64_t> row);
    void end_line_selection();
    void submit_new_comment();
    void cancel_new_comment();
    void escape_new_comment();
    // True while the open composer holds text its Cancel would drop: a new comment or a reply
    // with text, an edit that changes the comment.
    bool open_composer_holds_text() const;
    // A link clicked in a comment body: a link to a shown review comment of this pull request
    // scrolls to its thread; any other goes to the page. True when handled.
    bool handle_comment_link(const std::string& address, bool control_held);

    // The composer opened last waits for the keyboard and to be scrolled into view until its
    // rows are laid out; the view then gives it the focus and says where its box lies (pixels
    // from the top of the text area) unless the editor placed it itself (a new comment's box).
    bool composer_focus_pending() const { return review_.composer_focus_pending; }
    void composer_focus_taken() { review_.composer_focus_pending = false; }
    bool composer_reveal_pending() const { return review_.composer_reveal_pending; }
    void reveal_composer(float top_px, float bottom_px);

    // Composer texts; the view's inputs mirror them.
    const std::string& new_comment_draft() const { return review_.new_comment_draft; }
    const std::string& reply_draft() const { return review_.reply_draft; }
    const std::string& edit_draft() const { return review_.edit_draft; }
    void set_new_comment_draft(std::string text) { review_.new_comment_draft = std::move(text); }
    void set_reply_draft(std::string text) { review_.reply_draft = std::move(text); }
    void set_edit_draft(std::string text) { review_.edit_draft = std::move(text); }

    std::optional<std::uint64_t> editing_comment() const { return review_.editing_comment; }
    std::optional<std::uint64_t> updating_comment() const { return review_.updating_comment; }
    const std::optional<std::pair<std::uint64_t, std::string>>& update_error() const {
        return review_.update_error;
    }
    std::optional<std::uint64_t> deleting_comment() const { return review_.deleting_comment; }
    std::optional<std::uint64_t> replying_to() const { return review_.replying_to; }
    const std::optional<std::string>& reply_error() const { return review_.reply_error; }
    bool reply_in_flight() const { return review_.reply_in_flight; }
    const std::optional<NewCommentTarget>& new_comment_target() const {
        return review_.new_comment_target;
    }
    const std::optional<std::string>& new_comment_error() const {
        return review_.new_comment_error;
    }
    bool new_comment_in_flight() const { return review_.new_comment_in_flight; }
    bool selecting_lines() const { return review_.selecting_lines; }
    std::optional<std::uint64_t> hovered_comment_row() const { return review_.hovered_comment_row; }
    std::optional<std::uint64_t> selection_anchor_row() const {
        return review_.selection_anchor_row;
    }
    // True while a comment request is in flight: the cards then offer no edit, delete or reply.
    bool comment_busy() const;
    // Ids of the synthetic entries that reserve rows for the composers.
    static constexpr std::uint64_t NEW_COMMENT_ENTRY_ID = ~std::uint64_t{0};
    static constexpr std::uint64_t REPLY_ENTRY_ID = ~std::uint64_t{0} - 1;
    // Height the projection reserves for an open composer.
    float composer_height() const;
    // The new-comment box's margin above and below its composer; it draws no header.
    static constexpr int NEW_COMMENT_BOX_MARGIN = 8;
    // The measured height of a comment body in pixels, as the projection reserves it.
    float comment_body_height(const InlineReviewComment& comment);

  Q_SIGNALS:
    // The view should give the keyboard focus to the text, or to one of its inputs.
    void focus_text_requested();
    void focus_find_input_requested();
    void focus_composer_requested();
    // The document's text changed.
    void text_changed();
    // The editor wrote the file or its index entry (a save, a hunk action): what a page shows of
    // the repository's status may be out of date.
    void repository_changed();
    // A save finished: written, or failed with the reason in the notice.
    void save_finished(bool ok);
    // A save found the file changed on disk by another program since it was loaded or saved
    // here: the view asks whether to write over it, and answers with `answer_overwrite`. With
    // nothing connected, the save fails and the file stays as it is.
    void overwrite_asked();

private:
    friend class EditorActionTarget;

    // Construction and text.
    void init_document(std::string_view text, std::optional<std::string> language);
    void run_highlight(HighlightRequests requests);
    void start_full_highlight(FullHighlightJob job);
    void poll_full_highlight(std::uint64_t generation);
    void start_viewport_highlight(std::optional<ViewportHighlightJob> job);
    void highlight_visible_lines(std::optional<std::pair<std::uint64_t, std::uint64_t>> force);
    void text_did_change();
    void set_notice(EditorNotice::Kind kind, std::string text);
    // A newer version of the file's text, as `load_text` shows it, but with the caret, the
    // selection, the scroll and the unfolded gaps kept on their lines. `lines` maps the lines of
    // the text shown now to the new ones (computed here when none is given).
    void reload_text(std::string_view text, std::optional<LineMap> lines = std::nullopt);
    // Where the view stands now, in lines of the new text (offsets still of `before`).
    ReloadPlace capture_reload_place(const LineMap& lines, const Rope& before) const;
    // Puts the view where `reload_place_` says, in the rows shown now.
    void restore_reload_place();
    // Another program changed (or deleted) the file under unsaved edits: the notice says so.
    void note_changed_on_disk(bool deleted);
    void show_diff_failure(const Error& error);
    void watch_cycle();
    void probe_watch();
    void apply_watch_result(WatchProbe probe);
    void finish_save(Result<FileTimes> result, bool wrote_index, std::uint64_t written_revision);
    // `overwrite`: the user agreed to write over what another program changed.
    void start_save(bool overwrite);
    void ask_to_overwrite(bool deleted);
    // `join`: the edit goes into the newest undo step (one of several resolved together).
    void resolve_conflict_region(std::uint64_t marker_line, ConflictChoice choice, bool join);

    // Diff state.
    std::optional<std::string> relative_path() const;
    void
    apply_reload(Result<std::pair<std::optional<std::string>, std::optional<std::string>>> texts);
    // `serial`: the count of the texts the projection was built from.
    void apply_projection(std::shared_ptr<const Projection> projection, std::uint64_t line_count,
                          std::uint64_t serial);
    void install_projection(std::shared_ptr<const Projection> projection);
    std::vector<InlineReviewComment> comments_for_projection(projection::CommentHeights& heights);
    // The pane a comment's card is drawn in under the current layout.
    EditorPane comment_pane(const InlineReviewComment& comment) const;
    void clear_review_state();

    // Cursor internals (editor_cursor.cpp, editor_rows.cpp).
    std::optional<RowPosition> row_caret_position() const;
    std::optional<RowPosition> row_anchor_position() const;
    bool is_removed_row(std::uint64_t row) const;
    bool is_collapsed_row(std::uint64_t row) const;
    std::optional<std::uint64_t> previous_row(std::uint64_t row) const;
    std::optional<std::uint64_t> next_row(std::uint64_t row) const;
    void place_row_caret(std::uint64_t row, std::uint64_t column);
    bool collapse_row_selection(bool to_start);
    bool move_vertically_in_rows(int delta);
    bool select_vertically_in_rows(int delta);
    bool move_horizontally_in_rows(int delta);
    bool select_horizontally_in_rows(int delta);
    std::optional<RowPosition> removed_row_step(bool into_removed) const;
    std::optional<RowPosition> word_step_in_rows(int delta) const;
    bool move_row_head(RowPosition head, bool extend);
    bool step_into_removed_row_above();
    bool step_out_of_removed_row();
    bool extend_into_removed_row_above();
    bool extend_out_of_removed_row();
    bool move_to_row_boundary(bool to_start);
    bool select_to_row_boundary(bool to_start);
    bool move_by_word_in_rows(int delta);
    bool select_by_word_in_rows(int delta);
    bool select_to_document_boundary_in_rows(bool to_start);
    std::optional<std::uint64_t> vertical_target(bool up);
    void move_by_page(int direction, bool extend);
    void set_selection_span(std::uint64_t tail, std::uint64_t head);
    void move_head(std::uint64_t offset);
    std::uint64_t first_visible_line() const;
    std::uint64_t last_visible_line() const;
    std::uint64_t line_end(std::uint64_t line) const;
    void restart_blink();
    void repaint() { notify(); }

    // Editing internals.
    struct EditResult {
        std::uint64_t start = 0;
        std::uint64_t group = 0;
    };
    // Staged hunks on lines of the edit are withdrawn from the editor's index text: lines from
    // the start's through the end's, or through `unstage_through` when given.
    std::optional<EditResult> apply_edit(std::uint64_t start, std::uint64_t end,
                                         std::string_view text, bool join,
                                         std::uint64_t drop_layouts_from,
                                         std::optional<std::uint64_t> unstage_through = std::nullopt);
    bool caret_on_removed_row() const;
    void refuse_typing_on_removed_line();
    void record_history(Selection before, std::uint64_t cursor, std::uint64_t group);
    void run_action(void (*action)(ActionTarget&));
    void after_history_step(std::optional<std::pair<std::uint64_t, std::uint64_t>> restored);
    // The range an input replaces: the given UTF-16 range, else the marked text, else the
    // selection; in characters, clamped and ordered.
    std::pair<std::uint64_t, std::uint64_t> input_range(std::optional<Utf16Range> range) const;
    void drop_line_layouts_from(std::uint64_t line);
    void mark_conflicts_stale(std::uint64_t first_line, std::uint64_t end_line);
    // The conflict regions of the text as it is now, scanned again when an edit made them stale.
    std::shared_ptr<const std::vector<ConflictRegion>> current_conflict_regions();
    void after_text_edit();

    // Find internals (editor_find.cpp).
    void schedule_find_refresh();
    void refresh_find_matches();
    void apply_refreshed_matches(std::vector<FindMatch> matches);
    std::optional<std::size_t> match_nearest_caret() const;
    void reveal_folded_match();

    // Scrolling internals.
    void animate_scroll(float target, std::uint64_t generation, bool find);
    void animation_frame(ScrollAnimation animation);
    void clamp_horizontal_offset();
    // Stores what lies under the pointer at `row` (in the text, over the gutter, or away) and
    // repaints when it changed.
    void hover_row(std::optional<std::uint64_t> row, bool inside_text, bool in_gutter_strip);
    float cursor_x(std::uint64_t row, std::uint64_t column) const;
    // Where the note after a cut line ends, when the caret at `column` stands at the end of the
    // row's drawn part; none for a row that is drawn whole or a caret inside it.
    std::optional<float> cut_note_end_x(std::uint64_t row, std::uint64_t column) const;
    ShapedLinePtr cached_row_shape(std::uint64_t row, const DisplayRow& display) const;

    // Hunks.
    void run_hunk_job(HunkActionRequest request, const ProjectedHunk& hunk,
                      std::optional<std::string> new_index,
                      std::optional<std::string> expected_index);

    // Comments.
    CommentBodyHeights& body_heights(const InlineReviewComment& comment);
    void rebuild_or_repaint();
    void close_new_comment_composer();
    void close_reply_composer();
    // Whether an open composer holds text not sent yet: a new comment or a reply typed, an
    // edit that changes its comment.
    bool new_comment_typed() const;
    bool reply_typed() const;
    bool edit_changed() const;
    // The comment the reply kept for the thread of `root` answers when its box opens again
    // (the thread's last); none when no reply can be written there. A kept edit opens while
    // its comment is editable.
    std::optional<std::uint64_t> kept_reply_target(std::uint64_t root) const;
    // Puts the typed text of the open composers aside for their next opening (before they
    // close without sending).
    // Asks for the open composer to take the keyboard and show once it is laid out.
    void request_composer_focus();
    void keep_composer_texts();
    // The kept text of a new comment on `target`'s lines, taken out of the kept ones.
    std::string take_kept_new_comment(const NewCommentTarget& target);
    bool request_in_flight() const;
    std::optional<std::pair<std::uint64_t, CommentSide>> commentable(std::uint64_t row) const;

    // ---- Fields ------------------------------------------------------------------------------
    std::unique_ptr<Document> document_;
    std::uint64_t text_revision_ = 0;
    std::unique_ptr<CursorBlink> cursor_blink_;
    std::string root_;
    std::string file_path_;
    bool read_only_ = false;
    // Each edit gets a new revision; Undo and Redo restore the revision their record holds.
    std::uint64_t edit_revision_ = 0;
    std::uint64_t saved_revision_ = 0;
    std::uint64_t last_edit_revision_ = 0;
    // The newest edit group and the revision before its first edit, for its undo record.
    std::pair<std::uint64_t, std::uint64_t> open_group_revision_{~std::uint64_t{0}, 0};
    bool changed_on_disk_ = false;
    bool deleted_on_disk_ = false;
    std::optional<ReloadPlace> reload_place_;
    std::optional<EditorNotice> notice_;
    // The message of the last diff that could not be computed, shown in the notice; none once
    // a diff succeeds.
    std::optional<std::string> diff_failure_;

    std::optional<RepoPaths> git_paths_;
    std::optional<git::RepoHandle> diff_handle_;
    std::optional<std::string> index_path_;
    std::optional<FileTime> file_modified_;
    std::optional<FileTime> index_modified_;
    fw::Task<void> watch_task_;
    fw::Task<void> save_task_;
    bool saving_ = false;
    bool save_again_ = false;
    bool asking_to_overwrite_ = false;
    // The BLAKE3 of the file's bytes as the editor last read or wrote them; none when it has
    // not read the file (it was missing) — a file there now is then another program's.
    std::optional<std::array<std::uint8_t, 32>> disk_digest_;

    // Highlighting.
    fw::Task<void> full_highlight_task_;
    std::optional<FullHighlightJob> full_job_;
    fw::Task<void> viewport_highlight_task_;

    // Diff state.
    std::optional<DiffBase> diff_base_;
    std::uint64_t diff_base_revision_ = 0;
    // Counts the changes of `diff_base_`. The diffs and the projection keep the count of the
    // texts they were computed from: a hunk found in a projection of older texts would be
    // applied where it no longer is.
    std::uint64_t diff_base_serial_ = 0;
    std::uint64_t diffs_serial_ = 0;
    std::uint64_t projection_serial_ = 0;
    std::optional<git::TextDiff> staged_diff_;
    bool index_text_modified_ = false;
    std::set<std::string> index_edit_keys_;
    std::shared_ptr<const DiffSet> diffs_;
    bool diff_holds_bidi_controls_ = false;
    std::shared_ptr<const Projection> projection_;
    Layout diff_layout_ = Layout::Inline;
    bool ignore_whitespace_ = false;
    ExpansionMap expansions_;
    std::shared_ptr<std::atomic<std::uint64_t>> diff_generation_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<std::atomic<std::uint64_t>> projection_generation_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    fw::Task<void> reload_task_;
    fw::Task<void> recompute_task_;
    fw::Task<void> projection_task_;

    // Cursor and selection.
    Selection selection_;
    bool selection_reversed_ = false;
    std::optional<RowSelection> row_selection_;
    std::optional<Selection> marked_range_;
    std::optional<std::uint64_t> preferred_column_;
    bool mouse_selecting_ = false;
    std::optional<PointerSpot> last_pointer_position_;
    std::optional<SharedText> hovered_hunk_key_;
    EditHistory history_;
    std::optional<std::uint64_t> pending_cursor_line_;
    Clipboard* clipboard_ = nullptr;
    // The open input-method composition: its edit group and the selection before it began.
    std::optional<std::pair<std::uint64_t, Selection>> composition_;

    // Merge conflicts, hunk actions and find.
    ConflictSnapshots conflicts_;
    HunkActionQueue hunks_;
    fw::Task<void> hunk_task_;
    FindState find_;
    fw::Task<void> find_task_;

    // Review threads, the view's metrics and the painter's caches.
    ReviewState review_;
    ViewMetrics view_;
    LayoutCaches caches_;
};

} // namespace nubex::editor
