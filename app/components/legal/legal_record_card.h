#pragma once

#include "framework/json/json.h"
#include "legal_section_card.h"

namespace orvat {

// One consent record of the history: a header with the purpose ("通讯录匹配",
// "诊断反馈" or "协议确认") and "同意时间：" with the time, then a row per
// document ("隐私政策" or "用户协议", subtitle "版本 " + revision).
class LegalRecordCard : public LegalSectionCard
{
    Q_OBJECT
public:
    explicit LegalRecordCard(const OrderedJson &record, QWidget *parent = nullptr);

    // "2024-05-01 16:30:00（北京时间）" for an ISO-8601 time (UTC when it has no
    // zone), "时间暂不可用" when it is no time.
    static QString timeText(const QString &acceptedAt);
    static QString purposeTitle(const OrderedJson &record);

signals:
    // A document row was tapped; `document` is a copy of its object.
    void documentRequested(const OrderedJson &document);
};

} // namespace orvat
