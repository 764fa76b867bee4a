#pragma once

class QString;
class QWidget;

namespace nubex::fw {
class GlobalStores;
}

namespace nubex::workspace {

// The header of a page that the user closes to go back (settings, About): the title and an
// icon button with the close icon that goes back to the previous route ("/git" when there is
// none). `workspace::CloseWorkspacePage` on `page` goes back too. Returns the header, a child
// of `page` for the caller to place.
QWidget* closable_page_header(QWidget* page, fw::GlobalStores& stores, const QString& title,
                              const QString& close_id, const QString& close_tooltip);

} // namespace nubex::workspace
