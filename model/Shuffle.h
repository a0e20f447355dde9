#pragma once

#include <QStringList>

class TMyCollection;

// Both reseed from the clock. The string list exchanges lines; the collection moves items,
// so the items between the two places shift by one.
void ShuffleStringList(QStringList& list);
void ShuffleCollection(TMyCollection& collection);
