#pragma once

namespace orvat {

// Whether the user ticked the agreement box of the form that signs in.
enum class Agreement { Unticked, Ticked };

} // namespace orvat
