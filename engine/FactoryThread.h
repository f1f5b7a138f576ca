#pragma once

#include "engine/Sample.h"

#include <memory>

namespace vorn::tessiva
{

// TIRSA, the built-in sound: eight seconds of stereo at 48 kHz, the same on every call. The rate
// argument is ignored; drops read every sound at its own rate. Never fails.
std::shared_ptr<const Sample> makeFactoryThread (double sampleRate);

} // namespace vorn::tessiva
