#pragma once
// The HUD decodes the texts of its streams with the shared codec.
#include "foundation/TextCodec.h"

namespace horde::hud::text {

using foundation::AppendUtf8;
using foundation::DecodeUtf32LE;
using foundation::DecodeUtf8;
using foundation::EncodeUtf32LE;
using foundation::IsValidUtf8;
using foundation::kReplacement;

}  // namespace horde::hud::text
