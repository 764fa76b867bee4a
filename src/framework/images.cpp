/*
 * Turns raster or SVG bytes into QImage values under a memory limit, and reports failures as
 * errors. The size-bounded SVG path only works out a target size and hands it to the plain SVG
 * path, which checks the limit and paints. The document is therefore parsed twice on that path.
 */
#include "framework/images.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include "framework/strings.h"

namespace nubex::fw {

Result<QImage> decode_image(const QByteArray& bytes, int allocation_limit_mb) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return fail("decode image");
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocation_limit_mb);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::unexpected(Error(to_std(reader.errorString())).context("decode image"));
    }
    return image;
}

Result<QImage> render_svg(const QByteArray& svg, QSize size, int allocation_limit_mb) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return fail("invalid SVG document");
    if (size.isEmpty()) size = renderer.defaultSize();
    if (size.isEmpty()) return fail("SVG document has no size");
    // Four bytes per ARGB32 pixel, counted in 64 bits because the product can overflow an int.
    // 8192 by 8192 is exactly 256 MiB and passes a limit of 256.
    const qint64 bytes = qint64(size.width()) * qint64(size.height()) * 4;
    if (bytes > qint64(allocation_limit_mb) * 1024 * 1024) {
        return fail("SVG image is too large to render");
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return fail("SVG image is too large to render");
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

Result<QImage> render_svg_within(const QByteArray& svg, int max_side, int allocation_limit_mb) {
    QSize size;
    {
        QSvgRenderer renderer(svg);
        if (!renderer.isValid()) return fail("invalid SVG document");
        size = renderer.defaultSize();
    }
    if (size.isEmpty()) return fail("SVG document has no size");
    if (size.width() > max_side || size.height() > max_side) size.scale(max_side, max_side, Qt::KeepAspectRatio);
    // A very flat document can round to nothing: 1000x4 within 100 scales to 100x0, which
    // render_svg would take as empty and replace with the full default size. The one-pixel minimum
    // prevents that.
    return render_svg(svg, size.expandedTo(QSize(1, 1)), allocation_limit_mb);
}

} // namespace nubex::fw
