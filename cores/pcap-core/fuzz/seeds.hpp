// The capture core's names for the shared seed registry of the fuzz targets (cores/base/fuzz/seed_registry.hpp).
#pragma once

#include "seed_registry.hpp"

namespace pcapfuzz {

using tindralfuzz::RegisterSeeds;
using tindralfuzz::Seed;
using tindralfuzz::seed_sources;
using tindralfuzz::SeedSource;

}  // namespace pcapfuzz
