#pragma once

// Tab and Shift+Tab in reading order. Qt walks the focus chain, which is the order widgets were
// made in: a page that builds a part later (buttons placed in a header by another view, radios
// filled in when an answer arrives, rows rebuilt on a refresh) sends Tab to the end of the
// window and back. Here the order comes from where the widgets are: a container's children are
// read row by row, top to bottom and left to right within a row, and a child's own children
// come right after it, so a side panel is read whole before the pane beside it.

#include <vector>

class QWidget;

namespace nubex::kit {

// The widgets under `scope` (scope itself excluded) that Tab stops at, in reading order: shown,
// enabled, taking the focus with Tab, and without a focus proxy (the proxy is the stop). A
// laid-out container that holds stops (a page taking the focus for its keys) is none itself.
// `skip` prunes a subtree (a popover inside its root, which Tab reaches on its own).
std::vector<QWidget*> tab_stops(const QWidget* scope, bool (*skip)(const QWidget*) = nullptr);

// Moves the focus from the focus widget to the next (or previous) stop under `scope`, wrapping
// at the ends; from a widget outside `scope`, Tab goes to the first stop and Shift+Tab to the
// last. A stop inside a scroll area is scrolled into view. False when `scope` holds no stop.
bool move_focus_in_reading_order(QWidget* scope, bool next, bool (*skip)(const QWidget*) = nullptr);

// Enables or disables `control`. Qt hands the keyboard focus of a control being disabled to
// the next one of the window, which may lie outside the popover or sheet or make the list
// scroll away: `keeper` holds it instead while the control is disabled, and gives it back when
// the control is enabled again and the focus has not moved on meanwhile.
void set_enabled_keeping_focus(QWidget* control, bool enabled, QWidget* keeper);

// Where the keyboard waits while the control that had it cannot take it (disabled, hidden, or
// gone with what held it): the nearest widget around `lost` (below `scope`)
// that is shown, enabled and takes the focus, else `scope` when it takes the focus, else the
// innermost shown and enabled widget around it; null when there is none.
QWidget* focus_keeper_for(const QWidget* lost, const QWidget* scope);

// Gives the keyboard to `keeper`, and once one of `candidates` (the latest first) can take it
// again (enabled and shown), to the first of them that can, unless the keyboard left `keeper`
// meanwhile. One hold at a time: a new one replaces the last.
void hold_focus(QWidget* keeper, std::vector<QWidget*> candidates);
// Whether `widget` holds the keyboard for controls that cannot take it now: the focus is on it
// in their place, not by a choice of the user's.
bool is_holding_focus(const QWidget* widget);

// For a `focusNextPrevChild` override of `scope`: Qt asks it for the next control also when the
// focus widget is being disabled (a button that starts a task), and the next control is then an
// unrelated one where Space or Enter would act. When the focus widget under `scope` is disabled,
// its keeper holds the keyboard and the control gets it back once it is enabled. True when it
// did so; false for any other request (a Tab).
bool hold_focus_of_disabled_control(QWidget* scope);

} // namespace nubex::kit
