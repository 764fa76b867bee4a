#pragma once

#include "kit/theme.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace nubex::kit {

class Avatar;
class Button;
class ImageLoader;
class Label;

// The three colours of a chip drawn in a colour of its own (a GitHub label's, say).
struct ChipColors {
    Hsla background;
    Hsla text;
    Hsla border;
    bool operator==(const ChipColors&) const = default;
};

// A rounded chip naming one thing: a label in its own colours, or a person with an avatar. It
// may carry a remove button with the kit's close icon, whose object name the owner sets
// (`remove_button()`); a click on it reports `remove_clicked`.
class LabelChip final : public QWidget {
    Q_OBJECT
public:
    explicit LabelChip(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const;
    void set_text(const QString& text);
    // None: the neutral secondary colours of the theme.
    void set_colors(std::optional<ChipColors> colors);
    std::optional<ChipColors> colors() const { return colors_; }
    // Shows the person's avatar before the text (its initials until the picture arrives).
    void set_avatar(const QString& name, const QString& url, ImageLoader* loader = nullptr);

    void set_removable(bool removable);
    void set_remove_enabled(bool enabled);
    // Null until the chip is made removable.
    Button* remove_button() const { return remove_; }
    Avatar* avatar() const { return avatar_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void remove_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply_colors();

    std::optional<ChipColors> colors_;
    Label* caption_;
    Avatar* avatar_ = nullptr;
    Button* remove_ = nullptr;
};

} // namespace nubex::kit
