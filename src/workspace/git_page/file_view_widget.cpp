/*
 * Shows whatever the page has selected as one page of a stack: nothing chosen, loading, a folder
 * row, a load error, the open file, or a panel set from outside. The constructor builds every
 * widget once; sync then reads the page and decides which are visible and what they say, and runs
 * again on each change of the page or the theme. Edits in the text take a shorter path, from the
 * editor's signals to the toolbar, the previews and the hover buttons. Those buttons are a small
 * bar laid over the editor view, made anew for the hunk or conflict under the mouse and moved as
 * the view changes size. Editors can be replaced at any time, so handlers first check that theirs
 * is still the one shown.
 */
#include "workspace/git_page/file_view_widget.h"

#include <filesystem>
#include <optional>

#include <QHBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "editor/core/projection.h"
#include "editor/editor.h"
#include "editor/editor_element.h"
#include "editor/editor_host.h"
#include "editor/editor_widget.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/pointer_hover.h"
#include "kit/resizable_panels.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "markdown/markdown_view.h"
#include "workspace/config/file_kind.h"
#include "workspace/git_page/file_view_toolbar.h"
#include "workspace/git_page/git_page.h"
#include "workspace/services/markdown_options.h"

namespace nubex::workspace::git_page {

namespace {

// A picture drawn as large as it fits, never larger than it is, centred.
class PreviewPicture final : public QLabel {
public:
    using QLabel::QLabel;
    // A null image is allowed: painting then falls back to the plain label, so this is also how a
    // picture is cleared.
    void set_image(QImage image) {
        image_ = std::move(image);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (image_.isNull()) return QLabel::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Bounding the size first is what stops enlarging; scaling then restores the proportions.
        // A 1600x800 image in a 400x400 label is bounded to 400x400, scaled to 400x200 and drawn
        // 100 pixels down. A 16x16 image stays 16x16 and is drawn at 192, 192.
        QSize size = image_.size().boundedTo(this->size());
        size = image_.size().scaled(size, Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.drawImage(target, image_);
    }

private:
    QImage image_;
};

// The button belongs to `parent`, so deleting the hover bar takes its buttons and their
// connections with it.
kit::Button* overlay_button(const QString& id, const QString& label, QWidget* parent) {
    auto* button = new kit::Button(label, parent);
    button->setObjectName(id);
    button->set_button_size(kit::ButtonSize::XSmall);
    // A click leaves the keyboard in the text, where the editor's keys (Ctrl+S) work; the bar
    // goes with the region it resolved.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

FileViewWidget::FileViewWidget(GitPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("git-file-view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The stack has to exist before the first centred_message call, which makes its pages children
    // of states_.
    states_ = new QStackedWidget(this);
    column->addWidget(states_);
    no_file_ = centred_message(QStringLiteral("git-no-file-selected"), QStringLiteral("Select a file to view diff"), false);
    loading_ = centred_message(QStringLiteral("git-editor-loading-state"), QStringLiteral("Loading file..."), true);
    folder_ = centred_message(QStringLiteral("git-folder-row-state"), QString(), false);
    // Why a file could not be loaded, centred; a long sentence wraps within the view.
    load_failed_ = new QWidget(states_);
    load_failed_->setObjectName(QStringLiteral("git-editor-load-failed-state"));
    {
        // The page holds a single kit::Label, which sync finds by type to fill in the reason;
        // another label added here could be found in its place.
        auto* column = new QVBoxLayout(load_failed_);
        column->setContentsMargins(48, 0, 48, 0);
        column->addStretch(1);
        auto* reason = new kit::Label(QString(), load_failed_);
        reason->set_color_role(&kit::ThemeColors::muted_foreground);
        reason->setWordWrap(true);
        reason->setAlignment(Qt::AlignCenter);
        column->addWidget(reason);
        column->addStretch(1);
    }

    open_ = new QWidget(states_);
    auto* open_column = new QVBoxLayout(open_);
    open_column->setContentsMargins(0, 0, 0, 0);
    open_column->setSpacing(0);
    toolbar_ = new FileViewToolbar(page_, open_);
    open_column->addWidget(toolbar_);
    mode_change_ = new kit::Label(QString(), open_);
    mode_change_->setObjectName(QStringLiteral("git-file-mode-change"));
    mode_change_->set_text_size_rem(0.875);
    mode_change_->set_color_role(&kit::ThemeColors::muted_foreground);
    mode_change_->setContentsMargins(12, 4, 12, 4);
    mode_change_->setVisible(false);
    open_column->addWidget(mode_change_);
    one_side_deleted_ = new QWidget(open_);
    one_side_deleted_->setObjectName(QStringLiteral("git-conflict-one-side-deleted"));
    {
        auto* row = new QHBoxLayout(one_side_deleted_);
        row->setContentsMargins(12, 4, 12, 4);
        row->setSpacing(6);
        one_side_deleted_text_ = new kit::Label(QString(), one_side_deleted_);
        one_side_deleted_text_->setObjectName(QStringLiteral("git-conflict-one-side-deleted-text"));
        one_side_deleted_text_->set_text_size_rem(0.875);
        one_side_deleted_text_->setWordWrap(true);
        row->addWidget(one_side_deleted_text_, 1);
        auto* keep = new kit::Button(QStringLiteral("Keep file"), one_side_deleted_);
        keep->setObjectName(QStringLiteral("git-conflict-keep-file"));
        keep->set_button_size(kit::ButtonSize::XSmall);
        auto* remove = new kit::Button(QStringLiteral("Delete file"), one_side_deleted_);
        remove->setObjectName(QStringLiteral("git-conflict-delete-file"));
        remove->set_button_size(kit::ButtonSize::XSmall);
        row->addWidget(keep);
        row->addWidget(remove);
        // Both buttons outlive the file they were first shown for, so they ask for the selected
        // file at the click instead of capturing a path. With nothing selected a click does
        // nothing.
        connect(keep, &QAbstractButton::clicked, this, [this] {
            if (const auto path = page_.selected_file()) page_.stage_file(*path);
        });
        connect(remove, &QAbstractButton::clicked, this, [this] {
            if (const auto path = page_.selected_file())
                page_.confirm_delete_conflicted_file(*path);
        });
    }
    one_side_deleted_->setVisible(false);
    open_column->addWidget(one_side_deleted_);
    // Three panels share this row: the text, the binary view and the preview. sync shows either
    // the text or the binary view, and the preview beside the text when it is wanted.
    content_ = new kit::ResizablePanels(Qt::Horizontal, open_);
    content_->setObjectName(QStringLiteral("git-page-markdown-preview"));
    open_column->addWidget(content_, 1);

    editor_area_ = new editor::EditorHost;
    editor_area_->setObjectName(QStringLiteral("git-editor-area"));
    content_->add_panel(editor_area_, {600, 100, std::nullopt});

    binary_ = new QWidget;
    binary_->setObjectName(QStringLiteral("git-binary-preview"));
    auto* binary_column = new QVBoxLayout(binary_);
    binary_image_ = new PreviewPicture(binary_);
    binary_image_->setObjectName(QStringLiteral("git-image-preview"));
    binary_image_->setAlignment(Qt::AlignCenter);
    // With the size hint ignored, the picture takes the room the panel gives it and can shrink
    // below its own size; PreviewPicture then scales the drawing to fit.
    binary_image_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    binary_text_ = new kit::Label(QString(), binary_);
    binary_text_->setObjectName(QStringLiteral("git-binary-preview-text"));
    binary_text_->setAlignment(Qt::AlignCenter);
    binary_column->addWidget(binary_image_, 1);
    binary_column->addWidget(binary_text_);
    content_->add_panel(binary_, {600, 100, std::nullopt});

    preview_ = new QWidget;
    preview_->setObjectName(QStringLiteral("git-preview-panel"));
    auto* preview_column = new QVBoxLayout(preview_);
    preview_column->setContentsMargins(0, 0, 0, 0);
    markdown_scroll_ = new QScrollArea(preview_);
    kit::rehover_on_scroll(*markdown_scroll_);
    markdown_scroll_->setWidgetResizable(true);
    markdown_scroll_->setFrameShape(QFrame::NoFrame);
    markdown_ = new markdown::MarkdownView;
    markdown_->setObjectName(QStringLiteral("git-markdown-preview-text"));
    // The scroll area takes ownership of the view here, and being resizable it keeps the view as
    // wide as its viewport.
    markdown_scroll_->setWidget(markdown_);
    preview_column->addWidget(markdown_scroll_);
    svg_image_ = new PreviewPicture(preview_);
    svg_image_->setObjectName(QStringLiteral("git-svg-preview"));
    svg_image_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    preview_column->addWidget(svg_image_, 1);
    svg_status_ = new kit::Label(QString(), preview_);
    svg_status_->setObjectName(QStringLiteral("git-svg-preview-status"));
    svg_status_->setAlignment(Qt::AlignCenter);
    svg_status_->set_text_size_rem(0.875);
    svg_status_->setWordWrap(true);
    preview_column->addWidget(svg_status_);
    content_->add_panel(preview_, {400, 100, std::nullopt});

    states_->addWidget(no_file_);
    states_->addWidget(loading_);
    states_->addWidget(folder_);
    states_->addWidget(load_failed_);
    states_->addWidget(open_);
    connect(&page_, &GitPage::changed, this, &FileViewWidget::sync);
    // The theme needs a full sync because the binary message's colour is written into a style
    // sheet there and would otherwise keep the old theme's value.
    connect(&kit::theme(), &kit::Theme::changed, this, &FileViewWidget::sync);
    // Puts the keyboard back in the text after a toolbar action. A hidden view, as for a binary
    // file, is left without focus.
    connect(toolbar_, &FileViewToolbar::acted, this, [this] {
        if (auto* view = editor_area_->view(); view && view->isVisible()) view->focus_text();
    });
    // At once, not at the next redraw: the old editor goes after this turn, its view before it.
    connect(&page_, &GitPage::editor_replaced, this, &FileViewWidget::attach_editor);
    // The first sync picks the starting page, so it comes after every widget and stack page is in
    // place.
    sync();
}

FileViewWidget::~FileViewWidget() = default;

editor::EditorWidget* FileViewWidget::editor_widget() const {
    return editor_area_->view();
}

// The editor on screen, which may lag behind the page's current one until attach_editor runs.
// Signal handlers compare against this one to ignore an editor that has been replaced.
editor::Editor* FileViewWidget::shown_editor() const {
    const auto* view = editor_area_->view();
    return view ? view->editor() : nullptr;
}

// Builds a stack page with a message held in the middle by equal stretches above and below. The
// object name goes to the inner widget, not to the page returned, and sync changes the text
// through the page's one label.
QWidget* FileViewWidget::centred_message(const QString& id, const QString& text, bool spinner) {
    auto* area = new QWidget(states_);
    auto* column = new QVBoxLayout(area);
    column->addStretch(1);
    auto* inner = new QWidget(area);
    inner->setObjectName(id);
    auto* inner_column = new QVBoxLayout(inner);
    if (spinner) inner_column->addWidget(new kit::Spinner(inner), 0, Qt::AlignHCenter);
    auto* label = new kit::Label(text, inner);
    label->set_text_size_rem(spinner ? 0.875 : 1.0);
    label->set_color_role(&kit::ThemeColors::muted_foreground);
    inner_column->addWidget(label, 0, Qt::AlignHCenter);
    column->addWidget(inner, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return area;
}

// Puts `panel` in front of all other states while a repository is selected; null brings the normal
// ones back. Taking a panel out of the stack hides it without deleting it, and it stays a child of
// states_ until someone gives it another parent. The new panel becomes a child of states_ too.
void FileViewWidget::set_replacement(QWidget* panel) {
    if (replacement_ == panel) return;
    if (replacement_) states_->removeWidget(replacement_);
    replacement_ = panel;
    if (panel) states_->addWidget(panel);
    sync();
}

// Brings the view in line with the page's editor, or with none. sync calls this every time, so
// everything after show_editor must run just once for an editor: connecting twice would handle
// each change twice.
void FileViewWidget::attach_editor() {
    editor::Editor* text = page_.editor() ? page_.editor()->text_editor() : nullptr;
    if (!editor_area_->show_editor(text)) return;
    // The bar is a child of the view it was made for, so it is only forgotten here, not deleted.
    overlay_.clear();
    overlay_row_.reset();
    // The hover buttons sit at the view's right edge and on their row of the text: a wider or
    // narrower view moves them, and so does a banner the view shows or hides above its text (an
    // error, text changed on disk, hidden characters) once the view is laid out.
    if (QWidget* view = editor_area_->view(); view && view != watched_view_) {
        if (watched_view_) watched_view_->removeEventFilter(this);
        watched_view_ = view;
        view->installEventFilter(this);
    }
    // The largest 64-bit value serves as a revision no text is expected to have, so the next
    // sync_previews hands the new editor's text to the preview even if its revision equals the old
    // one's.
    markdown_revision_ = ~std::uint64_t{0};
    if (!text) return;
    // Until it goes, a replaced editor may still change: only the shown one is followed.
    connect(text, &editor::Editor::changed, this, [this, text] {
        if (text != shown_editor()) return;
        toolbar_->sync();
        place_overlay();
    });
    // Typing does not go through sync: the Markdown preview is refreshed directly, and the page is
    // asked to draw the SVG again. The result of that drawing is read from the page's svg_preview.
    connect(text, &editor::Editor::text_changed, this, [this, text] {
        if (text != shown_editor()) return;
        sync_previews();
        page_.render_svg_preview();
    });
}

// Tries the states in order and stops at the first that fits: replacement, folder row, load error,
// loading or nothing selected, open file. The folder and error pages need the page to have no
// editor, so an open editor wins over both.
void FileViewWidget::sync() {
    if (replacement_ && page_.selected_repository()) {
        states_->setCurrentWidget(replacement_);
        return;
    }
    // Comes before the states are tested, because the test for the open file asks whether a view
    // exists.
    attach_editor();
    if (page_.selected_file() && is_folder_row(*page_.selected_file()) && !page_.editor()) {
        folder_->findChild<kit::Label*>()->setText(fw::to_qstring(folder_row_text(*page_.selected_file())));
        states_->setCurrentWidget(folder_);
        return;
    }
    if (!page_.editor() && page_.selected_file() && page_.file_load_error()) {
        load_failed_->findChild<kit::Label*>()->setText(fw::to_qstring(*page_.file_load_error()));
        states_->setCurrentWidget(load_failed_);
        return;
    }
    // A page editor without a view counts as still loading. The loading page also appears with no
    // file selected while a branch is pending; with neither, the view asks for a file.
    if (!page_.editor() || !editor_area_->view()) {
        // A pull request's branch being brought up to date may open a conflicted file.
        const bool syncing_branch = !page_.selected_file() && page_.pending_pr_branch();
        loading_->findChild<kit::Label*>()->setText(syncing_branch
                                                         ? QStringLiteral("Opening conflict resolution...")
                                                         : QStringLiteral("Loading file..."));
        states_->setCurrentWidget(page_.selected_file() || syncing_branch ? loading_ : no_file_);
        return;
    }
    // The page is made current before the previews are synced: sync_previews checks isVisible,
    // which is false while a parent is hidden, and would return without filling them.
    states_->setCurrentWidget(open_);
    const auto& preview = page_.binary_preview();
    mode_change_->setVisible(preview.mode_change.has_value());
    mode_change_->setText(preview.mode_change ? fw::to_qstring(mode_change_text(*preview.mode_change)) : QString());
    // A file from history has no status entry looked up, so the bar offering to keep or delete a
    // conflicted file stays hidden for it.
    const git::StatusEntry* entry = page_.history_file() ? nullptr : page_.selected_file_entry();
    const auto deleted = entry ? one_side_deleted_text(*entry) : std::nullopt;
    one_side_deleted_->setVisible(deleted.has_value());
    one_side_deleted_text_->setText(fw::to_qstring(deleted.value_or("")));
    const std::string path = page_.selected_file().value_or(page_.editor()->path());
    const bool markdown = file_kind::is_markdown_path(path);
    const bool svg = file_kind::is_svg_path(path);
    const bool show_preview = !preview.binary && page_.markdown_preview() && page_.selected_file() && (markdown || svg);
    editor_area_->setVisible(!preview.binary);
    binary_->setVisible(preview.binary);
    preview_->setVisible(show_preview);
    if (preview.binary) {
        const auto& colors = kit::theme().colors();
        // The constructor puts a PreviewPicture in this field, so the cast holds; it has to stay
        // true if the widget is ever replaced.
        auto* picture = static_cast<PreviewPicture*>(binary_image_);
        picture->set_image(preview.decoded);
        // An image not yet decoded is being rendered until an error is set, and then reported as
        // impossible to render. A file that is no image gets the third message. Once a decoded
        // image is there, the label is hidden, so the text chosen for that case is not seen.
        const bool decoding = preview.image && preview.decoded.isNull() && !preview.decode_error;
        binary_image_->setVisible(preview.image && !preview.decoded.isNull());
        binary_text_->setVisible(!preview.image || preview.decoded.isNull());
        binary_text_->setText(decoding        ? QStringLiteral("Rendering image preview...")
                              : preview.image ? QStringLiteral("Unable to render image preview")
                                              : QStringLiteral("Binary file preview is not available."));
        kit::set_style_sheet(*binary_text_, QStringLiteral("color: %1;").arg(colors.muted_foreground.css()));
    }
    markdown_scroll_->setVisible(show_preview && markdown);
    // For an SVG exactly one of the picture and the status line is visible: the picture when the
    // drawing is ready, the line while it is pending or has failed.
    svg_image_->setVisible(show_preview && svg && page_.svg_preview().kind == SvgPreviewState::Kind::Ready);
    svg_status_->setVisible(show_preview && svg && page_.svg_preview().kind != SvgPreviewState::Kind::Ready);
    if (show_preview) {
        sync_previews();
        if (svg) page_.render_svg_preview();
    }
    toolbar_->sync();
    place_overlay();
}

namespace {

// The file URL of `folder`, ending in "/".
// A path's bytes in a file URL, each byte that is not plain in a URL written as %XX: a folder
// whose name is not UTF-8 has a URL too, where a QString would have lost the byte.
std::string folder_url(const std::filesystem::path& folder) {
    const std::string bytes = (folder / "").string();
    return "file://" + QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))
                           .toPercentEncoding("/")
                           .toStdString();
}

// The file URL of the folder holding `path` (relative to the repository), ending in "/".
std::string markdown_base_url(const std::string& repository, const std::string& path) {
    return folder_url((std::filesystem::path(repository) / path).parent_path());
}

// The repository-relative path of a file link into `repository` that names an existing file;
// nothing for a link leaving the repository (even through "..") or naming no file.
std::optional<std::string> repository_file_of_link(const std::string& repository, const std::string& url) {
    const QUrl link(fw::to_qstring(url));
    if (!link.isLocalFile()) return std::nullopt;
    namespace fs = std::filesystem;
    // Both paths are normalised as text before they are compared, so ".." is worked out first.
    // With root "/r", a link to "/r/docs/../a.md" gives "a.md", while "/r/../x" gives "../x" and
    // is refused.
    const fs::path root = fs::path(repository).lexically_normal();
    // The path's bytes, as folder_url wrote them.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(link.path(QUrl::FullyEncoded).toLatin1());
    // Only the link's path is used: a query or a fragment is dropped, so a link to "a.md#part"
    // names "a.md".
    const fs::path target = fs::path(bytes.toStdString()).lexically_normal();
    const fs::path relative = target.lexically_relative(root);
    // Links whose first part is ".git" are refused too, so repository internals do not open as
    // files. A link to the root itself gives "." and fails the regular file test below.
    if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".git") return std::nullopt;
    // With an error code the test answers false for a path it cannot examine, instead of throwing
    // out of a click.
    std::error_code ec;
    if (!fs::is_regular_file(root / relative, ec)) return std::nullopt;
    return relative.generic_string();
}

} // namespace

// Fills whichever preview is visible and does nothing while the panel is hidden; the sync that
// shows it calls this again. A path that is not Markdown is handled as SVG, since sync shows the
// panel for no other kind.
void FileViewWidget::sync_previews() {
    editor::Editor* shown = shown_editor();
    if (!shown || !preview_->isVisible()) return;
    const std::string path = page_.selected_file().value_or(std::string());
    if (file_kind::is_markdown_path(path)) {
        // Links open through the platform's allow-list (GitHub ones inside the program),
        // selections and code blocks copy, and relative references resolve in the file's folder
        // of the repository.
        const std::string base = markdown_base_url(page_.selected_repository().value_or(""), path);
        // Options depend on the folder, so moving between files of one folder keeps them. A new
        // base also resets the revision below, so the text is set again under the new options.
        if (base != markdown_base_) {
            markdown_base_ = base;
            auto options = page_markdown_options(page_.stores(), page_.platform());
            options.base_url = base;
            // Relative links to files of the repository open them here.
            const std::string repository = page_.selected_repository().value_or("");
            options.local_link_root = folder_url(repository);
            // The handler already in the options is moved into the new one before being
            // overwritten, and gets each link first. Only a link it declines is tried as a
            // repository file. False tells the caller that nobody took the link, which includes
            // the page being gone.
            options.on_link_click = [page = QPointer<GitPage>(&page_), repository,
                                     routed = std::move(options.on_link_click)](const std::string& url) {
                if (routed && routed(url)) return true;
                const auto file = repository_file_of_link(repository, url);
                if (!file || !page) return false;
                page->open_file(*file);
                return true;
            };
            markdown_->set_options(std::move(options));
            markdown_revision_ = ~std::uint64_t{0};
        }
        // The preview follows the editor's text, unsaved edits included.
        if (markdown_revision_ != shown->text_revision()) {
            // The revision is compared first because turning the whole text into a string and
            // parsing it is too much to repeat on every sync.
            markdown_revision_ = shown->text_revision();
            markdown_->set_markdown(shown->text().to_string());
        }
        return;
    }
    const auto& svg = page_.svg_preview();
    // A null image while not ready clears the last picture, so one file's drawing cannot remain
    // for the next.
    static_cast<PreviewPicture*>(svg_image_)->set_image(svg.kind == SvgPreviewState::Kind::Ready ? svg.image : QImage());
    svg_status_->setText(svg.kind == SvgPreviewState::Kind::Failed ? fw::to_qstring(svg.error)
                                                                   : QStringLiteral("Rendering SVG preview..."));
}

// Keeps the hover bar in place as the view changes. A resize only moves the existing buttons, and
// drops them when their row has no place in the view any more. Events are passed on, not consumed.
bool FileViewWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_view_ && event->type() == QEvent::Resize && overlay_ && overlay_row_ &&
        !move_overlay(*overlay_, *overlay_row_)) {
        delete overlay_;
        overlay_row_.reset();
    }
    if (watched == watched_view_ && event->type() == QEvent::LayoutRequest && overlay_) {
        // After the layout it asks for: only a text that moved moves the buttons.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // This runs in a later turn of the event loop, when the bar may be gone or another
                // view shown, so both are looked up again.
                auto* view = editor_area_->view();
                if (!overlay_ || !view || view != watched_view_) return;
                if (view->text_element()->mapTo(view, QPoint(0, 0)).y() != overlay_text_top_) place_overlay();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// Decides whether the hover bar stays, and otherwise deletes it and builds one for the hovered
// conflict or hunk. It runs on each change the editor reports, and without the early return the
// buttons would disappear as the mouse reached them.
void FileViewWidget::place_overlay() {
    editor::EditorWidget* view = editor_area_->view();
    editor::Editor* text = shown_editor();
    if (!text) return;
    const auto& open = page_.editor();
    const bool allowed = !page_.history_file() && !text->read_only();
    const git::StatusEntry* entry = page_.selected_file() ? page_.selected_file_entry() : nullptr;
    // The mouse went from the text onto the buttons: they stay until it leaves them, as long
    // as the diff under them is the one they were made for. Once it changed (the hunk was
    // staged, the conflict resolved), the text is asked again what lies under the buttons' row
    // and they are made anew for that, or go.
    const int text_top = view->text_element()->mapTo(view, QPoint(0, 0)).y();
    if (overlay_ && overlay_->underMouse() && !text->hovered_hunk_key() && !text->hovered_conflict()) {
        if (overlay_projection_ == text->projection().get() &&
            overlay_text_revision_ == text->text_revision() && overlay_text_top_ == text_top)
            return;
        QWidget* element = view->text_element();
        // Aims at the middle of the text, one pixel below the bar's top edge. With the bar at 120
        // in the view and the text starting at 40, the point is 81 in the text's own coordinates.
        const QPoint at(element->width() / 2, element->mapFrom(view, overlay_->pos()).y() + 1);
        QMouseEvent move(QEvent::MouseMove, at, element->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // Sent, not posted, so the text has handled the move before the hover is read below.
        QCoreApplication::sendEvent(element, &move);
    }
    // These three record what the bar is made for. The projection is kept as a bare pointer only
    // to tell whether it is still the same one.
    overlay_projection_ = text->projection().get();
    overlay_text_revision_ = text->text_revision();
    overlay_text_top_ = text_top;
    delete overlay_;
    overlay_ = nullptr;
    overlay_row_.reset();
    // Files from history and read-only texts get no buttons; this comes after the delete, so an
    // earlier bar goes as well.
    if (!allowed) return;

    std::optional<std::uint64_t> row;
    QWidget* bar = new QWidget(view);
    bar->setObjectName(QStringLiteral("git-editor-hover-actions"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (entry && entry->kind == git::ChangeKind::Conflicted) {
        // The hover is kept from the last pointer move: a region resolved by typing since then
        // (or moved by lines typed above it) has no buttons.
        std::optional<std::uint64_t> line = text->hovered_conflict();
        if (line) {
            // The line's row in the projection; the line itself when it has none.
            row = *line;
            if (const auto& projection = text->projection();
                projection && *line < projection->doc_line_rows.size() && projection->doc_line_rows[*line])
                row = *projection->doc_line_rows[*line];
            if (text->conflict_at_row(*row) != line) {
                line.reset();
                row.reset();
            }
        }
        if (line) {
            const std::uint64_t marker = *line;
            const std::pair<const char*, editor::ConflictChoice> choices[] = {
                {"Accept Current", editor::ConflictChoice::Current},
                {"Accept Incoming", editor::ConflictChoice::Incoming},
                {"Accept Both", editor::ConflictChoice::Both}};
            // The names are matched to the choices by position, so both lists must keep the same
            // order and length.
            const char* ids[] = {"accept-current-conflict", "accept-incoming-conflict", "accept-both-conflict"};
            for (std::size_t i = 0; i < 3; ++i) {
                auto* button = overlay_button(QLatin1String(ids[i]), QLatin1String(choices[i].first), bar);
                connect(button, &QAbstractButton::clicked, this,
                        [this, text = QPointer<editor::Editor>(text), marker, choice = choices[i].second] {
                            if (!text) return;
                            text->resolve_conflict(marker, choice);
                            // Resolving may lead to another editor being shown, so the focus moves
                            // only if this one is still on screen.
                            if (auto* view = editor_area_->view(); view && shown_editor() == text)
                                view->text_element()->setFocus(Qt::OtherFocusReason);
                        });
                layout->addWidget(button);
            }
        }
    } else if (!entry || (entry->kind != git::ChangeKind::Added && entry->kind != git::ChangeKind::Untracked)) {
        // Added and untracked files do not come here, so they have no hunk buttons. A file without
        // a status entry does.
        if (const auto& key = text->hovered_hunk_key()) {
            for (const auto& anchor : text->hunk_anchors()) {
                if (anchor.hunk != *key) continue;
                // The row found now is preferred; the anchor's own row is used when the lookup
                // finds none.
                const auto [found, found_row] = text->find_row_by_hunk_key(key->str());
                row = found ? found_row : anchor.row;
                // Unsaved edits leave the buttons visible but disabled, with a tip giving the
                // reason.
                const bool dirty = open && open->is_dirty();
                auto add = [&](const char* id, const char* icon, const char* label, const char* tip,
                               editor::HunkAction action) {
                    auto* button = overlay_button(QLatin1String(id), QLatin1String(label), bar);
                    button->set_icon_path(QLatin1String(icon));
                    button->set_tooltip(dirty ? QStringLiteral("File not saved") : QLatin1String(tip));
                    button->setEnabled(!dirty);
                    // The key is copied into the handler because the one read here belongs to the
                    // editor and may change before the click. Restore goes through the page's
                    // confirmation, while the other actions go straight to the editor.
                    connect(button, &QAbstractButton::clicked, this,
                            [this, text = QPointer<editor::Editor>(text), hunk = std::string(key->str()), action] {
                                if (!text) return;
                                if (action == editor::HunkAction::Restore)
                                    page_.confirm_restore_hunk(hunk);
                                else
                                    text->request_hunk_action(hunk, action);
                            });
                    layout->addWidget(button);
                };
                if (anchor.unstaged) {
                    add("stage-hunk", "icons/plus.svg", "Stage", "Stage hunk", editor::HunkAction::Stage);
                    add("restore-hunk", "icons/undo.svg", "Restore", "Restore hunk", editor::HunkAction::Restore);
                } else {
                    add("unstage-hunk", "icons/minus.svg", "Unstage", "Unstage hunk", editor::HunkAction::Unstage);
                }
                // Stops at the first matching anchor; a second one with the same key would add its
                // buttons to the same bar.
                break;
            }
        }
    }
    // The bar needs its final size before it is placed, since move_overlay works from its width
    // and height.
    bar->adjustSize();
    if (!row || !move_overlay(*bar, *row)) {
        delete bar;
        return;
    }
    // Stored only once placed, so a stored bar has a row, which the resize handling needs to move
    // it.
    overlay_ = bar;
    overlay_row_ = row;
    bar->show();
    bar->raise();
}

// Places the bar for `row`, or returns false when it has no place there and leaves deleting it to
// the caller. The bar is a parameter because place_overlay calls this before storing it.
bool FileViewWidget::move_overlay(QWidget& bar, std::uint64_t row) {
    editor::EditorWidget* view = editor_area_->view();
    editor::Editor* text = shown_editor();
    if (!view || !text) return false;
    // A hunk whose first rows are scrolled above the view keeps its bar at the top edge.
    const auto top = view->row_top_unclipped(row);
    // While find is open, the first three rows from the scroll position get no bar. At scroll row
    // 20.4 the limit is 23, so row 22 is refused and row 23 accepted. Rows scrolled above the view
    // are refused too. The 3 here only switches the test on; the limit uses its own 3, so the two
    // change together.
    const int first_rows_hidden = text->find_open() ? 3 : 0;
    if (!top || *top >= view->text_bottom().value_or(0) ||
        (first_rows_hidden && row < static_cast<std::uint64_t>(std::max(text->scroll_row(), 0.0f)) + 3))
        return false;
    // The bar sits on the hunk's first row; when the text of a row it would cover runs under
    // it, just above the hunk instead, so the changed lines stay readable.
    const int x = view->width() - bar.width() - 30;
    const int text_top = view->text_element()->mapTo(view, QPoint(0, 0)).y();
    // A row starting above the text is held at its top edge: a row top of -50 with the text at 40
    // gives 40.
    int y = std::max(*top, text_top);
    // Checks the rows the bar would overlap, from its own row down. A bar 24 high at 200 over rows
    // 20 high meets those at 200 and 220 and stops at 240. Text ending right of the bar's left
    // edge counts as covered; a row with no text end is passed over.
    const auto covers_text = [&] {
        for (std::uint64_t r = row;; ++r) {
            const auto row_y = view->row_top(r);
            if (!row_y || *row_y >= y + bar.height()) return false;
            if (const auto end = view->row_text_right(r); end && *end > x) return true;
        }
    };
    // Room above is tested first. With the row at 200, a bar 24 high and the text starting at 40,
    // the bar moves up to 176. With the row at 50 it would start at 26, above the text, so it
    // stays on the row even if it covers something.
    if (*top - bar.height() >= text_top && covers_text()) y = *top - bar.height();
    bar.move(x, y);
    return true;
}

} // namespace nubex::workspace::git_page
