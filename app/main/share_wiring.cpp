/*
 * Fills the share page openers with two plain function pointers, so code that reads the provider
 * can open either page without including its header.
 */
#include "share_wiring.h"

#include "app/components/share/share_page_openers.h"
#include "app/pages/share_chat/in_app_share_picker_page.h"
#include "app/pages/share_poster/share_poster_preview_page.h"

namespace orvat {

std::vector<Override> shareWiring()
{
    std::vector<Override> wiring;
    wiring.push_back(sharePageOpenersProvider.overrideWith([](Ref &) {
        SharePageOpeners openers;
        openers.inAppChat = &openInAppSharePicker;
        openers.poster = &openSharePosterPreview;
        return openers;
    }));
    return wiring;
}

} // namespace orvat
