// The weak reference holder: reads its object while it lives and nothing after, and never leaves GLib a pointer
// into memory it no longer owns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <new>

#include "core/GWeakPtr.h"

namespace tamberlyne::core {
namespace {

GObjectPtr<GObject> newObject() { return GObjectPtr<GObject>::adopt(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr))); }

TEST(GWeakPtr, ReadsTheObjectWhileItLivesAndNothingOnceItIsGone) {
  auto object = newObject();
  GWeakPtr<GObject> weak(object.get());
  EXPECT_EQ(weak.lock().get(), object.get());
  {
    auto strong = weak.lock();  // a strong reference of its own: keeps the object while it is held
    object.reset();
    EXPECT_FALSE(weak.expired());
  }
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(weak.lock().get(), nullptr);
  EXPECT_TRUE(GWeakPtr<GObject>().expired());
}

TEST(GWeakPtr, CopiesAndAssignmentsAreWeakReferencesOfTheirOwn) {
  auto first = newObject();
  auto second = newObject();
  auto original = std::make_unique<GWeakPtr<GObject>>(first.get());
  GWeakPtr<GObject> copy(*original);
  GWeakPtr<GObject> assigned;
  assigned = *original;
  original.reset();  // the copies stay valid without the original
  EXPECT_EQ(copy.lock().get(), first.get());
  EXPECT_EQ(assigned.lock().get(), first.get());

  assigned.reset(second.get());
  EXPECT_EQ(assigned.lock().get(), second.get());
  first.reset();
  EXPECT_TRUE(copy.expired());
  EXPECT_FALSE(assigned.expired());
  assigned.reset();
  EXPECT_TRUE(assigned.expired());
  EXPECT_EQ(G_OBJECT(second.get())->ref_count, 1u);  // no weak reference holds a strong one
}

// The fault this holder exists for: a weak reference dropped before its object without being cleared. GLib would
// then write into the dropped reference's memory when the object goes.
TEST(GWeakPtr, AHolderGoneBeforeItsObjectLeavesNothingForGLibToWriteInto) {
  auto object = newObject();
  alignas(GWeakPtr<GObject>) std::array<std::byte, sizeof(GWeakPtr<GObject>)> storage{};
  auto* weak = new (storage.data()) GWeakPtr<GObject>(object.get());
  weak->~GWeakPtr();
  std::fill(storage.begin(), storage.end(), std::byte{0x5a});  // the memory now belongs to something else
  object.reset();  // finalized: GLib clears every weak reference it still knows of
  EXPECT_TRUE(std::all_of(storage.begin(), storage.end(), [](std::byte b) { return b == std::byte{0x5a}; }));
}

}  // namespace
}  // namespace tamberlyne::core
