#include "kit/avatar.h"

#include "kit/theme.h"

#include "core/text_case.h"

#include "framework/images.h"
#include "framework/task.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace nubex::kit {

namespace {
ImageLoader* installed_loader = nullptr;
} // namespace

FetchImageLoader::FetchImageLoader(Fetch fetch) : fetch_(std::move(fetch)) {}

void FetchImageLoader::load(const QString& url, QObject* context, Done done) {
    // Avatars are small; a picture above this many megabytes of pixels is refused.
    constexpr int AVATAR_ALLOCATION_LIMIT_MB = 64;
    fw::spawn_blocking([fetch = fetch_, url = url.toStdString()]() -> Result<QImage> {
        auto bytes = fetch(url);
        if (!bytes) return std::unexpected(std::move(bytes).error());
        return fw::decode_image(*bytes, AVATAR_ALLOCATION_LIMIT_MB);
    })
        .then(context, [done = std::move(done)](Result<QImage> image) { done(std::move(image)); })
        // The continuation is tied to `context`: a gone avatar never hears of the result.
        .detach();
}

ImageLoader* image_loader() {
    return installed_loader;
}

void set_image_loader(ImageLoader* loader) {
    installed_loader = loader;
}

Avatar::Avatar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("avatar"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&Theme::global(), &Theme::changed, this, [this] { update(); });
}

void Avatar::set_name(const QString& name) {
    if (name_ == name) return;
    name_ = name;
    setAccessibleName(name);
    update();
}

QString Avatar::initials() const {
    return avatar_initials(name_);
}

QString avatar_initials(const QString& name) {
    QString out;
    const auto words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The first character of the first two words, upper-cased whatever the script; whole
    // characters, so an emoji or a letter written with a combining accent stays whole.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i)
        out += QString::fromStdString(text_case::upper_first_character(words[i].toStdString()));
    return out;
}

void Avatar::set_url(const QString& url, ImageLoader* loader) {
    url_ = url;
    const quint64 generation = ++generation_;
    if (!image_.isNull()) {
        image_ = QImage();
        Q_EMIT image_changed();
        update();
    }
    if (!loader) loader = installed_loader;
    if (url.isEmpty() || !loader) return;
    loader->load(url, this, [this, generation](Result<QImage> result) {
        if (generation != generation_ || !result || result->isNull()) return;
        image_ = std::move(*result);
        Q_EMIT image_changed();
        update();
    });
}

void Avatar::set_person(const QString& name, const QString& url) {
    set_name(name);
    if (url != url_) set_url(url);
}

void Avatar::set_avatar_size(int px) {
    if (size_ == px) return;
    size_ = px;
    updateGeometry();
    update();
}

QSize Avatar::sizeHint() const {
    return {size_, size_};
}

void paint_avatar(QPainter& p, const QRectF& r, const QString& name, const QImage* image) {
    p.save();
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(r);
    p.setClipPath(circle, Qt::IntersectClip);
    const auto& c = Theme::global().colors();
    if (image && !image->isNull()) {
        p.drawImage(r, *image);
    } else {
        p.fillRect(r, c.muted.to_qcolor());
        QFont f = p.font();
        f.setPixelSize(std::max(1, static_cast<int>(r.height() * 2 / 5)));
        p.setFont(f);
        p.setPen(c.muted_foreground.to_qcolor());
        p.drawText(r, Qt::AlignCenter, avatar_initials(name));
    }
    p.restore();
}

void Avatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    const int side = std::min(width(), height());
    const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    paint_avatar(p, r, name_, &image_);
}

} // namespace nubex::kit
