#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QBoxLayout;

namespace nubex::kit {

// One choice of a radio group: its object name, its caption and, for a disabled choice, the
// tooltip that says why.
struct RadioItem {
    QString id;
    QString label;
    bool disabled = false;
    QString tooltip;
    bool operator==(const RadioItem&) const = default;
};

// One round button of a radio group with its caption, painted from the theme. The group
// decides which is checked; a button only reports that it was chosen.
class RadioButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit RadioButton(const QString& label = {}, QWidget* parent = nullptr);

    bool is_checked() const { return checked_; }
    void set_checked(bool checked);
    QString label() const { return text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool checked_ = false;
};

// A set of mutually exclusive choices. The owner keeps the chosen value: `chosen` reports a
// person's choice (a click, Space, or an arrow key moving to the next enabled choice), and the
// owner answers with `set_checked`, which may keep the old choice. Disabled choices take no
// clicks and are skipped by the arrow keys. Tab stops once in the group, at the checked choice
// (else the first enabled one).
class RadioGroup final : public QWidget {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget* parent = nullptr);

    // Rebuilds the buttons only when the items differ from the ones shown.
    void set_items(std::vector<RadioItem> items);
    const std::vector<RadioItem>& items() const { return items_; }
    // Checks one choice (none for no choice) without reporting it.
    void set_checked(std::optional<int> index);
    std::optional<int> checked() const { return checked_; }
    void set_vertical(bool vertical);
    // Null past the items.
    RadioButton* button(int index) const;

Q_SIGNALS:
    void chosen(int index);

private:
    void choose(int index);
    void step(int from, int delta);
    void sync_checks();

    std::vector<RadioItem> items_;
    std::vector<RadioButton*> buttons_;
    std::optional<int> checked_;
    QBoxLayout* layout_;
    bool vertical_ = true;

    friend class RadioButton;
};

} // namespace nubex::kit
