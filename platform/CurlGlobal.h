#pragma once

// libcurl's process-wide set-up, done once before the first handle, whichever thread asks.
void EnsureCurlGlobal();
