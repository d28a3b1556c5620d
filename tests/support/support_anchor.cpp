// Keeps the support library non-empty while every helper is header-only.
namespace orvat::test {
int supportAnchor() { return 0; }
} // namespace orvat::test
