#pragma once

#include "core/error.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class QPainter;
class QRectF;

namespace nubex::kit {

// Fetches images for avatars. `done` runs on the UI thread, at most once, and never after
// `context` is destroyed. The program's loader fetches over HTTP off the UI thread; tests
// hand in a fake one.
class ImageLoader {
public:
    using Done = std::function<void(Result<QImage>)>;
    virtual ~ImageLoader() = default;
    virtual void load(const QString& url, QObject* context, Done done) = 0;
};

// An image loader over a blocking fetch (an HTTP GET, say): the fetch and the decoding run on
// the framework's pool for blocking work, the result comes back on the UI thread. `fetch`
// must be safe to call from any thread.
class FetchImageLoader final : public ImageLoader {
public:
    using Fetch = std::function<Result<QByteArray>(const std::string& url)>;
    explicit FetchImageLoader(Fetch fetch);
    void load(const QString& url, QObject* context, Done done) override;

private:
    Fetch fetch_;
};

// The loader avatars use unless given one; null until the program installs one (then
// avatars show initials only). The loader must outlive every avatar.
ImageLoader* image_loader();
void set_image_loader(ImageLoader* loader);

// The initials an avatar shows for `name`: the first character of its first two words.
QString avatar_initials(const QString& name);

// Paints an avatar into the square `rect`: the image clipped to a circle, or the initials on
// the muted colour when `image` is null or empty. For lists that paint their rows.
void paint_avatar(QPainter& painter, const QRectF& rect, const QString& name, const QImage* image);

// A round picture of a person: the image from its URL once loaded, the initials of the name
// until then (and when loading fails).
class Avatar : public QWidget {
    Q_OBJECT
public:
    explicit Avatar(QWidget* parent = nullptr);

    void set_name(const QString& name);
    QString initials() const;
    // Starts loading `url` (through `loader`, or the installed loader). A later call wins: the
    // result of an earlier load is dropped.
    void set_url(const QString& url, ImageLoader* loader = nullptr);
    QString url() const { return url_; }
    // The person a reused avatar shows now: their name, and their picture's URL (empty: none,
    // the initials show). The picture on show stays when the URL is the same one.
    void set_person(const QString& name, const QString& url);
    bool has_image() const { return !image_.isNull(); }
    void set_avatar_size(int px);

    QSize sizeHint() const override;

Q_SIGNALS:
    void image_changed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QString url_;
    QImage image_;
    quint64 generation_ = 0;
    int size_ = 24;
};

} // namespace nubex::kit
