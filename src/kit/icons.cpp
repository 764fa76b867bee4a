/*
 * Loads SVG icons by path, tints them and paints them as widgets. A paint goes from
 * Icon::paintEvent to render_icon, which looks in QPixmapCache first; on a miss it asks
 * asset_source() for the SVG text, puts the colour in and draws it at the screen's pixel ratio.
 * The active source is one pointer shared by the whole process, with the embedded set as the
 * fallback. Cache keys do not name the source, so installing another one has to empty the cache.
 */
#include "kit/icons.h"

#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <atomic>
#include <utility>

// The generated resource object lives in this static library; referencing its initialiser
// here keeps the linker from dropping it.
static void init_kit_icon_resources() {
    // The macro declares the function it calls, so it must be used outside any namespace; inside
    // nubex::kit it would name a function that does not exist there.
    Q_INIT_RESOURCE(kit_icons);
}

namespace nubex::kit {

namespace {

void ensure_resources() {
    // A function-local static is initialised once even when several threads arrive together, which
    // load() and list() rely on.
    static const bool once = [] {
        init_kit_icon_resources();
        return true;
    }();
    (void)once;
}

bool is_relative_asset_path(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find(':') != std::string_view::npos)
        return false;
    // Any ".." segment is refused so a path can never climb out of the asset root.
    size_t start = 0;
    // The loop runs while start equals the size too, so a trailing slash is seen: for "icons/" the
    // second round starts at 6, takes an empty segment and refuses the path. "icons/a.svg" gives
    // "icons" and "a.svg", then start is 12 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const auto seg = path.substr(start, end - start);
        if (seg == ".." || seg == "." || seg.empty()) return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::optional<QByteArray> KitAssets::load(std::string_view path) const {
    ensure_resources();
    if (!is_relative_asset_path(path)) return std::nullopt;
    // The length is passed along because a string_view need not end in a null character.
    QFile file(QStringLiteral(":/") + QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

std::vector<std::string> KitAssets::list(std::string_view prefix) const {
    ensure_resources();
    std::vector<std::string> out;
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // Dropping the leading ":/" turns ":/icons/close.svg" into "icons/close.svg", the form
        // load() takes.
        const std::string path = it.next().mid(2).toStdString();
        if (path.compare(0, prefix.size(), prefix) == 0) out.push_back(path);
    }
    // Qt's own resources (":/qt-project.org/...") never match an icon prefix, but an empty prefix
    // lists only the kit's folders.
    if (prefix.empty()) {
        std::erase_if(out, [](const std::string& p) { return p.rfind("qt-project.org/", 0) == 0; });
    }
    std::sort(out.begin(), out.end());
    return out;
}

namespace {
std::atomic<const AssetSource*> installed_source{nullptr};
} // namespace

const AssetSource& asset_source() {
    static const KitAssets kit_assets;
    // Acquire pairs with the release in set_asset_source: a thread that sees the new pointer also
    // sees the source fully built. A null pointer selects the kit's own set.
    const AssetSource* source = installed_source.load(std::memory_order_acquire);
    return source ? *source : kit_assets;
}

void set_asset_source(const AssetSource* source) {
    installed_source.store(source, std::memory_order_release);
    // Pixmaps drawn from the previous source must not be served for the new one.
    QPixmapCache::clear();
}

QPixmap render_icon(const QString& path, const QColor& color, int size, qreal device_pixel_ratio) {
    // Icons are drawn on every paint of every row and button: keep the rendered pixmaps.
    const QString key = QStringLiteral("nubex-icon:%1:%2:%3:%4")
                            .arg(path, color.name(QColor::HexArgb), QString::number(size),
                                 QString::number(device_pixel_ratio));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    const auto bytes = asset_source().load(path.toStdString());
    if (!bytes || size <= 0) return {};
    QByteArray svg = *bytes;
    // The SVG gets the colour without its alpha, which the painter's opacity adds below: #80ff0000
    // is written as #ff0000 and drawn at about half opacity. The cache key holds the alpha as
    // well, so two opacities of one colour stay apart.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {};
    // Rounded to the nearest device pixel: 16 at a ratio of 1.5 gives 24, and 13 at 1.5 gives 20
    // (19.5 rounded up).
    const int px = std::max(1, static_cast<int>(size * device_pixel_ratio + 0.5));
    QPixmap pixmap(px, px);
    pixmap.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is changed, cached and returned.
        QPainter painter(&pixmap);
        painter.setOpacity(color.alphaF());
        renderer.render(&painter);
    }
    // Set only after drawing, so the renderer above fills the full pixel size. From here on 24
    // pixels at a ratio of 1.5 count as 16 logical ones.
    pixmap.setDevicePixelRatio(device_pixel_ratio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

Icon::Icon(const QString& path, QWidget* parent) : QWidget(parent), path_(path) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&Theme::global(), &Theme::changed, this, [this] { update(); });
}

void Icon::set_path(const QString& path) {
    if (path_ == path) return;
    path_ = path;
    update();
}

void Icon::set_color(std::optional<Hsla> color) {
    // With a role set, color_ is already empty, so comparing colours alone would make
    // set_color(nullopt) return early and leave the role in force.
    if (color_ == color && !role_) return;
    color_ = color;
    role_ = nullptr;
    update();
}

void Icon::set_color_role(Hsla ThemeColors::*role) {
    set_color_role([role](const Theme& theme) { return theme.colors().*role; });
}

void Icon::set_color_role(ThemeColorRule rule) {
    role_ = std::move(rule);
    color_.reset();
    update();
}

Hsla Icon::color() const {
    const Theme& theme = Theme::global();
    return role_ ? role_(theme) : color_.value_or(theme.colors().foreground);
}

void Icon::set_icon_size(int px) {
    if (size_ == px) return;
    size_ = px;
    // The size policy is fixed to sizeHint(), so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize Icon::sizeHint() const { return {size_, size_}; }

void Icon::paintEvent(QPaintEvent*) {
    const QPixmap pm = render_icon(path_, color().to_qcolor(), size_, devicePixelRatioF());
    if (pm.isNull()) return;
    QPainter painter(this);
    // Centred, since the widget may be given more room than the icon's edge length.
    painter.drawPixmap((width() - size_) / 2, (height() - size_) / 2, pm);
}

} // namespace nubex::kit
