#include "workspace/services/notices.h"

#include "framework/platform.h"
#include "framework/stores.h"
#include "framework/strings.h"

namespace nubex::workspace {

void NoticeBoardHandle::post(const fw::GlobalStores& stores, const Notice& notice) {
    const auto handle = stores.get<NoticeBoardHandle>();
    if (handle && handle->board) handle->board->post(notice);
}

bool open_in_browser(const fw::GlobalStores& stores, fw::PlatformServices& platform,
                     const std::string& url) {
    if (platform.open_url(url)) return true;
    const QString address = fw::to_qstring(url);
    NoticeBoardHandle::post(stores, {QString::fromLatin1(BROWSER_NOTICE_ID),
                                     QStringLiteral("Couldn't open a web browser"),
                                     QStringLiteral("Open this address in your browser: ") + address,
                                     address});
    return false;
}

} // namespace nubex::workspace
