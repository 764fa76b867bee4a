#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

namespace nubex::kit {

class Button;

// A page selector: previous, the page numbers around the current one (the first and the last
// always, "…" for the pages left out) and next. A click reports the page chosen, also when it is
// the page already shown (the owner decides what that does). The buttons are named after the
// control's object name: "<name>-previous", "<name>-next" and "<name>-page-<n>".
class Pagination : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t MAX_SLOTS = 7;

    explicit Pagination(QWidget* parent = nullptr);

    // Shows `current` of `total` pages; a total of 0 counts as 1 and the current page is kept
    // within 1 and the total.
    void set_pages(std::uint64_t current, std::uint64_t total);
    std::uint64_t current_page() const { return current_; }
    std::uint64_t total_pages() const { return total_; }

    // The entries shown for `current` of `total` (both already in range), at most MAX_SLOTS:
    // page numbers, 0 for "…".
    static std::vector<std::uint64_t> visible_pages(std::uint64_t current, std::uint64_t total);

Q_SIGNALS:
    void page_selected(std::uint64_t page);

private:
    void sync();

    std::uint64_t current_ = 1;
    std::uint64_t total_ = 1;
    Button* previous_;
    Button* next_;
    std::array<Button*, MAX_SLOTS> slots_{};
    std::array<std::uint64_t, MAX_SLOTS> slot_pages_{};
};

} // namespace nubex::kit
