// The chrome's springs without a display: how a value follows its target, and how a tab pill's selection, hover
// and close button move between their looks. Time is the test's own: steps of one frame at 60 Hz.
#include <gtest/gtest.h>

#include <cmath>

#include "chrome/Spring.h"
#include "chrome/TabPillMotion.h"
#include "chrome/TabRowMotion.h"
#include "design/TamberlyneDarkTheme.h"
#include "design/TamberlyneLightTheme.h"

namespace tamberlyne::chrome {
namespace {

// One 60 Hz frame in seconds; every advance below uses a multiple of it.
constexpr double kFrame = 1.0 / 60;

// What runToRest saw: the frames stepped, the highest value reached, and whether any step moved
// away from the target.
struct SpringRun {
  int frames = 0;
  double peak = 0;
  bool monotonic = true;
};

// Runs the value one frame at a time until it rests (bounded: ten seconds of frames).
SpringRun runToRest(SpringValue& value) {
  SpringRun run;
  double previous = value.value();
  run.peak = previous;
  // The loop stops on the first advance that returns false, which is not counted, or after 600
  // frames.
  while (value.advance(kFrame) && run.frames < 600) {
    ++run.frames;
    // The product is negative only when a step moves away from the target. Going from 1.05 to 1.06
    // towards 1 gives 0.01 × −0.05 < 0. A single step that crosses the target is not flagged, so
    // the peak check covers that case.
    if ((value.value() - previous) * (value.target() - previous) < 0) run.monotonic = false;
    previous = value.value();
    run.peak = std::max(run.peak, value.value());
  }
  return run;
}

// Springs are {response, dampingFraction}. Below a damping fraction of 1 (0.6, 0.7, 0.8) the value
// overshoots past 1.001. At 1.0 and 1.5 it never passes 1 and never turns back. In every case it
// ends exactly on 1 with zero velocity, and a value at rest does not move again.
TEST(SpringTest, SettlesExactlyOnItsTargetOvershootingOnlyBelowCriticalDamping) {
  struct Case {
    Spring spring;
    bool overshoots;
  };
  for (const auto& c : {Case{{0.3, 0.7}, true}, Case{{0.4, 0.8}, true}, Case{{0.25, 0.6}, true},
                        Case{{0.3, 1.0}, false}, Case{{0.3, 1.5}, false}}) {
    SCOPED_TRACE(std::to_string(c.spring.response) + " / " + std::to_string(c.spring.dampingFraction));
    SpringValue value(0);
    value.setTarget(1, c.spring);
    EXPECT_TRUE(value.isMoving());
    const SpringRun run = runToRest(value);
    EXPECT_LT(run.frames, 600) << "comes to rest";
    EXPECT_GT(run.frames, 5) << "takes several frames to get there";
    EXPECT_EQ(value.value(), 1.0);
    EXPECT_EQ(value.velocity(), 0.0);
    EXPECT_FALSE(value.isMoving());
    EXPECT_FALSE(value.advance(kFrame)) << "a value at rest stays at rest";
    if (c.overshoots) {
      EXPECT_GT(run.peak, 1.001);
    } else {
      EXPECT_LE(run.peak, 1.0);
      EXPECT_TRUE(run.monotonic);
    }
  }
}

// A longer response (0.4 against 0.25) and heavier damping (2.0 against 1.0) each mean more frames
// to rest.
TEST(SpringTest, ALongerResponseTakesLongerAndOverdampedSpringsAreSlowerStill) {
  const auto framesFor = [](Spring spring) {
    SpringValue value(0);
    value.setTarget(1, spring);
    return runToRest(value).frames;
  };
  EXPECT_LT(framesFor({0.25, 0.8}), framesFor({0.4, 0.8}));
  EXPECT_LT(framesFor({0.3, 1.0}), framesFor({0.3, 2.0}));
}

// Six one-frame steps and one six-frame step agree to within 1e-9 in both position and velocity
// for all three damping regimes. The value is still short of 10, so the agreement is checked
// mid-flight and not only at rest.
TEST(SpringTest, OneLongStepLandsWhereManyShortOnesDo) {
  for (const Spring spring : {Spring{0.3, 0.7}, Spring{0.3, 1.0}, Spring{0.3, 1.5}}) {
    SpringValue stepped(0), jumped(0);
    stepped.setTarget(10, spring);
    jumped.setTarget(10, spring);
    for (int i = 0; i < 6; ++i) stepped.advance(kFrame);
    jumped.advance(6 * kFrame);
    EXPECT_NEAR(stepped.value(), jumped.value(), 1e-9);
    EXPECT_NEAR(stepped.velocity(), jumped.velocity(), 1e-9);
    EXPECT_GT(jumped.value(), 0);
    EXPECT_LT(jumped.value(), 10);
  }
}

// Retargeting mid-way keeps position and velocity. Because it is still moving towards 1, the value
// goes a little further out before heading back to 0, then rests exactly there.
TEST(SpringTest, ANewTargetMidWayKeepsPositionAndVelocity) {
  SpringValue value(0);
  value.setTarget(1, {0.3, 0.7});
  for (int i = 0; i < 5; ++i) value.advance(kFrame);
  const double position = value.value(), velocity = value.velocity();
  ASSERT_GT(velocity, 0);
  value.setTarget(0, {0.3, 0.7});
  EXPECT_EQ(value.value(), position);
  EXPECT_EQ(value.velocity(), velocity);
  value.advance(kFrame);
  EXPECT_GT(value.value(), position) << "it keeps going out a little before it turns back";
  runToRest(value);
  EXPECT_EQ(value.value(), 0.0);

  value.setTarget(5, {0.3, 0.7});
  // jumpTo sets value and target together and stops the motion, overriding the pending target of
  // 5.
  value.jumpTo(3);
  EXPECT_FALSE(value.isMoving()) << "a jump rests at once";
  EXPECT_EQ(value.target(), 3.0);
}

class TabPillMotionTest : public ::testing::Test {
 protected:
  // Frames until the motion rests.
  static int settle(TabPillMotion& motion) {
    int frames = 0;
    while (motion.advance(kFrame) && frames < 600) ++frames;
    return frames;
  }
  design::TamberlyneLightTheme light;
  design::TamberlyneDarkTheme dark;
};

// At rest, a motion's look equals make's look for the same state in both themes. closePresence is
// exactly 1 or 0, matching showsCloseButton.
TEST_F(TabPillMotionTest, AtRestTheLookIsTheTablesLookForEachState) {
  for (const design::AppTheme* theme : {static_cast<const design::AppTheme*>(&light),
                                        static_cast<const design::AppTheme*>(&dark)}) {
    for (const bool selected : {false, true}) {
      for (const bool hovered : {false, true}) {
        SCOPED_TRACE(std::string(selected ? "selected" : "not selected") + (hovered ? ", hovered" : ""));
        const TabPillMotion motion(selected, hovered, 200, true);
        EXPECT_FALSE(motion.isMoving());
        EXPECT_EQ(motion.look(*theme), TabPillLook::make(*theme, selected, hovered));
        EXPECT_EQ(motion.closePresence(), motion.showsCloseButton() ? 1.0 : 0.0);
      }
    }
  }
}

TEST_F(TabPillMotionTest, HoverMovesTheLookPartWayOnEachFrameThenRestsOnTheHoveredLook) {
  TabPillMotion motion(false, false, 200, true);
  // With the second argument true the change animates and the call returns true. The close-button
  // decision and the z-order switch at once, while scale, colours and presence follow the spring.
  EXPECT_TRUE(motion.setHovering(true, true));
  EXPECT_TRUE(motion.isHovering());
  EXPECT_TRUE(motion.showsCloseButton()) << "the decision is at once; its look follows";
  EXPECT_EQ(motion.look(light).zIndex, 1) << "the drawing order is the hovered one from the start";
  motion.advance(3 * kFrame);
  const auto between = motion.look(light);
  const auto rest = TabPillLook::make(light, false, false), hovered = TabPillLook::make(light, false, true);
  EXPECT_GT(between.bodyScale, rest.bodyScale);
  EXPECT_LT(between.bodyScale, hovered.bodyScale);
  EXPECT_GT(between.background.alpha, rest.background.alpha);
  EXPECT_LT(between.background.alpha, hovered.background.alpha);
  EXPECT_GT(motion.closePresence(), 0);
  EXPECT_LT(motion.closePresence(), 1);
  // During the entrance, the close button's scale lies between kCloseEntranceScale and 1.
  EXPECT_GT(motion.closeEntranceScale(), TabPillMotion::kCloseEntranceScale);
  EXPECT_LT(motion.closeEntranceScale(), 1);
  EXPECT_GT(settle(motion), 5);
  EXPECT_EQ(motion.look(light), hovered);
  EXPECT_EQ(motion.closeEntranceScale(), 1.0);

  // Leaving: the close button shrinks towards 0.85 while it fades, then is gone.
  motion.setHovering(false, true);
  EXPECT_FALSE(motion.showsCloseButton());
  motion.advance(2 * kFrame);
  EXPECT_LT(motion.closePresence(), 1);
  EXPECT_GT(motion.closePresence(), 0);
  settle(motion);
  EXPECT_EQ(motion.closePresence(), 0.0);
  EXPECT_EQ(motion.closeEntranceScale(), TabPillMotion::kCloseEntranceScale);
  EXPECT_EQ(motion.look(light), rest);
}

// Selection and hover run on separate springs. After four frames, the hovering pill's hover is
// ahead of the selecting pill's selection, and each pill's other spring stays at 0.
TEST_F(TabPillMotionTest, SelectionMovesOnItsOwnSlowerSpringThanHover) {
  TabPillMotion hovering(false, false, 200, true), selecting(false, false, 200, true);
  hovering.setHovering(true, true);
  selecting.setSelected(true, true);
  EXPECT_EQ(selecting.look(dark).zIndex, 2);
  selecting.advance(4 * kFrame);
  hovering.advance(4 * kFrame);
  EXPECT_GT(hovering.hover(), selecting.selection()) << "the selection's spring is the slower one";
  EXPECT_EQ(selecting.hover(), 0.0);
  EXPECT_EQ(hovering.selection(), 0.0);
  const auto look = selecting.look(dark);
  // The glow and selection bar are drawn from the first frame, with glow opacity rising between 0
  // and 1.
  EXPECT_TRUE(look.drawsGlowAndSelectionBar);
  EXPECT_GT(look.glowOpacity, 0);
  EXPECT_LT(look.glowOpacity, 1);
  settle(selecting);
  EXPECT_EQ(selecting.look(dark), TabPillLook::make(dark, true, false));
}

TEST_F(TabPillMotionTest, WithAnimationsOffEveryChangeIsAtOnce) {
  // With animation off, each setter returns false and the look is at once the final selected,
  // hovered one.
  TabPillMotion motion(false, false, 200, true);
  EXPECT_FALSE(motion.setHovering(true, false));
  EXPECT_FALSE(motion.setSelected(true, false));
  EXPECT_FALSE(motion.isMoving());
  EXPECT_EQ(motion.look(light), TabPillLook::make(light, true, true));
  EXPECT_EQ(motion.closePresence(), 1.0);
}

TEST_F(TabPillMotionTest, WidthAndPermissionDecideTheCloseButtonAtOnce) {
  // Starts hovered, 200 wide, with the close button allowed.
  TabPillMotion motion(false, true, 200, true);
  motion.setWidth(119);  // narrow: only a selected, hovered pill shows it
  EXPECT_FALSE(motion.showsCloseButton());
  EXPECT_FALSE(motion.isMoving());
  // Width changes jump the presence without motion, as do selection changes made without
  // animation.
  EXPECT_EQ(motion.closePresence(), 0.0);
  motion.setSelected(true, false);
  EXPECT_EQ(motion.closePresence(), 1.0);
  motion.setShowCloseButton(false);
  // Disallowing the button forces presence to 0 whatever the state.
  EXPECT_EQ(motion.closePresence(), 0.0);
}

TEST(TabPillLookBlendTest, BlendsColoursWithTheirOpacityAndKeepsTheEndsExact) {
  const design::TamberlyneLightTheme light;
  const auto rest = TabPillLook::make(light, false, false), hovered = TabPillLook::make(light, false, true);
  // The second argument is the selection amount and the third the hover amount: (0, 1) gives the
  // hovered look and (1, 1) the selected, hovered one.
  EXPECT_EQ(TabPillLook::blend(light, 0, 1), hovered);
  EXPECT_EQ(TabPillLook::blend(light, 1, 1), TabPillLook::make(light, true, true));
  const auto half = TabPillLook::blend(light, 0, 0.5);
  // The close background fades from clear to the accent: half the accent's opacity, the accent's own hue.
  EXPECT_NEAR(half.closeBackground.alpha, hovered.closeBackground.alpha / 2, 1e-9);
  EXPECT_NEAR(half.closeBackground.blue, light.accent().blue, 1e-9);
  EXPECT_NEAR(half.closeBackground.red, light.accent().red, 1e-9);
  // The sheen that only the hovered look has fades in from nothing.
  ASSERT_TRUE(half.sheenTop.has_value());
  EXPECT_NEAR(half.sheenTop->alpha, 0.015, 1e-9);
  // Half-way the body scale is 1.01, the midpoint of 1 and 1.02.
  EXPECT_NEAR(half.bodyScale, 1.01, 1e-9);
  // A spring's overshoot never makes a colour more than opaque.
  const auto beyond = TabPillLook::blend(light, 1.2, 1.2);
  // Checks the colours that carry opacity with both amounts at 1.2.
  for (const auto& color : {beyond.title, beyond.background, beyond.shadow, beyond.closeSymbol})
    EXPECT_LE(color.alpha, 1.0);
  EXPECT_LE(beyond.glowOpacity, 1.0);
  EXPECT_EQ(rest.glowOpacity, 0.0);
}

class TabRowMotionTest : public ::testing::Test {
 protected:
  using Slot = TabRowMotion::Slot;
  // Counts the frames until the row reports rest, capped at 600.
  static int settle(TabRowMotion& row) {
    int frames = 0;
    while (row.advance(kFrame) && frames < 600) ++frames;
    return frames;
  }
  TabRowMotion row;
  core::Uuid a = core::Uuid::random(), b = core::Uuid::random(), c = core::Uuid::random();
};

TEST_F(TabRowMotionTest, TheFirstLayoutAndResizesAreAtOnce) {
  // Slots are {id, x, width}, and the flag says whether to animate. Without it, pills are placed
  // at once with full opacity and scale; an id never laid out has no frame.
  row.layOut({{a, 0, 240}, {b, 246, 240}}, false);
  EXPECT_FALSE(row.isMoving());
  ASSERT_TRUE(row.frame(b).has_value());
  EXPECT_EQ(row.frame(b)->x, 246.0);
  EXPECT_EQ(row.frame(b)->opacity, 1.0);
  EXPECT_EQ(row.frame(b)->scale, 1.0);
  row.layOut({{a, 0, 200}, {b, 206, 200}}, false);
  EXPECT_FALSE(row.isMoving());
  EXPECT_EQ(row.frame(b)->width, 200.0);
  EXPECT_FALSE(row.frame(c).has_value());
}

// Added with animation, a pill starts one width past its slot (246 + 240 = 486), at kEntranceScale
// and opacity 0. It then springs into place.
TEST_F(TabRowMotionTest, ANewPillSlidesInFromItsTrailingSideGrowingAndFadingIn) {
  row.layOut({{a, 0, 240}}, false);
  row.layOut({{a, 0, 240}, {b, 246, 240}}, true);
  auto entering = row.frame(b);
  ASSERT_TRUE(entering.has_value());
  EXPECT_EQ(entering->x, 246.0 + 240.0) << "one width further on";
  EXPECT_EQ(entering->scale, TabRowMotion::kEntranceScale);
  EXPECT_EQ(entering->opacity, 0.0);
  row.advance(4 * kFrame);
  entering = row.frame(b);
  EXPECT_GT(entering->x, 246.0);
  EXPECT_LT(entering->x, 486.0);
  EXPECT_GT(entering->opacity, 0.0);
  EXPECT_LT(entering->opacity, 1.0);
  EXPECT_GT(entering->scale, TabRowMotion::kEntranceScale);
  // Laying out the same places again, as every frame's allocation does, does not restart it.
  row.layOut({{a, 0, 240}, {b, 246, 240}}, true);
  EXPECT_EQ(row.frame(b)->x, entering->x);
  EXPECT_GT(settle(row), 5);
  EXPECT_EQ(row.frame(b)->x, 246.0);
  EXPECT_EQ(row.frame(b)->opacity, 1.0);
  EXPECT_EQ(row.frame(b)->scale, 1.0);
}

TEST_F(TabRowMotionTest, AClosedPillFadesWhereItWasWhileTheOthersCloseTheGap) {
  // Closing b with animation leaves it at its old x of 201, marked leaving, shrinking and fading.
  // c moves from 402 towards 246 and widens from 195 towards 240 at the same time.
  row.layOut({{a, 0, 195}, {b, 201, 195}, {c, 402, 195}}, false);
  row.layOut({{a, 0, 240}, {c, 246, 240}}, true);
  EXPECT_TRUE(row.isLeaving(b));
  row.advance(3 * kFrame);
  const auto leaving = row.frame(b), moving = row.frame(c);
  ASSERT_TRUE(leaving.has_value());
  EXPECT_TRUE(leaving->leaving);
  EXPECT_EQ(leaving->x, 201.0);
  EXPECT_LT(leaving->scale, 1.0);
  EXPECT_GT(leaving->scale, TabRowMotion::kExitScale - 0.01);
  EXPECT_LT(leaving->opacity, 1.0);
  EXPECT_LT(moving->x, 402.0);
  EXPECT_GT(moving->x, 246.0);
  EXPECT_GT(moving->width, 195.0);
  EXPECT_LT(moving->width, 240.0);
  // Once everything rests, b's frame is removed and c sits in its final slot.
  settle(row);
  EXPECT_FALSE(row.frame(b).has_value()) << "gone once faded";
  EXPECT_FALSE(row.isLeaving(b));
  EXPECT_EQ(row.frame(c)->x, 246.0);
  EXPECT_EQ(row.frame(c)->width, 240.0);
}

// Without animation, a removed pill is gone at once and b takes x 0 with nothing moving.
TEST_F(TabRowMotionTest, WithoutAnimationAClosedPillIsGoneAtOnce) {
  row.layOut({{a, 0, 240}, {b, 246, 240}}, false);
  row.layOut({{b, 0, 240}}, false);
  EXPECT_FALSE(row.frame(a).has_value());
  EXPECT_FALSE(row.isMoving());
  EXPECT_EQ(row.frame(b)->x, 0.0);
}

}  // namespace
}  // namespace tamberlyne::chrome
