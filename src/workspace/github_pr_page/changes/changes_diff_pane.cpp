/*
 * Shows the file selected in a pull request's changes, or a local project file, under a header
 * with its name and controls. The area below is a stack of four faces: a loading notice, a
 * message, a picture or binary notice, and the editor with an optional preview beside it. The
 * header's buttons just call the changes model; the page's changed signal then runs the sync,
 * which renews the editor if it was replaced, then the header, then picks the face. A replaced
 * editor also takes a direct path, because its view must go before the editor does.
 */
#include "workspace/github_pr_page/changes/changes_diff_pane.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "editor/editor.h"
#include "editor/editor_host.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/code_shaping.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/scroll_area.h"
#include "kit/resizable_panels.h"
#include "kit/theme.h"
#include "markdown/markdown_view.h"
#include "ui/file_icons.h"
#include "workspace/config/file_kind.h"
#include "workspace/github_pr_page/changes/changes_model.h"
#include "workspace/github_pr_page/changes/changes_style.h"
#include "workspace/github_pr_page/github_pr_page.h"

namespace nubex::workspace::github_pr_page {

// A picture fitted into the widget, centred; without one, the preview frame: a box 280 px
// wide (never wider than the room) holding a message in the given colour.
class PreviewImage final : public QWidget {
  public:
    // The ignored size policy keeps the picture's size out of the layout: the widget takes the
    // room it is given, and painting fits the picture to it.
    explicit PreviewImage(QWidget* parent = nullptr) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    }
    // Drops any message, so picture and message never show together. A null image therefore leaves
    // the widget blank.
    void set_image(QImage image) {
        image_ = std::move(image);
        message_.clear();
        update();
    }
    // The colour is stored as a value, so after a theme change the message has to be set again;
    // the pane's sync does that.
    void set_message(QString message, kit::Hsla color) {
        image_ = QImage();
        message_ = std::move(message);
        color_ = color;
        update();
    }
    const QImage& image() const { return image_; }
    const QString& message() const { return message_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!image_.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // Bounding the target by the picture's own size first means a picture is shrunk but
            // never enlarged. In a widget of 400 x 400, a picture of 800 x 400 becomes 400 x 200
            // and starts 100 px down, while one of 100 x 50 keeps its size.
            const QSize size =
                image_.size().scaled(image_.size().boundedTo(this->size()), Qt::KeepAspectRatio);
            painter.drawImage(
                QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size),
                image_);
            return;
        }
        if (message_.isEmpty()) return;
        const int w = std::min(280, width());
        const int pad = kit::theme().rem_px(0.75);
        QFont font = kit::theme().ui_font();
        font.setPixelSize(kit::theme().rem_px(0.875));
        painter.setFont(font);
        // One line of text with the padding above and below: a line of 18 px and a pad of 12 px
        // make a box 42 px high.
        const int h = QFontMetrics(font).height() + 2 * pad;
        const QRect box((width() - w) / 2, (height() - h) / 2, w, h);
        painter.setPen(color_.to_qcolor());
        painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, message_);
    }

  private:
    QImage image_;
    QString message_;
    kit::Hsla color_;
};

namespace {

// The narrowest the diff and the preview beside it get, and the divider between them.
constexpr int PREVIEW_SIDE_MIN = 100;
// Also taken off the pane's width when the two sides are halved. The divider's style uses 2 px on
// each side as margin, which leaves a line of 1 px.
constexpr int PREVIEW_DIVIDER_WIDTH = 5;

// The id becomes the object name. An empty tooltip is not set, for buttons whose tooltip is filled
// in later or not used.
kit::Button* header_button(const QString& id, const QString& label, const QString& tooltip,
                           QWidget* parent) {
    auto* button = new kit::Button(label, parent);
    button->setObjectName(id);
    button->set_variant(kit::ButtonVariant::Ghost);
    button->set_button_size(kit::ButtonSize::Small);
    if (!tooltip.isEmpty()) button->set_tooltip(tooltip);
    return button;
}

} // namespace

// Builds all faces once; afterwards sync only switches between them and fills them. The page and
// its changes model are held by reference and must outlive the pane's use of them.
ChangesDiffPane::ChangesDiffPane(GithubPrDetailsPage& page, QWidget* parent)
    : QWidget(parent), page_(page), changes_(page.changes()) {
    setObjectName(QStringLiteral("github-pr-diff-pane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(build_header());

    faces_ = new QStackedWidget(this);
    // The helper hands the label back through its second argument, so the label can be named on
    // the next line and filled by sync_content later.
    loading_ = message_face(true, &loading_text_, faces_);
    loading_text_->setObjectName(QStringLiteral("github-pr-diff-loading"));
    faces_->addWidget(loading_);
    message_face_ = message_face(false, &message_, faces_);
    message_->setObjectName(QStringLiteral("github-pr-diff-message"));
    faces_->addWidget(message_face_);

    // Holds the picture and the binary notice one above the other; sync_content shows one and
    // hides the other.
    picture_face_ = new QWidget(faces_);
    auto* picture_column = new QVBoxLayout(picture_face_);
    picture_ = new PreviewImage(picture_face_);
    picture_->setObjectName(QStringLiteral("github-pr-image-preview"));
    picture_column->addWidget(picture_, 1);
    // A binary file: the kit's file icon above the notice, in the middle of the pane.
    picture_note_ = new QWidget(picture_face_);
    picture_note_->setObjectName(QStringLiteral("github-pr-binary-preview"));
    auto* note_column = new QVBoxLayout(picture_note_);
    note_column->setSpacing(kit::theme().rem_px(0.5));
    note_column->addStretch(1);
    auto* note_icon = new kit::Icon(QStringLiteral("icons/file.svg"), picture_note_);
    note_icon->setObjectName(QStringLiteral("github-pr-binary-preview-icon"));
    note_icon->set_icon_size(kit::theme().rem_px(1.5));
    note_icon->set_color_role(&kit::ThemeColors::muted_foreground);
    note_column->addWidget(note_icon, 0, Qt::AlignHCenter);
    auto* note_text =
        new kit::Label(QStringLiteral("Binary file preview is not available."), picture_note_);
    note_text->setObjectName(QStringLiteral("github-pr-binary-preview-text"));
    note_text->setAlignment(Qt::AlignCenter);
    note_text->set_text_size_rem(0.875);
    note_text->set_color_role(&kit::ThemeColors::muted_foreground);
    note_column->addWidget(note_text);
    note_column->addStretch(1);
    picture_column->addWidget(picture_note_, 1);
    faces_->addWidget(picture_face_);

    // The editor, with the Markdown or SVG preview beside it when that is on.
    editor_face_ = new kit::ResizablePanels(Qt::Horizontal, faces_);
    editor_face_->setObjectName(QStringLiteral("github-pr-markdown-preview"));
    // The host stays for the life of the pane, while the editor shown in it is exchanged by
    // rebuild_editor.
    editor_host_ = new editor::EditorHost(editor_face_);
    // Beside a preview, each side keeps a width to read and work in; the divider between them
    // is dragged.
    editor_face_->add_panel(editor_host_, {0, PREVIEW_SIDE_MIN, std::nullopt});
    // Holds both kinds of preview, the Markdown text and the SVG picture with its status line.
    // Sync_content shows the parts of one kind at a time.
    preview_panel_ = new QWidget(editor_face_);
    auto* preview_column = new QVBoxLayout(preview_panel_);
    const int pad = kit::theme().rem_px(1);
    preview_column->setContentsMargins(pad, pad, pad, pad);
    markdown_scroll_ = new kit::ScrollArea(preview_panel_);
    markdown_scroll_->setObjectName(QStringLiteral("github-pr-markdown-preview-scroll"));
    markdown_scroll_->setWidgetResizable(true);
    markdown_scroll_->setFrameShape(QFrame::NoFrame);
    auto* markdown_body = new QWidget;
    auto* markdown_column = new QVBoxLayout(markdown_body);
    markdown_column->setContentsMargins(0, 0, 0, 0);
    markdown_ = new markdown::MarkdownView(markdown_body);
    markdown_->setObjectName(QStringLiteral("github-pr-markdown-preview-text"));
    markdown_column->addWidget(markdown_, 0, Qt::AlignTop);
    markdown_column->addStretch(1);
    // Comes after the layout is filled, because a scroll area expects its widget to have its
    // layout already. The scroll area then owns the body, which was created without a parent.
    markdown_scroll_->setWidget(markdown_body);
    preview_column->addWidget(markdown_scroll_, 1);
    svg_ = new PreviewImage(preview_panel_);
    svg_->setObjectName(QStringLiteral("github-pr-svg-preview"));
    preview_column->addWidget(svg_, 1);
    svg_status_ = new kit::Label(QString(), preview_panel_);
    svg_status_->setAlignment(Qt::AlignCenter);
    preview_column->addWidget(svg_status_);
    editor_face_->add_panel(preview_panel_, {0, PREVIEW_SIDE_MIN, std::nullopt});
    editor_face_->setHandleWidth(PREVIEW_DIVIDER_WIDTH);
    // A line in the middle of a wider handle: easy to grab, drawn as thin as the others.
    const auto divider_style = [face = editor_face_] {
        const auto& colors = kit::theme().colors();
        face->setStyleSheet(
            QStringLiteral("QSplitter::handle { background: %1; border-left: 2px solid %2;"
                           " border-right: 2px solid %2; }")
                .arg(colors.border.css(), colors.background.css()));
    };
    // Applied once by hand for the present colours; the connection below covers later theme
    // changes.
    divider_style();
    connect(&kit::theme(), &kit::Theme::changed, editor_face_, divider_style);
    faces_->addWidget(editor_face_);
    column->addWidget(faces_, 1);

    connect(&page_, &GithubPrDetailsPage::changed, this, &ChangesDiffPane::sync);
    // Message texts and the status letter get their colours as values, so a theme change needs a
    // full sync to colour them again.
    connect(&kit::theme(), &kit::Theme::changed, this, &ChangesDiffPane::sync);
    // At once, not at the next redraw: the old editor goes after this turn, its view before it.
    connect(&changes_, &GithubPrChanges::diff_editor_replaced, this,
            &ChangesDiffPane::rebuild_editor);
    // Gives the pane its first header and face without waiting for the page to report a change.
    sync();
}

// Creates the header's controls with their fixed parts. Labels, icons and tooltips that depend on
// the file or the view settings are left blank for sync_header.
QWidget* ChangesDiffPane::build_header() {
    const auto& theme = kit::theme();
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("github-pr-diff-header"));
    header_->setFixedHeight(40);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(theme.rem_px(0.75), 0, theme.rem_px(0.75), 0);
    row->setSpacing(theme.rem_px(0.5));
    status_letter_ = new kit::Label(QString(), header_);
    status_letter_->setObjectName(QStringLiteral("github-pr-diff-status"));
    // A fixed width keeps the file name in the same place whichever status letter stands before
    // it.
    status_letter_->setFixedWidth(15);
    status_letter_->set_text_size_rem(0.75);
    row->addWidget(status_letter_);
    file_icon_ = new kit::Icon(QStringLiteral("icons/file.svg"), header_);
    row->addWidget(file_icon_);
    // A name too long for the header ends in "…" and shows whole as its tooltip; the folder
    // gives way first.
    file_name_ = new kit::ElidedLabel(QString(), header_);
    file_name_->setObjectName(QStringLiteral("github-pr-diff-file-name"));
    file_name_->set_text_size_rem(0.875);
    kit::show_as_typed(*file_name_);
    row->addWidget(file_name_);
    folder_ = new kit::ElidedLabel(QString(), header_);
    folder_->setObjectName(QStringLiteral("github-pr-diff-file-folder"));
    folder_->set_text_size_rem(0.875);
    kit::show_as_typed(*folder_);
    folder_->set_color_role(&kit::ThemeColors::muted_foreground);
    // This is what makes the folder give way: with the width ignored, its text asks for no room,
    // and the stretch below hands it whatever the other controls leave.
    folder_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(folder_, 1);

    prev_ = header_button(QStringLiteral("pr-review-comment-prev"), QString(),
                          QStringLiteral("Previous comment"), header_);
    prev_->set_icon_path(QStringLiteral("icons/arrow-up.svg"));
    connect(prev_, &QAbstractButton::clicked, this, [this] { changes_.previous_review_comment(); });
    row->addWidget(prev_);
    next_ = header_button(QStringLiteral("pr-review-comment-next"), QString(),
                          QStringLiteral("Next comment"), header_);
    next_->set_icon_path(QStringLiteral("icons/arrow-down.svg"));
    connect(next_, &QAbstractButton::clicked, this, [this] { changes_.next_review_comment(); });
    row->addWidget(next_);
    whitespace_ = header_button(QStringLiteral("pr-whitespace-toggle"),
                                QStringLiteral("Whitespace"), QString(), header_);
    connect(whitespace_, &QAbstractButton::clicked, this, [this] { changes_.toggle_whitespace(); });
    row->addWidget(whitespace_);
    layout_ = header_button(QStringLiteral("pr-diff-toggle"), QString(), QString(), header_);
    connect(layout_, &QAbstractButton::clicked, this, [this] { changes_.set_split_diff_view(); });
    row->addWidget(layout_);
    preview_ = header_button(QStringLiteral("pr-markdown-preview"), QStringLiteral("Preview"),
                             QString(), header_);
    connect(preview_, &QAbstractButton::clicked, this, [this] { changes_.toggle_file_preview(); });
    row->addWidget(preview_);
    return header_;
}

// The view changes when the editor is replaced, so callers should ask again and not keep the
// pointer.
editor::EditorWidget* ChangesDiffPane::editor_widget() const {
    return editor_host_->view();
}

// Runs from the replacement signal and from sync. Storing the revision tells the next sync that
// the current editor is already shown, so it is not put into the host twice.
void ChangesDiffPane::rebuild_editor() {
    editor_host_->show_editor(&changes_.diff_editor());
    editor_revision_ = changes_.diff_editor_revision();
}

// The editor comes first, because sync_content shows it and compares the stored editor revision to
// decide whether the Markdown is out of date.
void ChangesDiffPane::sync() {
    if (changes_.diff_editor_revision() != editor_revision_) rebuild_editor();
    sync_header();
    sync_content();
}

void ChangesDiffPane::sync_header() {
    const auto& file = changes_.selected_file();
    const auto& local = changes_.selected_local_file();
    // A pull request file wins over a local one when both are set; sync_content follows the same
    // order.
    const std::optional<std::string> path = file ? std::optional<std::string>(file->path) : local;
    header_->setVisible(path.has_value());
    // With nothing selected the whole header is hidden, so its controls may keep their old state
    // until the next file.
    if (!path) return;
    const QString full = fw::to_qstring(*path);
    // For "src/api/client.h" the slash is at 7, which gives the name "client.h" and the folder
    // "src/api". Without a slash the index is -1 and the whole path is the name; a slash at 0
    // gives an empty folder.
    const int slash = static_cast<int>(full.lastIndexOf(QLatin1Char('/')));
    const QString name = slash < 0 ? full : full.mid(slash + 1);
    const QString folder = slash <= 0 ? QString() : full.left(slash);
    // A local project file is not part of the diff and so has no status to show.
    status_letter_->setVisible(file != nullptr);
    if (file) {
        status_letter_->setText(file_status_letter(file->status));
        status_letter_->set_color(file_status_color(file->status));
    }
    file_icon_->set_path(ui::file_icon_for_path(name).value_or(QStringLiteral("icons/file.svg")));
    file_name_->set_text(name);
    folder_->set_text(folder.isEmpty() ? QString() : QStringLiteral("- ") + folder);

    const bool loading = changes_.file_loading();
    const bool previewable = changes_.shown_file_previewable();
    const bool preview_on = changes_.file_preview_enabled();
    // These four controls act on the diff and are hidden for a local file. The whitespace button
    // gets a second, stricter rule further down, which has to come after this loop.
    for (auto* button : {prev_, next_, whitespace_, layout_})
        button->setVisible(file != nullptr);
    // Loading counts as having no comments, so the arrows stay off until the file is there, even
    // if the list is already filled.
    const bool no_comments = changes_.review_comment_navigation().empty() || loading;
    prev_->setEnabled(!no_comments);
    next_->setEnabled(!no_comments);
    // Whitespace means nothing for a picture or binary preview, so the button is hidden there too.
    whitespace_->setVisible(file != nullptr && !changes_.file_preview());
    whitespace_->setEnabled(!loading);
    // Icon and tooltip name what a click will do and not the present state: with whitespace
    // hidden, the button offers to show it.
    const bool hidden = page_.hide_whitespace();
    whitespace_->set_icon_path(hidden ? QStringLiteral("icons/eye.svg")
                                      : QStringLiteral("icons/eye-off.svg"));
    whitespace_->set_tooltip(hidden ? QStringLiteral("Show whitespace changes")
                                    : QStringLiteral("Hide whitespace changes"));
    // The split setting counts only where the file allows it. The label names the layout a click
    // leads to, so a split diff offers "Inline"; with the setting on but a file that cannot be
    // split, it reads "Split" and is disabled.
    const bool split = page_.split_diff_view() && changes_.split_applicable();
    layout_->set_label(split ? QStringLiteral("Inline") : QStringLiteral("Split"));
    layout_->set_icon_path(split ? QStringLiteral("icons/panel-left-close.svg")
                                 : QStringLiteral("icons/panel-left.svg"));
    layout_->setEnabled(!loading && changes_.split_applicable());
    // The local file's preview button is the same control under its own id.
    preview_->setObjectName(file ? QStringLiteral("pr-markdown-preview")
                                 : QStringLiteral("pr-local-project-preview"));
    // Depends on the file's kind and not on where it comes from, so this button is also offered
    // for a local file.
    preview_->setVisible(previewable);
    preview_->setEnabled(!loading);
    preview_->set_selected(preview_on);
    preview_->set_icon_path(preview_on ? QStringLiteral("icons/eye-off.svg")
                                       : QStringLiteral("icons/eye.svg"));
}

// Chooses one face by the first rule that applies: loading, error, picture, editor, and last the
// notices for no selection. The order matters, since a later rule assumes the earlier ones did not
// hold.
void ChangesDiffPane::sync_content() {
    const auto& file = changes_.selected_file();
    const auto& local = changes_.selected_local_file();
    const bool selected = file || local;
    const auto show = [this](const QString& text, bool error) {
        show_message(message_, text, error);
        faces_->setCurrentWidget(message_face_);
    };
    const auto loading = [this](const QString& text) {
        loading_text_->setText(text);
        faces_->setCurrentWidget(loading_);
    };
    // Checked before the error, so an error is not shown while a file is loading. The local
    // wording appears when a local file is the sole selection; with both set, the pull request
    // file's wording is used.
    if (changes_.file_loading())
        return loading(!local || file ? QStringLiteral("Loading file contents...")
                                      : QStringLiteral("Loading local file..."));
    if (const auto& error = changes_.file_error()) return show(fw::to_qstring(*error), true);
    if (selected && changes_.file_preview()) {
        const FilePreview& preview = *changes_.file_preview();
        // Until decoding ends there may be no image yet, which the lines below would take for a
        // binary file.
        if (preview.decoding) return loading(QStringLiteral("Rendering image preview..."));
        picture_->setVisible(preview.image.has_value());
        picture_note_->setVisible(!preview.image);
        // No image at all means a binary file and its notice. An image that is present but null,
        // or came with a decode error, is a picture that failed and gets the error message
        // instead.
        if (preview.image) {
            if (preview.decode_error || preview.image->isNull())
                picture_->set_message(QStringLiteral("Unable to render image preview"),
                                      kit::theme().danger_text());
            else
                picture_->set_image(*preview.image);
        }
        faces_->setCurrentWidget(picture_face_);
        return;
    }
    if (selected) {
        // The switch alone is not enough: it can be on while the selected file is of a kind
        // without a preview.
        const bool preview = changes_.file_preview_enabled() && changes_.shown_file_previewable();
        // Asks whether the panel itself was hidden, not whether it can be seen. While another face
        // is in front the panel is invisible without being hidden, and that must not reset the
        // divider.
        if (preview && preview_panel_->isHidden()) {
            // The preview opens where the divider was when it was turned off; the first time on
            // half of the pane, not at whatever width its text asks for.
            preview_panel_->setVisible(true);
            // A pane 805 px wide gives (805 - 5) / 2 = 400 px for each side; a pane narrower than
            // the divider gives 0 and not a negative size. The panel is shown first, because a
            // splitter gives a hidden panel no room.
            const int half = std::max(editor_face_->width() - PREVIEW_DIVIDER_WIDTH, 0) / 2;
            editor_face_->setSizes(preview_sizes_.value_or(QList<int>{half, half}));
        } else if (!preview && !preview_panel_->isHidden()) {
            // Has to be read before the panel is hidden below, since a splitter reports 0 for a
            // hidden panel and that width would be restored next time.
            preview_sizes_ = editor_face_->sizes();
        }
        preview_panel_->setVisible(preview);
        if (preview) {
            const auto path = file ? file->path : *local;
            const bool svg = file_kind::is_svg_path(path);
            markdown_scroll_->setVisible(!svg);
            svg_->setVisible(svg);
            svg_status_->setVisible(svg);
            const auto revision = changes_.diff_editor().text_revision();
            if (svg) {
                // The render is asked for before the state is read, so the branches below see the
                // state this request left: an image, a failure, or still at work.
                changes_.render_svg_preview();
                const auto& state = changes_.svg_preview();
                // Removes the waiting text of an earlier run; the last branch sets it again if
                // rendering is still going on.
                svg_status_->setText(QString());
                if (const auto* image = std::get_if<QImage>(&state)) {
                    svg_->set_image(*image);
                } else if (const auto* failed = std::get_if<SvgFailed>(&state)) {
                    svg_->set_message(fw::to_qstring(failed->message), kit::theme().danger_text());
                } else {
                    // Clears both the old picture and an old error, so the waiting text stands
                    // alone and the previous file's picture does not linger.
                    svg_->set_image(QImage());
                    show_message(svg_status_, QStringLiteral("Rendering SVG preview..."), false);
                }
            } else if (std::pair(editor_revision_, revision) != markdown_shown_) {
                // A file's Markdown shows a soft line break as a space, as a README does.
                auto options = page_.markdown_options();
                // Changes a copy, so the page's own options keep their line-break setting.
                options.hard_breaks = false;
                markdown_->set_options(std::move(options));
                markdown_->set_markdown(changes_.diff_editor().text().to_string());
                // Both revisions are needed: a new editor may have the same text revision as the
                // old one, as in (3, 1) and then (4, 1). While the pair is unchanged, a sync
                // leaves the Markdown view alone and does not parse the text again.
                markdown_shown_ = {editor_revision_, revision};
            }
        }
        // Comes last, when the preview beside the editor is already set up.
        faces_->setCurrentWidget(editor_face_);
        return;
    }
    // From here on nothing is selected. A ready local project decides the notice first, and the
    // state of the pull request's file list counts only without one.
    const bool ready = changes_.local_project_ready();
    if (ready && changes_.local_files_loading())
        return loading(QStringLiteral("Loading project files..."));
    if (ready && changes_.local_files_error())
        return show(fw::to_qstring(*changes_.local_files_error()), true);
    if (ready) return show(QStringLiteral("Select a file to view it"), false);
    if (page_.files_loading()) return loading(QStringLiteral("Loading diff..."));
    if (const auto& error = page_.files_error()) return show(fw::to_qstring(*error), true);
    // Reached when no local project is ready and the file list is neither loading nor failed.
    show(QStringLiteral("Select a file to view diff"), false);
}

} // namespace nubex::workspace::github_pr_page
