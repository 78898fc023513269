// A handle the host gives out and takes back (a saved screen), opaque to the
// module.
#pragma once

namespace kestrin {

using HostHandle = void*;

}  // namespace kestrin
