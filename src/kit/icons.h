#pragma once

#include "kit/theme.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPixmap;

namespace nubex::kit {

// Where icons and other SVG assets come from, by relative "/"-separated path such as
// "icons/git-branch.svg". Implementations are callable from any thread.
class AssetSource {
public:
    virtual ~AssetSource() = default;
    // The file's bytes, or nothing when the source has no such file.
    virtual std::optional<QByteArray> load(std::string_view path) const = 0;
    // Every path that begins with `prefix`, sorted.
    virtual std::vector<std::string> list(std::string_view prefix) const = 0;
};

// The kit's own icon set: SVG documents embedded in the executable. It reads only constant
// embedded data.
class KitAssets final : public AssetSource {
public:
    std::optional<QByteArray> load(std::string_view path) const override;
    std::vector<std::string> list(std::string_view prefix) const override;
};

// The source every kit widget loads icons from: the installed one, else the kit's own set.
// The program installs its own source (which falls back to the kit's) once at start, on the UI
// thread; the source must outlive every use.
const AssetSource& asset_source();
void set_asset_source(const AssetSource* source);

// Renders an icon in `color` (the drawings paint with "currentColor") at `size` logical
// pixels for a screen of the given pixel ratio. An unknown path gives a null pixmap.
QPixmap render_icon(const QString& path, const QColor& color, int size, qreal device_pixel_ratio = 1);

// A square icon drawn in a theme colour (the foreground unless set).
class Icon final : public QWidget {
    Q_OBJECT
public:
    explicit Icon(const QString& path, QWidget* parent = nullptr);

    const QString& path() const { return path_; }
    void set_path(const QString& path);
    void set_color(std::optional<Hsla> color);
    // Drawn in the current theme's colour of that role, through theme changes.
    void set_color_role(Hsla ThemeColors::*role);
    // The same for a colour worked out from the theme (`&Theme::danger_text`).
    void set_color_role(ThemeColorRule rule);
    // The colour it draws in now.
    Hsla color() const;
    // Edge length in logical pixels; 16 by default.
    void set_icon_size(int px);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    std::optional<Hsla> color_;
    ThemeColorRule role_;
    int size_ = 16;
};

} // namespace nubex::kit
