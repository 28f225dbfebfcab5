#pragma once

// The network backend: HTTP transfers through libcurl. Only the window program links it, so the
// headless commands never load the library.

#include <memory>

#include "platform/network.h"

namespace crumble {

// http and https only (redirects too, at most three), no signals, the request's time and size
// limits enforced while the reply arrives.
std::unique_ptr<HttpTransport> MakeCurlTransport();

}  // namespace crumble
