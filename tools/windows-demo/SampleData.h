#pragma once

class TProxyCollection;

// Proxy records with a spread of countries and check results, as after a few checks.
void FillSampleDownloaded(TProxyCollection& list);
void FillSampleOwn(TProxyCollection& list);
