#pragma once

// Relative luminance and contrast ratio of two colours, as the accessibility guidelines define
// them: what the checks of legible text and visible focus measure.

#include <algorithm>
#include <cmath>

#include <QColor>

namespace nubex::testing {

inline double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace nubex::testing
