/*
 * Tests TData, a growable array that starts out owning TObject pointers and, after SetItemSize,
 * stores raw fixed-size records at a power-of-two stride, along with the typed wrappers
 * TRecordArray and TObjectList built on it. Small helpers build, append to and read 32-bit integer
 * arrays through the untyped AddItem and Get calls. TCounted raises a counter owned by the test
 * when it is destroyed, so a test can see exactly when the array frees an object. The tests cover
 * stride rounding, how room grows, shifting on insert and delete, out-of-range calls that quietly
 * do nothing, cursor and pointer iteration, and how ownership passes back to the caller on delete,
 * replace and shrink.
 */
#include "framework/core/uData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace parlovex {
namespace {

// Copies the item's first four bytes out with memcpy instead of casting, so the read makes no
// alignment demand on the raw item pointer; callers pass only indexes below Count().
std::int32_t IntAt(TData& data, int index) {
  std::int32_t value = 0;
  std::memcpy(&value, data.Get(index), sizeof value);
  return value;
}

// AddItem reads ItemSize bytes from the pointer, so the array must already be set to 4-byte items.
void AddInt(TData& data, std::int32_t value) {
  data.AddItem(&value);
}

// SetItemSize(4) takes the fresh array out of object mode before any raw integer is added.
TData IntArray(std::initializer_list<std::int32_t> values) {
  TData data;
  data.SetItemSize(4);
  for (const std::int32_t value : values) AddInt(data, value);
  return data;
}

// Counts its own destruction, so ownership can be checked.
class TCounted : public TObject {
 public:
  // freed points at a counter the test owns, which must outlive every TCounted made with it.
  TCounted(std::string name, int* freed) : FName(std::move(name)), FFreed(freed) {}
  ~TCounted() override { ++*FFreed; }
  std::string ToString() const override { return FName; }

 private:
  std::string FName;
  int* FFreed;
};

// A default array holds 4-byte items with shift 2, is in object mode and allocates nothing, so
// every first/last accessor returns null.
TEST(TData, FreshArrayIsAnEmptyObjectList) {
  TData data;
  EXPECT_EQ(data.Count(), 0);
  EXPECT_EQ(data.ItemSize(), 4u);
  EXPECT_EQ(data.ItemSh(), 2u);
  EXPECT_EQ(data.ItemMemSize(), 4u);
  EXPECT_EQ(data.Alloc(), 0);
  EXPECT_TRUE(data.Objects());
  EXPECT_TRUE(data.IsEmpty());
  EXPECT_EQ(data.First(), nullptr);
  EXPECT_EQ(data.GetFirst(), nullptr);
  EXPECT_EQ(data.GetLast(), nullptr);
  EXPECT_EQ(data.ToString(), "ItemSize: 4, ItemCount: 0, Items:");
}

TEST(TData, ItemSizeRoundsTheStrideUpToAPowerOfTwo) {
  // Each pair is a requested size and its expected stride: the smallest power of two not below the
  // size, e.g. 20 gives 32, and ItemSh is its base-2 log, so 1 << ItemSh gives the stride back.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {17, 32}, {20, 32}, {24, 32}};
  for (const auto& [size, stride] : cases) {
    TData data;
    data.SetItemSize(size);
    EXPECT_EQ(data.ItemMemSize(), stride) << size;
    EXPECT_EQ(std::size_t{1} << data.ItemSh(), stride) << size;
    EXPECT_FALSE(data.Objects());
  }
}

// Size 0 gives a variable-size array: ItemSh becomes all ones, Insert and Add refuse with nullptr,
// and ToString leaves out the Items part.
TEST(TData, ZeroItemSizeMakesAVariableSizeArrayThatHoldsNothing) {
  TData data;
  data.SetItemSize(0);
  EXPECT_EQ(data.ItemSh(), ~std::uint32_t{0});
  EXPECT_EQ(data.Insert(0), nullptr);
  EXPECT_EQ(data.Add(), nullptr);
  EXPECT_EQ(data.Count(), 0);
  EXPECT_EQ(data.ToString(), "ItemSize: VariableSize, ItemCount: 0");
}

// Setting the same size 4 a fresh array already has still clears the object flag: the call, not a
// change of size, leaves object mode.
TEST(TData, WritingTheSameItemSizeStillLeavesObjectMode) {
  TData data;
  data.SetItemSize(4);
  EXPECT_FALSE(data.Objects());
  EXPECT_EQ(data.ItemMemSize(), 4u);
}

TEST(TData, RoomGrowsByPowersOfTwoFromEight) {
  TData data;
  data.SetItemSize(4);
  // Each pair is a count reached through Add and the room expected then: the first allocation
  // gives 8 slots, after which the room doubles, e.g. the ninth item takes it to 16.
  const std::pair<int, std::int64_t> steps[] = {{1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}};
  for (const auto& [count, alloc] : steps) {
    while (data.Count() < count) data.Add();
    EXPECT_EQ(data.Alloc(), alloc) << count;
  }
  // SetCount rounds room up to a power of two (100 gives 128); shrinking to 3 keeps that room, and
  // only a count of 0 releases it.
  data.SetCount(100);
  EXPECT_EQ(data.Alloc(), 128);
  data.SetCount(3);
  EXPECT_EQ(data.Alloc(), 128);
  data.SetCount(0);
  EXPECT_EQ(data.Alloc(), 0);
  EXPECT_EQ(data.GetFirst(), nullptr);
}

TEST(TData, InsertMovesItemsUpAndZeroesTheNewItem) {
  TData data = IntArray({1, 2, 3});
  // Inserting at 1 shifts 2 and 3 up by a slot and zero-fills the new item; Replace then copies
  // ItemSize bytes over it.
  void* item = data.Insert(1);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(IntAt(data, 1), 0);
  const std::int32_t nine = 9;
  data.Replace(1, &nine);
  EXPECT_EQ(data.ToString(), "ItemSize: 4, ItemCount: 4, Items: 1,9,2,3");
  data.Replace(4, &nine);  // beyond the end: nothing
  EXPECT_EQ(data.Count(), 4);
}

TEST(TData, InsertBeyondTheEndStretchesTheArray) {
  TData data;
  data.SetItemSize(4);
  // Inserting at 10 into an empty array sets Count to 11 and zero-fills every slot up to and
  // including the new one.
  ASSERT_NE(data.Insert(10), nullptr);
  EXPECT_EQ(data.Count(), 11);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(IntAt(data, i), 0) << i;
}

TEST(TData, DeleteMovesItemsDownAndIgnoresBadIndexes) {
  TData data = IntArray({5, -2, 7});
  EXPECT_EQ(data.ToString(), "ItemSize: 4, ItemCount: 3, Items: 5,-2,7");
  // An index equal to Count and a negative index are both ignored.
  data.Delete(3);
  data.Delete(-1);
  EXPECT_EQ(data.Count(), 3);
  data.DeleteFirst();
  EXPECT_EQ(data.ToString(), "ItemSize: 4, ItemCount: 2, Items: -2,7");
  // The vacated slot keeps its stale bytes; a later SetCount within the room shows them.
  data.SetCount(3);
  EXPECT_EQ(IntAt(data, 2), 7);
  data.SetCount(0);
  // DeleteLast on an empty array leaves it empty.
  data.DeleteLast();
  EXPECT_EQ(data.Count(), 0);
}

TEST(TData, PointerSteppingVisitsEveryRecordAtTheStride) {
  struct TRecord {
    std::int32_t values[5];  // 20 bytes, stored at a stride of 32
  };
  TData data;
  data.SetItemSize(sizeof(TRecord));
  for (int i = 0; i < 11; ++i) {
    TRecord record{{i, i, i, i, i}};
    data.AddItem(&record);
  }
  int visited = 0;
  // Next(p) moves p on by one stride and sets it to null past the last record, so all 11 records
  // are visited; the address difference of Get(1) and Get(0) confirms the 32-byte stride.
  for (TRecord* p = static_cast<TRecord*>(data.GetFirst()); p != nullptr; data.Next(p)) {
    EXPECT_EQ(p->values[4], visited);
    ++visited;
  }
  EXPECT_EQ(visited, 11);
  EXPECT_EQ(static_cast<std::byte*>(data.Get(1)) - static_cast<std::byte*>(data.Get(0)), 32);
}

TEST(TData, SwapExchangesTwoItems) {
  TData data = IntArray({1, 2, 3});
  data.Swap(0, 2);
  // Swap with an index beyond Count changes nothing.
  data.Swap(0, 5);  // out of range: nothing
  EXPECT_EQ(data.ToString(), "ItemSize: 4, ItemCount: 3, Items: 3,2,1");
}

TEST(TData, ObjectListOwnsItsObjects) {
  int freed = 0;
  {
    TData data;
    // In object mode Add takes a unique_ptr and the array owns the object, so leaving the scope
    // destroys all three; ToString lists each object's own ToString.
    data.Add(std::make_unique<TCounted>("a", &freed));
    data.Add(std::make_unique<TCounted>("b", &freed));
    data.Add(std::make_unique<TCounted>("c", &freed));
    EXPECT_EQ(data.ToString(), "ItemSize: 4, ItemCount: 3, Items: a,b,c");
  }
  EXPECT_EQ(freed, 3);
}

TEST(TData, DeletedObjectPassesToTheCaller) {
  int freed = 0;
  std::unique_ptr<TObject> taken;
  {
    TData data;
    data.Add(std::make_unique<TCounted>("a", &freed));
    data.Add(std::make_unique<TCounted>("b", &freed));
    data.Add(std::make_unique<TCounted>("c", &freed));
    // Delete(1) in object mode hands the removed object back instead of destroying it, so the
    // array's destructor frees only the two that remain.
    taken = data.Delete(1);
    EXPECT_EQ(data.Count(), 2);
    EXPECT_EQ(freed, 0);
  }
  EXPECT_EQ(freed, 2);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->ToString(), "b");
  taken.reset();
  EXPECT_EQ(freed, 3);
}

TEST(TData, GetAndDeleteFirst) {
  int freed = 0;
  TData data;
  // A null return covers both an empty list and a null item at index 0; in the latter case nothing
  // is removed, so the return alone does not tell which.
  EXPECT_EQ(data.GetAndDeleteFirst(), nullptr);
  EXPECT_EQ(data.Count(), 0);
  data.Add(std::make_unique<TCounted>("a", &freed));
  data.Add(std::make_unique<TCounted>("b", &freed));
  const auto first = data.GetAndDeleteFirst();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ToString(), "a");
  EXPECT_EQ(data.ToString(), "ItemSize: 4, ItemCount: 1, Items: b");
  data.Insert(0, nullptr);
  EXPECT_EQ(data.GetAndDeleteFirst(), nullptr);  // item 0 holds nothing: nothing deleted
  EXPECT_EQ(data.Count(), 2);
}

TEST(TData, CursorLoopEndsAtTheEndOrAtAnEmptySlot) {
  int freed = 0;
  TData data;
  data.Add(std::make_unique<TCounted>("a", &freed));
  data.Add(std::make_unique<TCounted>("b", &freed));
  std::string seen;
  // First and Next drive an internal cursor, and a full pass leaves Index at Count (2).
  for (TObject* object = data.First(); object != nullptr; object = data.Next()) {
    seen += object->ToString();
  }
  EXPECT_EQ(seen, "ab");
  EXPECT_EQ(data.Index(), 2);
  data.Insert(1, nullptr);
  data.Add(std::make_unique<TCounted>("c", &freed));
  seen.clear();
  // The loop also stops at a null slot, so after inserting null at 1 only "a" is seen; ToString
  // likewise lists items only up to that null.
  for (TObject* object = data.First(); object != nullptr; object = data.Next()) {
    seen += object->ToString();
  }
  EXPECT_EQ(seen, "a");
  EXPECT_EQ(data.ToString(), "ItemSize: 4, ItemCount: 4, Items: a");
}

TEST(TData, ReplaceObjectHandsBackThePreviousObject) {
  int freed = 0;
  TData data;
  data.Add(std::make_unique<TCounted>("a", &freed));
  auto old = data.ReplaceObject(0, std::make_unique<TCounted>("b", &freed));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->ToString(), "a");
  // For index 1, beyond Count, the replacement is refused and the new object itself comes back, so
  // nothing is freed and the list keeps one item.
  auto refused = data.ReplaceObject(1, std::make_unique<TCounted>("c", &freed));
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->ToString(), "c");
  EXPECT_EQ(data.GetObject(0)->ToString(), "b");
  EXPECT_EQ(data.GetObject(1), nullptr);
  EXPECT_EQ(freed, 0);
}

TEST(TData, ShrinkingAnObjectListFreesTheDroppedObjects) {
  int freed = 0;
  TData data;
  for (const char* name : {"a", "b", "c"}) data.Add(std::make_unique<TCounted>(name, &freed));
  // Shrinking destroys the two dropped objects, and regrowing gives null slots.
  data.SetCount(1);
  EXPECT_EQ(freed, 2);
  data.SetCount(3);  // the regrown slots are empty, not the freed objects
  EXPECT_EQ(data.GetObject(1), nullptr);
  EXPECT_EQ(data.GetObject(2), nullptr);
  data.SetItemSize(8);  // leaving object mode frees what is left
  EXPECT_EQ(freed, 3);
  EXPECT_EQ(data.Count(), 0);
}

TEST(TRecordArray, TypedRecordsAtAPowerOfTwoStride) {
  struct TPoint {
    std::int32_t x, y, z;
  };
  // The 12-byte TPoint gets a 16-byte stride.
  TRecordArray<TPoint> points;
  EXPECT_EQ(points.Stride(), 16u);
  for (int i = 0; i < 20; ++i) points.Add({i, 2 * i, 3 * i});
  points.Insert(0, {-1, -1, -1});
  // Deleting index 1 removes the old first point (y 0), so y sums to -1 plus 2*(1+...+19) = -1 +
  // 2*190; Get beyond the 20 items returns nullptr.
  points.Delete(1);
  int sum = 0;
  for (const TPoint& point : points) sum += point.y;
  EXPECT_EQ(sum, -1 + 2 * 190);
  EXPECT_EQ(points[0].x, -1);
  EXPECT_EQ(points.Count(), 20);
  EXPECT_EQ(points.Get(20), nullptr);
  TRecordArray<TPoint> empty;
  EXPECT_TRUE(empty.begin() == empty.end());
}

TEST(TObjectList, TypedOwningList) {
  int freed = 0;
  TObjectList<TCounted> list;
  list.Add(std::make_unique<TCounted>("a", &freed));
  list.Insert(0, std::make_unique<TCounted>("z", &freed));
  EXPECT_EQ(list.Get(0)->ToString(), "z");
  EXPECT_EQ(list.ToString(), "ItemSize: 4, ItemCount: 2, Items: z,a");
  // TObjectList hands out TCounted directly; Clear frees only "a", since "z" is held by first
  // until the test ends, so freed is 1.
  std::unique_ptr<TCounted> first = list.GetAndDeleteFirst();
  EXPECT_EQ(first->ToString(), "z");
  list.Clear();
  EXPECT_EQ(freed, 1);
}

}  // namespace
}  // namespace parlovex
