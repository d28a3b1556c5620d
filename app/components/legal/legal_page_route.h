#pragma once

// The legal pages' older names for the general pushed-page route, kept while
// branches written against them are merged; new code includes
// app/components/navigation/pushed_page_route.h.
#include "app/components/navigation/pushed_page_route.h"

#include <utility>

namespace orvat {

using LegalPageBack = PushedPageBack;

inline QCoro::Task<> pushLegalPage(QWidget *context, QWidget *page,
                                   LegalPageBack back = LegalPageBack::Allowed)
{
    return pushPageOver(context, page, back);
}

inline bool closeLegalPage(QWidget *widget, std::any result = {})
{
    return closePushedPage(widget, std::move(result));
}

} // namespace orvat
