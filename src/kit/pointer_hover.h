#pragma once

class QAbstractScrollArea;
class QWidget;

namespace nubex::kit {

// Rows moved under `viewport` while the pointer may stand still over them: a wheel or keyboard
// scroll, a scroll-bar drag, rows above growing or replaced. Qt finds what is under the pointer
// again only when the pointer moves, so the hover (a row's highlight, its hover buttons, a
// button's own hover) would stay with the row that was there. This delivers a move of no
// distance at the pointer to the window, as the window system delivers a move: the widgets
// under it get their enter and leave events and the one under it the move, at once, before the
// moved rows are drawn. Nothing happens while the pointer is outside `viewport`, a mouse button
// is held or a popup is open.
void rehover_at_pointer(QWidget* viewport);

// Every scroll of `area` (the wheel, the keys, the scroll bar, the program) is followed by
// `rehover_at_pointer` on its viewport, once the rows are in their new places.
void rehover_on_scroll(QAbstractScrollArea& area);

} // namespace nubex::kit
