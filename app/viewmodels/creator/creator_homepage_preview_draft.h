#pragma once

#include "app/models/creator/creator_detail.h"
#include "app/viewmodels/creator/creator_detail_view_model.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// Unsaved homepage edits the creator tools show on the public homepage
// before saving. A preview reads the loaded homepage and writes nothing.
struct CreatorHomepagePreviewDraft
{
    QString coverUrl;
    // A newly picked cover not uploaded yet; shown from memory over coverUrl.
    std::optional<QByteArray> coverBytes;
    QList<CreatorPinnedWork> pinnedWorks;
    CreatorContacts contacts;
    std::optional<EntryCommunity> entryCommunity;

    // The state with the draft's cover address, contacts, pinned works and
    // entry community (none included) in place of the loaded ones.
    CreatorDetailViewState applyTo(const CreatorDetailViewState &state) const;

    friend bool operator==(const CreatorHomepagePreviewDraft &,
                           const CreatorHomepagePreviewDraft &) = default;
};

} // namespace orvat
