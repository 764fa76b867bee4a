/*
 * Shows the page's selected file, or what stands in for it, without keeping a selection of its
 * own: sync() reads the page afresh and brings one child of a stack to the front. The constructor
 * builds the widgets once; later calls only change their texts, visibility and current page.
 * sync() attaches the page's editor first, then fills the header, then picks the state, since the
 * preview reads that editor's text. The preview is also refreshed straight from the editor's
 * text_changed signal, and a remembered text revision keeps Markdown from being rendered again
 * when nothing changed.
 */
#include "workspace/github_repo_page/repo_file_view_widget.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "editor/editor.h"
#include "editor/editor_host.h"
#include "editor/editor_widget.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/resizable_panels.h"
#include "kit/scroll_area.h"
#include "kit/theme.h"
#include "markdown/markdown_view.h"
#include "ui/file_icons.h"
#include "workspace/config/file_kind.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/github_repo_page/repo_page_parts.h"
#include "workspace/services/markdown_options.h"

namespace nubex::workspace::github_repo_page {

namespace {

// Plain pixel limits that stay as they are, while the paddings and most icon sizes below go
// through rem_px().
constexpr int HEADER_HEIGHT = 40;
constexpr int COMMIT_LINK_MAX_WIDTH = 350;
constexpr int STATUS_WIDTH = 280;

QWidget* filled_background(QWidget* widget) {
    paint_with_theme(widget, &kit::ThemeColors::background);
    return widget;
}

} // namespace

// The widget pointers have no initial value in the class, so the order matters: sync() touches
// nearly all of them and may run only once the header and each state are built.
RepoFileViewWidget::RepoFileViewWidget(GithubRepoPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("github-repo-file-column"));
    const auto& theme = kit::theme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = build_header();
    column->addWidget(header_);
    states_ = new QStackedWidget(this);
    column->addWidget(states_, 1);

    loading_ = new CentredMessage(QStringLiteral("github-repo-file-loading"), true, states_);
    states_->addWidget(loading_);
    message_ = new CentredMessage(QStringLiteral("github-repo-file-message"), false, states_);
    states_->addWidget(message_);

    picture_area_ = new QWidget(states_);
    picture_area_->setObjectName(QStringLiteral("github-repo-image-preview"));
    filled_background(picture_area_);
    auto* picture_column = new QVBoxLayout(picture_area_);
    const int pad = theme.rem_px(1);
    picture_column->setContentsMargins(pad, pad, pad, pad);
    picture_ = new PictureView(picture_area_);
    picture_->setObjectName(QStringLiteral("github-repo-image"));
    picture_column->addWidget(picture_, 1);
    picture_status_ = new CentredMessage(QStringLiteral("github-repo-image-status"), false, picture_area_);
    picture_status_->setMaximumWidth(STATUS_WIDTH);
    // The picture and its status have the same stretch, and sync() shows one of them at a time. A
    // hidden widget takes no room in the layout, so the visible one gets the whole area.
    picture_column->addWidget(picture_status_, 1, Qt::AlignHCenter);
    states_->addWidget(picture_area_);

    binary_ = new QWidget(states_);
    binary_->setObjectName(QStringLiteral("github-repo-binary-preview"));
    filled_background(binary_);
    auto* binary_column = new QVBoxLayout(binary_);
    binary_column->setSpacing(theme.rem_px(0.5));
    // This stretch and the equal one after the text keep the icon and the text in the vertical
    // middle.
    binary_column->addStretch(1);
    auto* binary_icon = new kit::Icon(QStringLiteral("icons/file.svg"), binary_);
    binary_icon->set_icon_size(theme.rem_px(1.5));
    binary_icon->set_color_role(&kit::ThemeColors::muted_foreground);
    binary_column->addWidget(binary_icon, 0, Qt::AlignHCenter);
    auto* binary_text = new kit::Label(QStringLiteral("Binary file preview is not available."), binary_);
    binary_text->set_text_size_rem(0.875);
    binary_text->set_color_role(&kit::ThemeColors::muted_foreground);
    binary_column->addWidget(binary_text, 0, Qt::AlignHCenter);
    binary_column->addStretch(1);
    states_->addWidget(binary_);

    split_ = new kit::ResizablePanels(Qt::Horizontal, states_);
    split_->setObjectName(QStringLiteral("github-repo-code-markdown-preview"));
    editor_area_ = new editor::EditorHost;
    editor_area_->setObjectName(QStringLiteral("github-repo-code-editor"));
    split_->add_panel(editor_area_, {400, 100, std::nullopt});
    preview_area_ = new QWidget;
    preview_area_->setObjectName(QStringLiteral("github-repo-code-preview"));
    filled_background(preview_area_);
    auto* preview_column = new QVBoxLayout(preview_area_);
    preview_column->setContentsMargins(0, 0, 0, 0);
    markdown_scroll_ = new kit::ScrollArea(preview_area_);
    // The body follows the viewport's width, so the Markdown is laid out for the space at hand as
    // the splitter is dragged.
    markdown_scroll_->setWidgetResizable(true);
    markdown_scroll_->setFrameShape(QFrame::NoFrame);
    auto* markdown_body = new QWidget;
    auto* markdown_column = new QVBoxLayout(markdown_body);
    markdown_column->setContentsMargins(pad, pad, pad, pad);
    markdown_ = new markdown::MarkdownView(markdown_body);
    markdown_->setObjectName(QStringLiteral("github-repo-code-markdown-preview-text"));
    // Top alignment keeps a short document at its own height instead of stretching it over the
    // viewport.
    markdown_column->addWidget(markdown_, 0, Qt::AlignTop);
    // The body was made without a parent; setWidget() hands it to the scroll area, which deletes
    // it.
    markdown_scroll_->setWidget(markdown_body);
    preview_column->addWidget(markdown_scroll_);
    // Shares the preview column with the Markdown scroll area. sync_preview() shows one and hides
    // the other, so each has the full height when it is in use.
    svg_states_ = new QStackedWidget(preview_area_);
    svg_picture_ = new PictureView(svg_states_);
    svg_picture_->setObjectName(QStringLiteral("github-repo-svg-preview"));
    svg_states_->addWidget(svg_picture_);
    svg_status_ = new CentredMessage(QStringLiteral("github-repo-svg-status"), false, svg_states_);
    svg_states_->addWidget(svg_status_);
    preview_column->addWidget(svg_states_);
    split_->add_panel(preview_area_, {400, 100, std::nullopt});
    states_->addWidget(split_);

    // The page can swap its editor for another object, and the host would go on showing the old
    // one without this. Passing `this` as the context ends the connection together with the
    // widget.
    connect(&page_, &GithubRepoPage::code_editor_replaced, this, [this] { attach_editor(); });
    attach_editor();
    sync();
}

RepoFileViewWidget::~RepoFileViewWidget() = default;

// Can be null as far as callers are concerned: focus_editor() checks it. attach_editor() uses it
// unchecked, but only right after show_editor() returned true.
editor::EditorWidget* RepoFileViewWidget::editor_view() const {
    return editor_area_->view();
}

// Sets the header's member pointers as it goes and leaves the texts empty; sync_header() fills
// them. The caller puts the returned widget into the column.
QWidget* RepoFileViewWidget::build_header() {
    const auto& theme = kit::theme();
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("github-repo-file-header"));
    header->setFixedHeight(HEADER_HEIGHT);
    paint_with_theme(header, &kit::ThemeColors::sidebar, &kit::ThemeColors::border);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(theme.rem_px(0.75), 0, theme.rem_px(0.75), 0);
    row->setSpacing(theme.rem_px(0.5));
    file_icon_ = new kit::Icon(QStringLiteral("icons/file.svg"), header);
    row->addWidget(file_icon_);
    file_name_ = new kit::Label(QString(), header);
    file_name_->setObjectName(QStringLiteral("github-repo-file-name"));
    file_name_->set_text_size_rem(0.875);
    row->addWidget(file_name_);
    file_folder_ = new kit::ElidedLabel(QString(), header);
    file_folder_->setObjectName(QStringLiteral("github-repo-file-folder"));
    file_folder_->set_text_size_rem(0.875);
    file_folder_->set_color_role(&kit::ThemeColors::muted_foreground);
    // The folder is the one item with a stretch, so it takes the spare width and pushes the commit
    // link and the Preview button to the right edge.
    row->addWidget(file_folder_, 1);

    commit_link_ = new ClickableRow(QStringLiteral("repo-code-commit-link"), header);
    commit_link_->set_hover_background(false);
    commit_link_->setMaximumWidth(COMMIT_LINK_MAX_WIDTH);
    auto* link_row = new QHBoxLayout(commit_link_);
    link_row->setContentsMargins(0, 0, 0, 0);
    link_row->setSpacing(theme.rem_px(0.25));
    auto* commit_icon = new kit::Icon(QStringLiteral("icons/git-commit-horizontal.svg"), commit_link_);
    commit_icon->set_icon_size(theme.rem_px(0.75));
    commit_icon->set_color_role(&kit::ThemeColors::link);
    link_row->addWidget(commit_icon);
    // Its full width while there is room; cut with an ellipsis where the header is narrow.
    commit_message_ = new kit::ElidedLabel(QString(), commit_link_);
    commit_message_->setObjectName(QStringLiteral("repo-code-commit-message"));
    commit_message_->set_text_size_rem(0.75);
    commit_message_->set_color_role(&kit::ThemeColors::link);
    link_row->addWidget(commit_message_, 1);
    connect(commit_link_, &ClickableRow::clicked, &page_, &GithubRepoPage::open_last_commit);
    row->addWidget(commit_link_, 0);

    preview_button_ = new kit::Button(QStringLiteral("Preview"), header);
    preview_button_->setObjectName(QStringLiteral("repo-code-markdown-preview"));
    preview_button_->set_button_size(kit::ButtonSize::Small);
    preview_button_->set_variant(kit::ButtonVariant::Ghost);
    // The click only tells the page. The button's selected look and its icon are set in
    // sync_header() from file_preview_on(), so the page stays the one place that knows whether the
    // preview is on.
    connect(preview_button_, &kit::Button::clicked, &page_, &GithubRepoPage::toggle_file_preview);
    row->addWidget(preview_button_);
    return header;
}

// Runs on each sync() as well as on a replaced editor, so it must be cheap to repeat. When
// show_editor() returns false nothing more is done; without that return, each sync() would add one
// more text_changed connection and one edit would refresh the preview many times.
void RepoFileViewWidget::attach_editor() {
    editor::Editor* editor = &page_.code_editor();
    if (!editor_area_->show_editor(editor)) return;
    // All bits set stands for "nothing rendered yet". Two editors count their revisions
    // separately: had the old one been rendered at revision 3 and the new one also stood at 3,
    // sync_preview() would take the old text for current.
    markdown_revision_ = ~std::uint64_t{0};
    editor_view()->setObjectName(QStringLiteral("github-repo-code-editor-view"));
    connect(editor, &editor::Editor::text_changed, this, [this] { sync_preview(); });
}

void RepoFileViewWidget::focus_editor() {
    if (auto* view = editor_view()) view->focus_text();
}

// With no file selected the header is hidden and its labels keep their last texts, unseen. The
// next selected file overwrites them.
void RepoFileViewWidget::sync_header() {
    const auto& path = page_.selected_file_path();
    header_->setVisible(path.has_value());
    if (!path) return;
    const auto& theme = kit::theme();
    const QString name = fw::to_qstring(path_file_name(*path));
    const QString folder = fw::to_qstring(path_folder(*path));
    // The same icon widget serves one file after another, so both branches set path, size and
    // colour. Leaving one out would carry over the look of the previous file, such as the muted
    // tint on an icon that should have no colour override.
    if (const auto icon = ui::file_icon_for_path(name)) {
        file_icon_->set_path(*icon);
        file_icon_->set_icon_size(16);
        file_icon_->set_color(std::nullopt);
    } else {
        file_icon_->set_path(QStringLiteral("icons/file.svg"));
        file_icon_->set_icon_size(theme.rem_px(0.75));
        file_icon_->set_color_role(&kit::ThemeColors::muted_foreground);
    }
    file_name_->setText(name);
    // A folder "src/kit" reads "- src/kit" after the name; an empty folder gives an empty text,
    // with no dash left standing alone.
    file_folder_->set_text(folder.isEmpty() ? QString() : QStringLiteral("- ") + folder);

    const auto& commit = page_.file_last_commit();
    // Both the commit and its message can be absent, and the link needs both, since the message is
    // all it shows.
    commit_link_->setVisible(commit && commit->message);
    if (commit && commit->message) {
        const QString message = fw::to_qstring(api::github_shared::commit_summary_line(*commit->message));
        commit_message_->set_text(message);
        // Without a web address the message still shows, but the row does not react to clicks.
        commit_link_->set_clickable(commit->html_url.has_value());
    }
    preview_button_->setVisible(page_.can_preview_file());
    preview_button_->set_selected(page_.file_preview_on());
    preview_button_->set_icon_path(page_.file_preview_on() ? QStringLiteral("icons/eye-off.svg")
                                                           : QStringLiteral("icons/eye.svg"));
    preview_button_->setEnabled(!page_.file_loading());
}

// The order of the branches is the priority: loading, the file's error, the tree's failure, a
// picture or binary file, text, and last the hint to select a file. An earlier state hides the
// later ones, so an error left from before is not shown while a file loads.
void RepoFileViewWidget::sync() {
    attach_editor();
    sync_header();
    // The tree also counts as loading while the repository's details are on their way and none are
    // there yet. If tree and file load together, the tree's text wins.
    const bool tree_loading = page_.file_tree_loading() || (!page_.details() && page_.details_loading());
    if (tree_loading || page_.file_loading()) {
        loading_->set_text(tree_loading ? QStringLiteral("Loading files...") : QStringLiteral("Loading file contents..."));
        states_->setCurrentWidget(loading_);
    } else if (page_.file_error()) {
        message_->set_text(fw::to_qstring(*page_.file_error()), true);
        states_->setCurrentWidget(message_);
    } else if (const auto failure = page_.file_tree_failure()) {
        message_->set_failure(*failure);
        states_->setCurrentWidget(message_);
    } else if (const auto& image = page_.file_image_preview()) {
        // Two levels of absence: an image preview that is there but empty means a file without a
        // picture to show, so the binary notice appears. A filled one whose image is null is a
        // picture still being decoded or one that failed, told apart by `decoding`.
        if (!*image) {
            states_->setCurrentWidget(binary_);
        } else {
            const bool shown = !(*image)->image.isNull();
            picture_->setVisible(shown);
            // A null image is passed on too, so the view does not keep the picture of the file
            // shown before.
            picture_->set_image(shown ? (*image)->image : QImage());
            picture_status_->setVisible(!shown);
            if ((*image)->decoding) picture_status_->set_text(QStringLiteral("Rendering image preview..."), false);
            else if (!shown) picture_status_->set_text(QStringLiteral("Unable to render image preview"), true);
            states_->setCurrentWidget(picture_area_);
        }
    } else if (page_.selected_file_path()) {
        const bool preview = page_.file_preview_on();
        // isHidden() tells whether the preview itself was hidden, whatever its parents do.
        // isVisible() would also be false while another state is in front, and widths the user had
        // dragged would be reset on the way back from loading.
        if (preview && preview_area_->isHidden()) {
            // The code and its preview start at equal widths each time the preview opens.
            preview_area_->show();
            // A width of 1005 with a handle of 5 gives 500 for each side. Before the first layout
            // the splitter can be narrower than its handle; the max() then yields 0 instead of a
            // negative size.
            const int half = std::max(0, split_->width() - split_->handleWidth()) / 2;
            split_->setSizes({half, half});
        }
        preview_area_->setVisible(preview);
        // Filled before the split comes to the front, so the preview of the previous file does not
        // flash up.
        sync_preview();
        states_->setCurrentWidget(split_);
    } else {
        message_->set_text(QStringLiteral("Select a file to view code"));
        states_->setCurrentWidget(message_);
    }
}

// Called from sync() and on each text change. With the preview off it returns before touching the
// revision, so text changed meanwhile is rendered when the preview is next opened.
void RepoFileViewWidget::sync_preview() {
    if (!page_.file_preview_on() || !page_.selected_file_path()) return;
    const bool svg = file_kind::is_svg_path(*page_.selected_file_path());
    markdown_scroll_->setVisible(!svg);
    svg_states_->setVisible(svg);
    if (svg) {
        const auto& preview = page_.svg_preview();
        if (preview.kind == SvgPreview::Kind::Image) {
            svg_picture_->set_image(preview.image);
            svg_states_->setCurrentWidget(svg_picture_);
        } else {
            // Whatever is neither an image nor an error counts as still rendering; the last
            // argument marks the text as an error.
            svg_status_->set_text(preview.kind == SvgPreview::Kind::Error ? fw::to_qstring(preview.error)
                                                                          : QStringLiteral("Rendering SVG preview..."),
                                  preview.kind == SvgPreview::Kind::Error);
            svg_states_->setCurrentWidget(svg_status_);
        }
        // Leaves markdown_revision_ alone, because it describes the text in the Markdown view,
        // which an SVG does not change.
        return;
    }
    const auto& editor = page_.code_editor();
    // sync() also runs for changes that leave the text as it was; an equal revision spares parsing
    // and laying out the document again.
    if (editor.text_revision() == markdown_revision_) return;
    markdown_revision_ = editor.text_revision();
    // The same links and pictures as the Readme tab, relative to the shown file's folder.
    markdown_->set_options(repository_markdown_options(
        page_, readme_base_url(page_.owner(), page_.repo(), page_.current_ref(), page_.selected_file_path())));
    markdown_->set_markdown(editor.text().to_string());
}

} // namespace nubex::workspace::github_repo_page
