#pragma once

// Small widgets the repository page's tabs share: centred messages, clickable rows and a
// picture drawn to fit.

#include <optional>
#include <string>

#include <QImage>
#include <QString>
#include <QWidget>

#include "kit/theme.h"
#include "markdown/view_options.h"
#include "workspace/services/failure_text.h"

namespace nubex::kit {
class Label;
}

namespace nubex::workspace::github_repo_page {

// Fills `widget` (by its object name) with a theme colour and draws its bottom border in another;
// either may be null. Follows theme changes.
void paint_with_theme(QWidget* widget, kit::Hsla kit::ThemeColors::*background,
                      kit::Hsla kit::ThemeColors::*bottom_border = nullptr);

class GithubRepoPage;

// How a Markdown view of the shown repository is set up, the README's and a Markdown file's
// preview alike: its links resolve against `base_url` (the document's raw-file folder) and go to
// the page first (a file of the repository opens in the Code tab, a GitHub link inside the
// program; Control held leaves them to the viewer), pictures load through the backend, and
// "#123" refers to the repository's issues.
markdown::MarkdownViewOptions repository_markdown_options(GithubRepoPage& page, std::optional<std::string> base_url);

// A column centred both ways with an optional spinner above a 0.875 rem text. `error` draws the
// text in the theme's error colour, otherwise in the muted colour.
class CentredMessage final : public QWidget {
    Q_OBJECT
public:
    CentredMessage(const QString& id, bool spinner, QWidget* parent = nullptr);
    void set_text(const QString& text, bool error = false);
    // A failure: its sentence in the error colour and its detail beneath in the muted colour.
    void set_failure(const FailureText& failure);
    QString text() const;

private:
    kit::Label* label_;
    kit::Label* detail_;
};

// A row the user clicks: a pointing hand, and the accent colour at 0.55 of its alpha behind it
// while hovered. Inert rows (`set_clickable(false)`) show neither and ignore clicks.
class ClickableRow final : public QWidget {
    Q_OBJECT
public:
    explicit ClickableRow(const QString& id, QWidget* parent = nullptr);
    void set_clickable(bool clickable);
    // Only the cursor and the click: for links, whose hover look is their own.
    void set_hover_background(bool on) { hover_background_ = on; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool clickable_ = true;
    bool hovered_ = false;
    bool hover_background_ = true;
};

// A picture as large as it fits, never larger than it is, centred, keeping its proportions.
class PictureView final : public QWidget {
public:
    explicit PictureView(QWidget* parent = nullptr);
    void set_image(QImage image);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

} // namespace nubex::workspace::github_repo_page
