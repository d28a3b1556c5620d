/*
 * Lays a draft's edits over a copy of the loaded homepage, leaving posts, paging and flags as
 * loaded.
 */
#include "creator_homepage_preview_draft.h"

namespace orvat {

CreatorDetailViewState CreatorHomepagePreviewDraft::applyTo(const CreatorDetailViewState &state) const
{
    CreatorDetailViewState out = state;
    const CreatorSummary summary =
        state.detail.summary.copyWith({.contacts = contacts, .coverUrl = coverUrl});
    // With Replace, a draft without an entry community clears the loaded one.
    out.detail = state.detail.copyWith(summary, pinnedWorks,
                                       CreatorDetail::EntryCommunityChange::Replace,
                                       entryCommunity);
    return out;
}

} // namespace orvat
