#pragma once

#include "framework/json/json.h"

#include <QString>

namespace orvat {
class ImSimService;
}

namespace orvat::standin {

// Checks the description of a chat message a report names (`im_message_ref`)
// and returns it as stored. Refused with 400 40001 naming the member when a
// required member is missing or of the wrong type, a member is out of its
// form (content type, digest, time, https image address) or it does not
// describe the stored message (sender, conversation, group, sequence); with
// 404 40400 when no message of that id reached `reporterImId`: a message
// sent to the reporter, or to a group the reporter is in. The reporter's own
// messages are not theirs to report (400 40001).
QString checkedReportedMessage(const ImSimService &im, const Json &ref,
                               const QString &reporterImId);

} // namespace orvat::standin
