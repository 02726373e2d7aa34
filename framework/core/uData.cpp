/*
 * A growable array kept in one malloc'd block, in one of two modes. In object mode, the default,
 * each slot owns a TObject pointer: removal and clearing delete it, while Delete and ReplaceObject
 * hand it back as a unique_ptr. SetItemSize switches to record mode, where each slot holds
 * fixed-size bytes padded to a power of two. First and Next walk the objects with the shared
 * cursor FObjectCounter, which GetFirst also resets.
 */
#include "framework/core/uData.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace parlovex {

std::string TObject::ToString() const {
  return "TObject";
}

// Matches SetCount's realloc of the block.
void TData::TFreeDeleter::operator()(std::byte* p) const {
  std::free(p);
}

// Starts in object mode; the 4-byte record settings (shift 2) apply once SetItemSize leaves that
// mode.
TData::TData(bool clearCreated)
    : FClearCreated(clearCreated), FObjects(true), FItemSize(4), FItemSh(2), FItemMemSize(4) {}

TData::~TData() {
  Clear();
}

// The source keeps no block, count or capacity, so its destructor frees nothing; mode and sizes
// are copied.
TData::TData(TData&& other) noexcept
    : Data(std::move(other.Data)),
      FClearCreated(other.FClearCreated),
      FObjects(other.FObjects),
      FItemSize(other.FItemSize),
      FItemSh(other.FItemSh),
      FItemMemSize(other.FItemMemSize),
      FItemCount(std::exchange(other.FItemCount, 0)),
      FItemAlloc(std::exchange(other.FItemAlloc, 0)),
      FObjectCounter(std::exchange(other.FObjectCounter, 0)) {}

TData& TData::operator=(TData&& other) noexcept {
  if (this != &other) {
    // Frees this array's own objects and block first.
    Clear();
    Data = std::move(other.Data);
    FClearCreated = other.FClearCreated;
    FObjects = other.FObjects;
    FItemSize = other.FItemSize;
    FItemSh = other.FItemSh;
    FItemMemSize = other.FItemMemSize;
    FItemCount = std::exchange(other.FItemCount, 0);
    FItemAlloc = std::exchange(other.FItemAlloc, 0);
    FObjectCounter = std::exchange(other.FObjectCounter, 0);
  }
  return *this;
}

std::size_t TData::SlotSize() const {
  // A record slot is FItemMemSize bytes, the item size rounded up to a power of two.
  return FObjects ? sizeof(TObject*) : FItemMemSize;
}

std::byte* TData::Slot(int index) const {
  return Data.get() + static_cast<std::size_t>(index) * SlotSize();
}

TObject*& TData::ObjectSlot(int index) const {
  return *reinterpret_cast<TObject**>(Slot(index));
}

void TData::SetItemSize(std::uint32_t value) {
  // Object mode is left on the first call whatever the value; a value equal to the current size
  // then keeps the emptied array as it is.
  if (FObjects) {
    // Leaving object mode: the array owns nothing from now on, so free what it still holds.
    FreeObjects(0, FItemCount);
    FObjects = false;
    Clear();
  }
  if (value == FItemSize) return;
  FItemSize = value;
  Clear();
  if (value == 0) {
    // Size 0 means variable size: slots take no memory and Insert adds nothing.
    FItemSh = ~std::uint32_t{0};
    FItemMemSize = 0;
    return;
  }
  std::uint32_t sh = 0;
  while ((std::uint64_t{1} << sh) < value) ++sh;
  FItemSh = sh;
  FItemMemSize = std::size_t{1} << sh;
}

void TData::FreeObjects(int from, int to) {
  if (!FObjects || !Data) return;
  for (int i = from; i < to; ++i) {
    delete ObjectSlot(i);  // owned object slot; nullptr is skipped by delete
    ObjectSlot(i) = nullptr;
  }
}

void TData::Clear() {
  FreeObjects(0, FItemCount);
  Data.reset();
  FItemCount = 0;
  FItemAlloc = 0;
}

// Capacity grows from 8 by doubling, so 20 items take 32 slots. realloc keeps the old slots, and
// the new ones are zeroed in object mode (so they hold nullptr) or when FClearCreated is set.
void TData::SetCount(int newCount) {
  if (newCount < 0) newCount = 0;
  // Objects beyond the new count are deleted before the count drops.
  if (FObjects && newCount < FItemCount) FreeObjects(newCount, FItemCount);
  FItemCount = newCount;
  const std::int64_t oldAlloc = FItemAlloc;
  if (oldAlloc < newCount) {
    std::int64_t alloc = 8;
    while (alloc < newCount) alloc *= 2;
    const std::size_t slot = SlotSize();
    const auto bytes = static_cast<std::size_t>(alloc) * slot;
    if (bytes > 0) {
      void* block = std::realloc(Data.get(), bytes);
      if (block == nullptr) throw std::bad_alloc();
      (void)Data.release();
      Data.reset(static_cast<std::byte*>(block));
      if (FClearCreated || FObjects) {
        std::memset(Data.get() + static_cast<std::size_t>(oldAlloc) * slot, 0,
                    static_cast<std::size_t>(alloc - oldAlloc) * slot);
      }
    }
    FItemAlloc = alloc;
  } else if (newCount == 0 && oldAlloc > 0) {
    // Shrinking keeps the block unless the count reaches 0.
    Data.reset();
    FItemAlloc = 0;
  }
}

// Returns the opened slot. An index past the end grows the count to index + 1: Insert(5) on 3
// items gives 6, and Insert itself does not write slots 3 and 4.
void* TData::Insert(int index) {
  if (FItemSize == 0) return nullptr;
  if (index < 0) index = 0;
  const int oldCount = FItemCount;
  // The count is a signed 32-bit number: an array that cannot grow is out of memory.
  if (index == std::numeric_limits<int>::max() || oldCount == std::numeric_limits<int>::max()) {
    throw std::bad_alloc();
  }
  SetCount((index > oldCount ? index : oldCount) + 1);
  const std::size_t slot = SlotSize();
  if (index < oldCount) {
    // Shifts the later slots up one place; memmove handles the overlap.
    std::memmove(Slot(index + 1), Slot(index), static_cast<std::size_t>(oldCount - index) * slot);
  }
  if (FObjects) {
    ObjectSlot(index) = nullptr;
  } else if (FClearCreated) {
    std::memset(Slot(index), 0, FItemSize);
  }
  return Slot(index);
}

void* TData::AddItem(const void* item) {
  void* p = Add();
  // Copies FItemSize bytes; padding up to the slot size is untouched.
  if (p != nullptr && item != nullptr && !FObjects) std::memcpy(p, item, FItemSize);
  return p;
}

void TData::Replace(int index, const void* item) {
  if (FObjects || index < 0 || index >= FItemCount || item == nullptr) return;
  std::memmove(Slot(index), item, FItemSize);
}

void* TData::Get(int index) {
  if (index < 0 || index >= FItemCount) return nullptr;
  return Slot(index);
}

const void* TData::Get(int index) const {
  if (index < 0 || index >= FItemCount) return nullptr;
  return Slot(index);
}

void* TData::GetFirst() {
  // Also resets the First/Next cursor.
  FObjectCounter = 0;
  return Get(0);
}

void* TData::GetLast() {
  return FItemCount <= 0 ? nullptr : Get(FItemCount - 1);
}

void TData::Swap(int i1, int i2) {
  if (i1 < 0 || i2 < 0 || i1 >= FItemCount || i2 >= FItemCount || i1 == i2) return;
  // Records swap only their FItemSize bytes, not the slot padding.
  const std::size_t size = FObjects ? sizeof(TObject*) : FItemSize;
  std::byte* a = Slot(i1);
  std::byte* b = Slot(i2);
  for (std::size_t k = 0; k < size; ++k) std::swap(a[k], b[k]);
}

void TData::Add(std::unique_ptr<TObject> newObject) {
  Insert(FItemCount, std::move(newObject));
}

void TData::Insert(int index, std::unique_ptr<TObject> item) {
  if (!FObjects) return;  // a record array owns nothing; the object is freed here
  if (index < 0) index = 0;
  Insert(index);
  ObjectSlot(index) = item.release();
}

std::unique_ptr<TObject> TData::ReplaceObject(int index, std::unique_ptr<TObject> item) {
  if (!FObjects || index < 0 || index >= FItemCount) return item;
  // The old object goes back to the caller instead of being deleted; an out-of-range index returns
  // the new object itself.
  std::unique_ptr<TObject> old(ObjectSlot(index));
  ObjectSlot(index) = item.release();
  return old;
}

TObject* TData::GetObject(int index) const {
  if (!FObjects || index < 0 || index >= FItemCount) return nullptr;
  return ObjectSlot(index);
}

std::unique_ptr<TObject> TData::GetAndDeleteFirst() {
  // An empty array, or a first slot holding nullptr, returns nullptr and removes nothing.
  if (First() == nullptr) return nullptr;
  return Delete(0);
}

std::unique_ptr<TObject> TData::Delete(int index) {
  if (index < 0 || index >= FItemCount) return nullptr;
  std::unique_ptr<TObject> removed;
  // In object mode the caller receives ownership; records return nullptr.
  if (FObjects) removed.reset(ObjectSlot(index));
  const std::size_t slot = SlotSize();
  std::memmove(Slot(index), Slot(index + 1),
               static_cast<std::size_t>(FItemCount - index - 1) * slot);
  // After the shift the last slot repeats its neighbour's pointer; clearing it keeps FreeObjects
  // from deleting that object twice.
  if (FObjects) ObjectSlot(FItemCount - 1) = nullptr;
  --FItemCount;
  return removed;
}

TObject* TData::First() {
  FObjectCounter = 0;
  return FItemCount <= 0 ? nullptr : GetObject(0);
}

TObject* TData::Next() {
  ++FObjectCounter;
  // A nullptr slot returns nullptr too, which ends a First/Next loop early.
  return FObjectCounter >= FItemCount ? nullptr : GetObject(FObjectCounter);
}

// Moves p one slot on, nullptr once it would pass the last item; p must point at a slot of this
// array.
void* TData::StepPointer(void* p) const {
  if (p == nullptr || !Data) return nullptr;
  std::byte* next = static_cast<std::byte*>(p) + SlotSize();
  if (next >= Data.get() + static_cast<std::size_t>(FItemCount) * SlotSize()) return nullptr;
  return next;
}

// "ItemSize: " and the size (or "VariableSize"), ", ItemCount: " count; then for object lists and
// 4-byte arrays ", Items: " and the items separated by commas. A nullptr object ends the list,
// as it ends a First/Next loop. The cursor is not moved.
std::string TData::ToString() const {
  std::string text = "ItemSize: ";
  text += FItemSize == 0 ? std::string("VariableSize") : std::to_string(FItemSize);
  text += ", ItemCount: " + std::to_string(FItemCount);
  if (FObjects) {
    text += ", Items: ";
    for (int i = 0; i < FItemCount; ++i) {
      const TObject* object = ObjectSlot(i);
      if (object == nullptr) break;
      text += object->ToString();
      text += ',';
    }
    text.pop_back();
  } else if (FItemSize == 4) {
    text += ", Items: ";
    for (int i = 0; i < FItemCount; ++i) {
      std::int32_t value = 0;
      std::memcpy(&value, Slot(i), sizeof value);
      text += std::to_string(value);
      text += ',';
    }
    text.pop_back();
  }
  return text;
}

}  // namespace parlovex
