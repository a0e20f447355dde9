#pragma once

// Raises the soft limit on open descriptors to `wanted`, or to the hard limit when that is
// lower; never lowers it. Returns the soft limit in force afterwards (-1 when unknown).
long RaiseDescriptorLimit(long wanted);
