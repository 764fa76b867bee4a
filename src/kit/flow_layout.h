#pragma once

#include <QLayout>
#include <QList>

namespace nubex::kit {

// Lays its items out in rows, left to right, starting a new row when the next item does not
// fit: chips, tags and suggestion buttons that wrap. An item wider than the whole row gets the
// row's width (tags and buttons cut their text), so the layout never widens its parent.
class FlowLayout final : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 4);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int spacing_;
};

// Empties `layout`. Its widgets are hidden, lose their object names (so a lookup by id finds
// only the new ones) and are deleted later: one of them may be running the click that rebuilt
// the layout.
void clear_layout(QLayout* layout);

} // namespace nubex::kit
