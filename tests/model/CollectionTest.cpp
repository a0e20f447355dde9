#include "model/ProxyList.h"

#include <gtest/gtest.h>

TEST(Collection, Placeholder) { SUCCEED(); }
