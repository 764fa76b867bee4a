#pragma once

// Two small elements that colour a piece of state with one colour: a tinted notice with an
// icon, optional title and message (`StatusAlert`), and a pill-shaped state chip (`StatusTag`).

#include <optional>

#include <QFrame>
#include <QString>
#include <QWidget>

#include "kit/theme.h"

namespace nubex::kit {
class Icon;
class Label;
} // namespace nubex::kit

namespace nubex::ui {

// The alert's background: its colour at 0.12 of the colour's own alpha.
kit::Hsla status_alert_tint(kit::Hsla color);

class StatusAlert final : public QFrame {
    Q_OBJECT
public:
    // `id` becomes the object name; `message` is shown as plain text. A colour given as a rule
    // over the theme is looked up again when the theme changes, and the alert follows.
    StatusAlert(const QString& id, kit::ThemeColorRule color, const QString& message,
                QWidget* parent = nullptr);
    StatusAlert(const QString& id, kit::Hsla color, const QString& message,
                QWidget* parent = nullptr);

    StatusAlert& icon(const QString& icon_path);
    StatusAlert& title(const QString& title);

    // The colour in the theme now.
    kit::Hsla color() const;
    QString icon_path() const;
    std::optional<QString> title_text() const;
    QString message() const;

private:
    void apply_style();

    kit::ThemeColorRule color_;
    kit::Icon* icon_;
    QWidget* title_row_;
    kit::Label* title_;
    kit::Label* message_;
};

enum class StatusTagSize { XSmall, Small, Medium, Large };

struct StatusTagColors {
    kit::Hsla background, foreground, border;
    bool operator==(const StatusTagColors&) const = default;
};

// Filled: background the colour, text black above lightness 0.62 else white, no border.
// Outlined: background the colour at 0.12 alpha, text and border the colour.
StatusTagColors status_tag_colors(kit::Hsla color, bool outline);

class StatusTag final : public QWidget {
    Q_OBJECT
public:
    explicit StatusTag(kit::Hsla color, const QString& text = {}, QWidget* parent = nullptr);

    void set_size(StatusTagSize size);
    StatusTagSize size() const { return size_; }
    void set_color(kit::Hsla color);
    // A colour worked out from the theme (`&Theme::danger_text`), through theme changes.
    void set_color_role(kit::ThemeColorRule rule);
    // The colour in the theme now.
    kit::Hsla color() const { return role_ ? role_(kit::Theme::global()) : color_; }
    void set_outline(bool outline);
    void set_text(const QString& text);
    QString text() const { return text_; }
    StatusTagColors colors() const { return status_tag_colors(color(), outline_); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont caption_font() const;
    QMargins padding() const;

    kit::Hsla color_;
    kit::ThemeColorRule role_;
    QString text_;
    StatusTagSize size_ = StatusTagSize::Small;
    bool outline_ = false;
};

} // namespace nubex::ui
