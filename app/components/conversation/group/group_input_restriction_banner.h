#pragma once

#include "app/components/common/text/orvat_label.h"

#include <QLabel>
#include <optional>

namespace orvat {

// Why the viewer cannot write in this chat, centred above the disabled
// composer. Hidden without a reason. Key "im_group_input_restriction".
class GroupInputRestrictionBanner : public OrvatLabel
{
    Q_OBJECT
public:
    explicit GroupInputRestrictionBanner(QWidget *parent = nullptr);

    void setReason(const std::optional<QString> &reason);
};

} // namespace orvat
