#pragma once

#include <QWidget>

class QTimer;

namespace nubex::kit {

// A small rotating arc that shows work in progress. It animates only while visible.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget* parent = nullptr);

    // Edge length in logical pixels; 16 by default.
    void set_spinner_size(int px);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer_;
    int size_ = 16;
    int angle_ = 0;
};

// A block in the muted skeleton colour, standing in for content that is still loading.
class Skeleton final : public QWidget {
public:
    explicit Skeleton(QWidget* parent = nullptr);
    // A block of a fixed size; `circle` rounds it fully (an avatar's place).
    Skeleton(int width, int height, bool circle = false, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool circle_ = false;
};

// A column of `rows` skeleton blocks of one row height, the last one shorter, as a list
// placeholder.
class SkeletonRows final : public QWidget {
public:
    explicit SkeletonRows(int rows, int row_height = 16, QWidget* parent = nullptr);
};

} // namespace nubex::kit
