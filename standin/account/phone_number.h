#pragma once

#include <QString>

namespace orvat::standin {

class Fields;

// A mainland mobile number as the client sends it: `phone_country_code` "+86"
// and `phone` of eleven digits "^1[3-9][0-9]{9}$". Refuses anything else with
// 400 40001 "请输入正确的手机号".
QString readPhone(const Fields &fields);

// "138****0001": what replies and the console show of a number.
QString maskedPhone(const QString &phone);

} // namespace orvat::standin
