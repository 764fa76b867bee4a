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

// The kit's icon set: SVG documents embedded in the executable, addressed by relative
// "/"-separated paths such as "icons/git-branch.svg". Callable from any thread: it reads only
// constant embedded data.
class KitAssets {
public:
    // The file's bytes, or nothing when the kit carries no such file.
    static std::optional<QByteArray> load(std::string_view path);
    // Every embedded path that begins with `prefix`, sorted.
    static std::vector<std::string> list(std::string_view prefix);
};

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
    // Edge length in logical pixels; 16 by default.
    void set_icon_size(int px);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    std::optional<Hsla> color_;
    int size_ = 16;
};

} // namespace nubex::kit
