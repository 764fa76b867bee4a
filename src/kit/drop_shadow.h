#pragma once

#include <vector>

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace nubex::kit {

// One layer of a box shadow, in logical pixels: offset, blur (the reach of the soft edge),
// spread (positive grows the shape, negative shrinks it) and colour.
struct ShadowLayer {
    int dx = 0;
    int dy = 0;
    int blur = 0;
    int spread = 0;
    QColor color;
};

// The medium shadow of floating panels (dropdown lists).
std::vector<ShadowLayer> medium_shadow();
// The large shadow of menus and pickers that float over text (emoji completion, reactions).
std::vector<ShadowLayer> large_shadow();

// A soft shadow drawn under another widget of the same parent (a panel on the window's
// overlay). It is a separate, translucent widget stacked right below its target and larger by
// the shadow's reach: it paints only the shadow, so whatever lies underneath is drawn as usual
// and shows through, and the target itself is painted untouched. It follows the target's
// geometry, visibility, stacking and parent, takes no input, and goes with the target.
class DropShadow final : public QWidget {
public:
    DropShadow(QWidget* target, std::vector<ShadowLayer> layers, qreal radius);

    QWidget* target() const { return target_; }
    // How far the shadow reaches beyond the target on every side.
    int margin() const { return margin_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    QImage render(QSize target_size) const;

    QPointer<QWidget> target_;
    std::vector<ShadowLayer> layers_;
    qreal radius_;
    int margin_;
    // Drawn again only when the target's size or the screen's scale changes.
    QImage image_;
    QSize image_for_;
};

} // namespace nubex::kit
