#pragma once
// The layer-shell protocol's client header for C++: one of its arguments is named `namespace`, a word C++
// keeps for itself.

#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
