// The basic types that the operating-system seam and every layer above it share.
#pragma once

namespace parlovex {

// Days since 1899-12-30, the time of day as the fraction; 25569 is 1970-01-01.
using TDateTime = double;

}  // namespace parlovex
