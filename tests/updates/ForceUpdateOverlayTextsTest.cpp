// The forced-update overlay's version lines and its download button rule.
#include <gtest/gtest.h>

#include "updates/ForceUpdateOverlayTexts.h"

namespace tamberlyne::updates {
namespace {

TEST(ForceUpdateOverlayTextsTest, VersionLinesAndDownloadButton) {
  ForceUpdateGate gate;
  gate.currentMarketing.set("3.7.2");
  gate.currentBuild.set(41);
  gate.requiredMarketing.set("3.8.0");
  // A required build of 0 is still printed, as "(0)".
  gate.requiredBuild.set(0);
  EXPECT_EQ(ForceUpdateOverlayTexts::currentLine(gate), "Current: 3.7.2 (41)");
  // Only the required line ends in "+"; the current line has none.
  EXPECT_EQ(ForceUpdateOverlayTexts::requiredLine(gate), "Required: 3.8.0 (0)+");
  // With no manual download address set, the button is hidden; setting any address below turns it
  // on.
  EXPECT_FALSE(ForceUpdateOverlayTexts::showsManualDownload(gate));
  gate.manualDownloadURL.set("https://tamberlyne.org/download");
  EXPECT_TRUE(ForceUpdateOverlayTexts::showsManualDownload(gate));
}

}  // namespace
}  // namespace tamberlyne::updates
