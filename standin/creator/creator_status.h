#pragma once

#include "content/content_seed.h"
#include "content_creators.h"

namespace orvat::standin {

// Whether a creator record is in force. The demo newcomer's record stands for
// one still under review: GET /me calls it "pending", and what only a creator
// may do is refused to it as to an account with no record at all.
inline bool isActiveCreator(const CreatorRecord &creator)
{
    return creator.id != kDemoCreatorFriend;
}

} // namespace orvat::standin
