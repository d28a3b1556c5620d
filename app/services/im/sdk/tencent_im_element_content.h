#pragma once

#include "app/models/im/im_group_notices.h"
#include "app/models/im/im_message_contents.h"
#include "app/models/im/im_message_enums.h"
#include "imsdk/model/v2tim_message.h"

#include <QString>
#include <optional>

namespace orvat::immapping {

// How the SDK's element layout becomes one line of chat: the model mapper's
// reading of a message's elements, group tips and group system reports.

struct MappedContent
{
    ImMessageKind kind = ImMessageKind::unsupported;
    QString text;
    std::optional<ImImageContent> image;
    std::optional<ImVoiceContent> voice;
    std::optional<ImFileContent> file;
};

// Text, image, voice, file, group tips, group report or unsupported, first
// match. A voice or file keeps a local path only inside `mediaFolder`, where
// this account's downloads go (see imsdkvalues::ownMediaPath).
MappedContent elementContent(const V2TimMessage &message,
                             const std::optional<QString> &mediaFolder = std::nullopt);

// The largest usable size as the picture, the smallest as its thumbnail.
std::optional<ImImageContent> imageContent(const V2TimImageElem &element);

// The report type of the message's group system report element, if any.
std::optional<qint64> groupReportType(const V2TimMessage &message);
QString groupReportText(std::optional<qint64> reportType);

// The management notice of a group tips element: administrators set or
// removed (types 5, 6) or the owner changed (type 7); else none.
std::optional<ImGroupManagementNotice> managementNotice(const V2TimGroupTipsElem &tips);
// The notice's line when there is one, else the text of the tips type.
QString groupTipsText(const V2TimMessage &message);

} // namespace orvat::immapping
