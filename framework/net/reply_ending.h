#pragma once

class QNetworkReply;

namespace orvat {

// Ends `reply` once, whoever asks first.
//
// A reply that failed on its own has its end on the way already (Qt delivers
// the failure, then `finished`), and a finished one is done: neither is
// aborted again. A running one is aborted, and from then on it takes no call
// queued by Qt's network thread: a short reply may have arrived whole there,
// and its failure, queued before or even just after that thread saw the
// abort, would end the reply a second time (Qt reports it as an internal
// problem).
//
// The caller's own record of why it stopped decides what the reply means
// when it ends. True when it aborted.
bool abortIfRunning(QNetworkReply *reply);

} // namespace orvat
