/*
 * Checks that exceptions keep their most derived type and share their message text when thrown and
 * copied, and that a handler for a base class catches the derived ones.
 */
#include "engine/report/exception.h"

#include <gtest/gtest.h>

namespace {

TEST(Exception, CopyKeepsTypeAndSharesTheMessage) {
  String key = "net_noConnection";
  try {
    throw XNetwork(key);
  } catch (const Exception& caught) {
    EXPECT_NE(dynamic_cast<const XNetwork*>(&caught), nullptr);
    EXPECT_EQ(caught.message(), "net_noConnection");
    EXPECT_TRUE(caught.message().sharesBlockWith(key));
  }

  XNetwork original(key);
  XNetwork copy = original;
  EXPECT_TRUE(copy.message().sharesBlockWith(key));
  // The cast starts from the base, so it succeeds just when the copy is still an XNetwork.
  const XRuntime& asRuntime = copy;
  EXPECT_NE(dynamic_cast<const XNetwork*>(&asRuntime), nullptr);
}

TEST(Exception, FamilyIsCaughtByItsBases) {
  try {
    throw XMissionRead("Header");
  } catch (const XMission& caught) {
    EXPECT_EQ(caught.message(), "Header");
    EXPECT_NE(dynamic_cast<const XMissionRead*>(&caught), nullptr);
    EXPECT_NE(dynamic_cast<const XRuntime*>(&caught), nullptr);
  }
}

}  // namespace
