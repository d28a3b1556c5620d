#pragma once

namespace orvat::test {

// Fails the running test when Qt's network stack reports that a reply was
// ended twice ("... this method must only be called once."): a reply aborted
// after it had failed or finished on its own, the kind of fault that turns
// into a use after free. Other messages pass to the handler before it.
class DoubleEndGuard
{
public:
    // Called by the test main before the first test.
    static void install();
};

} // namespace orvat::test
