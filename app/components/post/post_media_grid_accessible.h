#pragma once

namespace orvat {

class PostMediaGrid;

// The grid's interface for assistive technology: a group with one child per
// cell ("查看第N张图片，共M张", or "重试" for an image that failed), then the
// status line and the unavailable button when shown. Pressing a child does
// what a click on it does.
void installPostMediaGridAccessible();
// The grid's parts changed: children asked for later are built anew.
void notifyPostMediaGridAccessible(PostMediaGrid *grid);

} // namespace orvat
