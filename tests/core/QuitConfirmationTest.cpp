// Whether a quit request may go ahead: by the stored preference, the skip-once flag and a question already open.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/QuitConfirmation.h"

namespace tamberlyne::core {
namespace {

// Clears the process-wide skip-once flag before and after every test, so a value left by one test
// cannot leak into the next.
class QuitConfirmationTest : public ::testing::Test {
 protected:
  QuitConfirmationTest() { skipQuitConfirmationOnce() = false; }
  ~QuitConfirmationTest() override { skipQuitConfirmationOnce() = false; }
};

TEST_F(QuitConfirmationTest, EachRequestIsDecidedByThePreferenceTheSkipFlagAndAnOpenQuestion) {
  using R = QuitRequirement;
  struct Case {
    const char* name;
    std::optional<PreferenceValue> stored;  // "ConfirmBeforeQuit"; none: absent
    bool skip;
    bool questionOpen;
    R expected;
    R next;  // the same request made again right after
  };
  // Only a stored boolean false turns confirmation off. The text "false", the number 0 and an
  // absent key all still ask.
  const std::vector<Case> cases{
      {"nothing stored asks", std::nullopt, false, false, R::askUser, R::askUser},
      {"confirmation on asks", true, false, false, R::askUser, R::askUser},
      {"confirmation off quits", false, false, false, R::none, R::none},
      {"the text \"false\" is no boolean and asks", "false", false, false, R::askUser, R::askUser},
      {"a number is no boolean and asks", 0, false, false, R::askUser, R::askUser},
      {"the skip flag quits although confirmation is on, once", true, true, false, R::none, R::askUser},
      {"a question already open is brought forward", true, false, true, R::showOpenQuestion, R::showOpenQuestion},
      {"an open question is brought forward whatever the preference", false, false, true, R::showOpenQuestion,
       R::showOpenQuestion},
      {"the skip flag quits although a question is open, once", true, true, true, R::none, R::showOpenQuestion},
      {"the skip flag quits with a question open and nothing stored, once", std::nullopt, true, true, R::none,
       R::showOpenQuestion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own in-memory store. Setting std::nullopt leaves the key absent.
    testing::MemoryKeyValueStore preferences;
    preferences.setValue(c.stored, "ConfirmBeforeQuit");
    // The first call consumes the flag whatever it decides, so the second call decides without it.
    // For example, stored true with skip gives none first and askUser next.
    skipQuitConfirmationOnce() = c.skip;
    EXPECT_EQ(quitRequirement(preferences, c.questionOpen), c.expected);
    EXPECT_FALSE(skipQuitConfirmationOnce()) << "the flag never outlives the request it was set for";
    EXPECT_EQ(quitRequirement(preferences, c.questionOpen), c.next);
  }
}

}  // namespace
}  // namespace tamberlyne::core
