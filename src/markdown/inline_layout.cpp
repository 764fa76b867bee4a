/*
 * Lays out inline content that holds pictures and returns the height it took. display_address
 * settles which address to show, picture asks the image store for its state and works out a size,
 * and place or place_picture moves the item into the output once its position is known. A picture
 * that is loading or failed takes the size of a placeholder, and the addresses still loading are
 * listed in the output. mixed_inlines wraps its rows and gives some pictures a row of their own,
 * while badge_row keeps everything on one line.
 */
#include "markdown/layouter.h"

#include "core/utf8.h"
#include "framework/strings.h"
#include "markdown/core/content_hash.h"
#include "markdown/core/inline_images.h"
#include "markdown/image_store.h"

#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace nubex::markdown {
namespace {

constexpr qreal LINE_SPACER = 14;
constexpr qreal PLACEHOLDER_HEIGHT = 18;
constexpr qreal BADGE_HEIGHT = 18;
constexpr qreal MAX_INLINE_PICTURE_HEIGHT = 420;

std::string hex(std::uint64_t value) {
    // A 64-bit value has at most 16 hex digits; the last byte is for the terminator.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%" PRIx64, value);
    return buffer;
}

// A row of a mixed paragraph: text pieces and pictures side by side, wrapping as needed.
struct RowItem {
    std::optional<TextPiece> text;
    std::optional<std::size_t> picture; // index into the pending pictures
    QSizeF size;
};

// Any width or height attribute, even one that does not parse, gives the picture its own row, as
// does a user attachment.
bool is_block_picture(const MarkdownImage& image) {
    return image.width || image.height || is_user_attachment_url(image.src);
}

// The size of a picture laid out within `max_width` (and `max_height` when set): its own
// size, or the width and height it asks for, scaled down to fit with its proportions kept.
QSizeF fitted_size(const MarkdownImage& image, const QImage& picture, qreal max_width,
                   std::optional<qreal> max_height) {
    const QSizeF natural = picture.deviceIndependentSize();
    const auto width = parse_html_length(image.width);
    const auto height = parse_html_length(image.height);
    qreal w = natural.width();
    qreal h = natural.height();
    const auto pixels = [&](const std::optional<HtmlLength>& length,
                            qreal whole) -> std::optional<qreal> {
        if (!length) return std::nullopt;
        // A length that is not in pixels is a fraction of the available width: 0.5 of 600 gives
        // 300.
        return length->unit == HtmlLength::Unit::Pixels ? length->value : length->value * whole;
    };
    const auto wanted_w = pixels(width, max_width);
    // Only a pixel height counts. A relative one is ignored because there is no container height
    // to measure it against.
    const auto wanted_h = height && height->unit == HtmlLength::Unit::Pixels
                              ? std::optional<qreal>(height->value)
                              : std::nullopt;
    if (wanted_w && wanted_h) {
        w = *wanted_w;
        h = *wanted_h;
    } else if (wanted_w) {
        // With one side given, the other follows the picture's own proportions: an 800 by 600
        // picture asked to be 300 wide becomes 225 high. A zero natural width would divide by
        // zero, so the height then stays as it was.
        h = natural.width() > 0 ? *wanted_w * natural.height() / natural.width() : h;
        w = *wanted_w;
    } else if (wanted_h) {
        w = natural.height() > 0 ? *wanted_h * natural.width() / natural.height() : w;
        h = *wanted_h;
    }
    // The width is limited first and the height after it, and each step scales both sides. Since
    // the second step only shrinks, the width limit still holds: 1000 by 1680 within 500 by 420
    // becomes 500 by 840, then 250 by 420.
    if (w > max_width && w > 0) {
        h *= max_width / w;
        w = max_width;
    }
    if (max_height && h > *max_height && h > 0) {
        w *= *max_height / h;
        h = *max_height;
    }
    // At least one pixel each way, so a length of zero still yields a usable rectangle.
    return QSizeF(std::max<qreal>(w, 1), std::max<qreal>(h, 1));
}

} // namespace

std::string Layouter::display_address(const MarkdownImage& image, bool resolve_attachments) {
    std::string address =
        resolve_image_url(select_image_source(image, env_.dark), env_.options->base_url);
    if (resolve_attachments && is_user_attachment_url(address) && env_.options->asset_resolver) {
        std::string resolved =
            env_.images->resolve_attachment(address, env_.options->asset_resolver);
        // An unchanged address means the resolution is pending or gave nothing. The two look alike
        // from here, so both are listed as waiting.
        if (resolved == address) out_.waiting_attachments.push_back(address);
        address = std::move(resolved);
    }
    return address;
}

Layouter::Picture Layouter::picture(const MarkdownImage& image, PictureForm form, qreal max_width,
                                    bool interactive) {
    Picture result;
    PictureItem& item = result.item;
    // Badges skip attachment resolution and request the address as written.
    item.address = display_address(image, form != PictureForm::Badge);
    const std::string_view alt = utf8::trim_whitespace(image.alt);
    if (form == PictureForm::Badge) {
        item.label = fw::to_qstring(image.alt.empty() ? std::string_view("image")
                                                      : std::string_view(image.alt));
    } else {
        item.label = fw::to_qstring(alt.empty() ? std::string_view("image") : alt);
    }
    // The click target is read from the picture's title. It is resolved before the check, because
    // a relative target can only be judged once it is a full address, and one that is not live
    // leaves the item without a target.
    if (interactive && form != PictureForm::Badge && image.title) {
        const std::optional<std::string>& base =
            env_.options->link_base_url ? env_.options->link_base_url : env_.options->base_url;
        std::string target = resolve_link_url(*image.title, base);
        if (is_live_link(target, env_.options->local_link_root)) item.target = std::move(target);
    }
    // The id depends only on the address and the title, so it stays the same between layouts until
    // an attachment resolves to a different address.
    item.id = "markdown-inline-image-" +
              hex(ContentHasher().text(item.address).optional_text(image.title).finish());

    const ImageStore::State state = env_.images->request(item.address);
    const QImage* loaded =
        state == ImageStore::State::Ready ? env_.images->image(item.address) : nullptr;
    if (state == ImageStore::State::Loading) out_.waiting_pictures.push_back(item.address);
    // The pointer belongs to the store and is valid only until the store changes, so just the size
    // is taken from it and the item keeps the address.
    if (loaded && !loaded->isNull()) {
        if (form == PictureForm::Badge) {
            const QSizeF natural = loaded->deviceIndependentSize();
            // Badges share one height and the width follows: a 90 by 20 picture becomes 18 * 90 /
            // 20 = 81 wide. A picture without height is laid out as a square.
            const qreal w = natural.height() > 0 ? BADGE_HEIGHT * natural.width() / natural.height()
                                                 : BADGE_HEIGHT;
            result.size = QSizeF(std::min(w, max_width), BADGE_HEIGHT);
        } else {
            result.size = fitted_size(image, *loaded, max_width,
                                      form == PictureForm::Inline
                                          ? std::optional<qreal>(MAX_INLINE_PICTURE_HEIGHT)
                                          : std::nullopt);
        }
        return result;
    }
    // Loading or failed: the placeholder pill with the label.
    QFont font = env_.ui_font;
    // Qt needs a pixel size above zero, hence the lower bound. With a rem of 16 the font is 12
    // pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(env_.rem * 0.75))));
    // Only a badge whose alt text is nothing but whitespace gets here with a blank label; the
    // other forms already fell back to "image".
    const QString shown =
        item.label.trimmed().isEmpty() ? QStringLiteral("badge") : item.label.trimmed();
    // The extra rem is the room around the label, half of it for each side if the text is centred.
    const qreal width = QFontMetricsF(font).horizontalAdvance(shown) + env_.rem;
    result.size = QSizeF(std::min(width, max_width), PLACEHOLDER_HEIGHT);
    return result;
}

void Layouter::place_picture(Picture picture, QPointF origin) {
    picture.item.rect = QRectF(origin, picture.size);
    out_.pictures.push_back(std::move(picture.item));
}

qreal Layouter::mixed_inlines(const Inlines& runs, qreal x, qreal y, qreal w,
                              const TextStyle& style, bool centered) {
    const bool interactive = style.interactive;
    // A lone picture fills the paragraph's width without being treated as part of a row, so the
    // inline height limit does not apply to it.
    if (runs.size() == 1) {
        if (auto image = inline_as_image(runs.front())) {
            Picture full = picture(*image, PictureForm::FullWidth, w, interactive);
            const qreal offset = centered ? std::max<qreal>(0, (w - full.size.width()) / 2) : 0;
            const qreal height = full.size.height();
            place_picture(std::move(full), QPointF(x + offset, y));
            return height;
        }
    }
    TextStyle piece_style = style;
    piece_style.align = Qt::AlignLeft; // rows are centred as a whole
    const qreal gap = env_.rem * 0.25;
    // Rows refer to these by index because the vector may reallocate as it grows. It is not
    // cleared between rows, which keeps later indexes right.
    std::vector<Picture> pictures;
    std::vector<RowItem> row;
    qreal cy = y;
    // Places the pending row's items left to right, wrapping to new lines as they fill.
    const auto flush_row = [&] {
        std::size_t start = 0;
        while (start < row.size()) {
            // The first item is taken without a check, so one wider than the row still gets a line
            // and the loop moves on. With w 100 and a gap of 4, items of 40, 40 and 30 break after
            // the second: 84 fits, 118 does not.
            qreal line_width = row[start].size.width();
            std::size_t end = start + 1;
            while (end < row.size() && line_width + gap + row[end].size.width() <= w) {
                line_width += gap + row[end].size.width();
                ++end;
            }
            qreal line_height = 0;
            for (std::size_t i = start; i < end; ++i)
                line_height = std::max(line_height, row[i].size.height());
            qreal cx = x + (centered ? std::max<qreal>(0, (w - line_width) / 2) : 0);
            for (std::size_t i = start; i < end; ++i) {
                // Items are centred on the tallest one of their line. Sizes are read from the row
                // entry, since the text or picture itself is moved away below.
                const QPointF origin(cx, cy + (line_height - row[i].size.height()) / 2);
                if (row[i].text) {
                    place(std::move(*row[i].text), origin);
                } else {
                    place_picture(std::move(pictures[*row[i].picture]), origin);
                }
                cx += row[i].size.width() + gap;
            }
            // The gap separates wrapped lines only, so the last one adds nothing below itself.
            cy += line_height + (end < row.size() ? gap : 0);
            start = end;
        }
        row.clear();
    };
    const std::vector<Inlines> lines = split_inlines_at_line_breaks(runs);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        Inlines pending;
        const auto flush_text = [&] {
            if (pending.empty()) return;
            TextPiece piece = text(pending, piece_style, w);
            const QSizeF size(std::min(piece.size.width(), w), piece.size.height());
            row.push_back({std::move(piece), std::nullopt, size});
            pending.clear();
        };
        for (const MarkdownInline& run : lines[l]) {
            auto image = inline_as_image(run);
            if (!image) {
                pending.push_back(run);
                continue;
            }
            // Text collected so far has to enter the row before the picture does, or the two would
            // swap places.
            flush_text();
            if (is_block_picture(*image)) {
                // The pending row is placed first, because it moves cy down to where this picture
                // starts.
                flush_row();
                Picture full = picture(*image, PictureForm::FullWidth, w, interactive);
                const qreal offset = centered ? std::max<qreal>(0, (w - full.size.width()) / 2) : 0;
                const qreal height = full.size.height();
                place_picture(std::move(full), QPointF(x + offset, cy));
                cy += height;
                continue;
            }
            pictures.push_back(picture(*image, PictureForm::Inline, w, interactive));
            row.push_back({std::nullopt, pictures.size() - 1, pictures.back().size});
        }
        flush_text();
        flush_row();
        // An empty line between two breaks places nothing but still adds its spacer, so a double
        // break leaves 28 pixels.
        if (l + 1 < lines.size()) cy += LINE_SPACER;
    }
    return cy - y;
}

qreal Layouter::badge_row(const Inlines& runs, qreal x, qreal y, qreal w, const TextStyle& style) {
    const qreal gap = env_.rem * 0.25;
    qreal cx = x;
    qreal height = 0;
    struct Placed {
        std::optional<TextPiece> text;
        std::optional<Picture> picture;
        QSizeF size;
    };
    std::vector<Placed> items;
    Inlines pending;
    const auto flush = [&] {
        if (pending.empty()) return;
        TextPiece piece = text(pending, style, w);
        const QSizeF size = piece.size;
        items.push_back({std::move(piece), std::nullopt, size});
        pending.clear();
    };
    for (const MarkdownInline& run : runs) {
        auto image = inline_as_image(run);
        if (!image) {
            pending.push_back(run);
            continue;
        }
        flush();
        Picture badge = picture(*image, PictureForm::Badge, w, false);
        const QSizeF size = badge.size;
        items.push_back({std::nullopt, std::move(badge), size});
    }
    flush();
    // The row height has to be known before anything is placed, because each item is centred on
    // it: beside text 22 high, a badge of 18 starts 2 pixels lower.
    for (const Placed& item : items)
        height = std::max(height, item.size.height());
    for (Placed& item : items) {
        const QPointF origin(cx, y + (height - item.size.height()) / 2);
        if (item.text) {
            place(std::move(*item.text), origin);
        } else {
            place_picture(std::move(*item.picture), origin);
        }
        cx += item.size.width() + gap;
    }
    return height;
}

} // namespace nubex::markdown
