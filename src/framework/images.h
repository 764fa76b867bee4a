#pragma once

#include <cstddef>

#include <QImage>
#include <QSize>

#include "core/error.h"

class QByteArray;

namespace nubex::fw {

// Largest decoded image, in megabytes of pixels, unless a caller asks for another limit.
inline constexpr int DEFAULT_IMAGE_ALLOCATION_LIMIT_MB = 256;

// Decodes an image (PNG, JPEG, GIF, WebP, TIFF, BMP, ICO, ...) from bytes. An image whose
// pixels would need more than `allocation_limit_mb` is refused before it is allocated. Safe
// to call on a pool thread.
[[nodiscard]] Result<QImage> decode_image(const QByteArray& bytes,
                                          int allocation_limit_mb = DEFAULT_IMAGE_ALLOCATION_LIMIT_MB);

// Renders an SVG document into an image. An empty `size` uses the document's own size; the
// result is refused when it would exceed `allocation_limit_mb`. Safe on a pool thread.
[[nodiscard]] Result<QImage> render_svg(const QByteArray& svg, QSize size = {},
                                        int allocation_limit_mb = DEFAULT_IMAGE_ALLOCATION_LIMIT_MB);

// Renders an SVG document at its own size, scaled down (keeping its proportions) so that
// neither side exceeds `max_side` pixels. Safe on a pool thread.
[[nodiscard]] Result<QImage> render_svg_within(const QByteArray& svg, int max_side,
                                               int allocation_limit_mb = DEFAULT_IMAGE_ALLOCATION_LIMIT_MB);

} // namespace nubex::fw
