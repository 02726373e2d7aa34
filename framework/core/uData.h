// TData: the growable container of the program, in one of two modes.
//
// Object mode (after construction): every item is an owned TObject; Clear and the destructor
// free them. Record mode (after the first write of ItemSize): every item is a block of ItemSize
// raw bytes at a power-of-two stride (ItemMemSize), contiguous from Get(0). Records are moved as
// raw bytes, so only trivially copyable records belong here (TRecordArray enforces it); records
// holding strings live in typed containers.
//
// Growth: the room (Alloc) is 0 or the smallest power of two >= Count, at least 8; it grows when
// Count exceeds it, is released when Count drops to 0 and otherwise never shrinks.
//
// Ownership in object mode: Delete, DeleteFirst, DeleteLast, ReplaceObject and GetAndDeleteFirst
// hand the removed object back to the caller (dropping the result frees it); SetCount to a smaller
// count frees the objects it drops. Empty object slots always hold nullptr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace parlovex {

// Base of every object an object-mode TData owns.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;
  // Text form used by TData::ToString; the default is "TObject".
  virtual std::string ToString() const;
};

class TData {
 public:
  TData() : TData(true) {}
  explicit TData(bool clearCreated);
  ~TData();
  TData(const TData&) = delete;
  TData& operator=(const TData&) = delete;
  TData(TData&& other) noexcept;
  TData& operator=(TData&& other) noexcept;

  // Item size in bytes; 4 in object mode. Writing it leaves object mode for good (freeing the
  // objects it still holds), and clears the array unless the size stays the same.
  std::uint32_t ItemSize() const { return FItemSize; }
  void SetItemSize(std::uint32_t value);
  // Binary logarithm of the stride; the all-ones value for item size 0.
  std::uint32_t ItemSh() const { return FItemSh; }
  // The stride in bytes: 1 << ItemSh (0 for item size 0). In object mode the slots hold
  // pointers, so the slot stride is sizeof(TObject*) there.
  std::size_t ItemMemSize() const { return FItemMemSize; }
  int Index() const { return FObjectCounter; }
  int Count() const { return FItemCount; }
  // Number of items there is room for.
  std::int64_t Alloc() const { return FItemAlloc; }
  bool Objects() const { return FObjects; }
  bool ClearCreated() const { return FClearCreated; }
  bool IsEmpty() const { return FItemCount == 0; }

  void Clear();
  // A negative count counts as 0.
  void SetCount(int newCount);

  // Record mode (in object mode these address the pointer slots). Insert and Add return the new
  // item (nullptr when the item size is 0), valid until Count next changes. A negative index
  // counts as 0.
  void* Insert(int index);
  void* Add() { return Insert(FItemCount); }
  // Add, then copy ItemSize bytes from `item` into the new item.
  void* AddItem(const void* item);
  void Replace(int index, const void* item);
  void* Get(int index);
  const void* Get(int index) const;
  void* GetFirst();
  void* GetLast();
  // Exchanges two items; nothing when either index is out of range.
  void Swap(int i1, int i2);

  // Object mode.
  void Add(std::unique_ptr<TObject> newObject);
  void Insert(int index, std::unique_ptr<TObject> item);
  // Stores `item` at `index` and returns the object that was there; nothing (and `item` is
  // returned) when index is out of range.
  std::unique_ptr<TObject> ReplaceObject(int index, std::unique_ptr<TObject> item);
  // The object at `index`; nullptr out of range or in record mode.
  TObject* GetObject(int index) const;
  // Takes item 0 out and hands it over; nullptr (nothing deleted) when empty or item 0 is nullptr.
  std::unique_ptr<TObject> GetAndDeleteFirst();

  // Deleting: moves the following items down; nothing for an index out of range. In object mode
  // the removed object is returned.
  std::unique_ptr<TObject> Delete(int index);
  std::unique_ptr<TObject> DeleteFirst() { return Delete(0); }
  std::unique_ptr<TObject> DeleteLast() { return Delete(FItemCount - 1); }

  // The cursor (one per array): First resets it, Next advances it; nullptr at the end.
  TObject* First();
  TObject* Next();
  // Steps a pointer obtained from GetFirst to the next item (by the slot stride); nullptr behind
  // the last item.
  template <typename T>
  void Next(T*& p) {
    ++FObjectCounter;
    p = static_cast<T*>(StepPointer(const_cast<void*>(static_cast<const void*>(p))));
  }

  // "ItemSize: 4, ItemCount: 2, Items: a,b": the item size ("VariableSize" for 0) and the count;
  // object lists add their objects' ToString up to the first empty slot, 4-byte arrays their
  // items as signed 32-bit numbers; other arrays list no items. The cursor is not moved.
  std::string ToString() const;

 private:
  std::size_t SlotSize() const;
  std::byte* Slot(int index) const;
  TObject*& ObjectSlot(int index) const;
  void* StepPointer(void* p) const;
  void FreeObjects(int from, int to);

  struct TFreeDeleter {
    void operator()(std::byte* p) const;
  };
  std::unique_ptr<std::byte, TFreeDeleter> Data;
  bool FClearCreated = true;
  bool FObjects = false;
  std::uint32_t FItemSize = 0;
  std::uint32_t FItemSh = 0;
  std::size_t FItemMemSize = 0;
  int FItemCount = 0;
  std::int64_t FItemAlloc = 0;
  int FObjectCounter = 0;
};

// An array of trivially copyable records of type T on a record-mode TData.
template <typename T>
class TRecordArray {
  static_assert(std::is_trivially_copyable_v<T>,
                "TRecordArray moves raw bytes: use a typed container for records with strings");

 public:
  explicit TRecordArray(bool clearCreated = true) : FData(clearCreated) {
    FData.SetItemSize(static_cast<std::uint32_t>(sizeof(T)));
  }
  int Count() const { return FData.Count(); }
  bool IsEmpty() const { return FData.IsEmpty(); }
  void Clear() { FData.Clear(); }
  void SetCount(int count) { FData.SetCount(count); }
  T& Add(const T& item) { return *static_cast<T*>(FData.AddItem(&item)); }
  T& Insert(int index, const T& item) {
    T* p = static_cast<T*>(FData.Insert(index));
    *p = item;
    return *p;
  }
  // nullptr when out of range.
  T* Get(int index) { return static_cast<T*>(FData.Get(index)); }
  const T* Get(int index) const { return static_cast<const T*>(FData.Get(index)); }
  T& operator[](int index) { return *Get(index); }
  const T& operator[](int index) const { return *Get(index); }
  void Delete(int index) { FData.Delete(index); }
  void Swap(int i1, int i2) { FData.Swap(i1, i2); }
  std::size_t Stride() const { return FData.ItemMemSize(); }
  TData& Data() { return FData; }
  const TData& Data() const { return FData; }

  template <typename P>
  class TIterator {
   public:
    TIterator(P* p, std::size_t stride) : FP(p), FStride(stride) {}
    P& operator*() const { return *FP; }
    P* operator->() const { return FP; }
    TIterator& operator++() {
      using B = std::conditional_t<std::is_const_v<P>, const std::byte, std::byte>;
      FP = reinterpret_cast<P*>(reinterpret_cast<B*>(FP) + FStride);
      return *this;
    }
    bool operator==(const TIterator& other) const { return FP == other.FP; }

   private:
    P* FP;
    std::size_t FStride;
  };
  TIterator<T> begin() { return {Get(0), Stride()}; }
  TIterator<T> end() { return {Get(0) ? EndPointer() : nullptr, Stride()}; }
  TIterator<const T> begin() const { return {Get(0), Stride()}; }
  TIterator<const T> end() const {
    return {Get(0) ? const_cast<TRecordArray*>(this)->EndPointer() : nullptr, Stride()};
  }

 private:
  T* EndPointer() {
    return reinterpret_cast<T*>(reinterpret_cast<std::byte*>(Get(0)) +
                                static_cast<std::size_t>(Count()) * Stride());
  }
  TData FData;
};

// An owning list of objects of type T (derived from TObject) on an object-mode TData.
template <typename T>
class TObjectList {
  static_assert(std::is_base_of_v<TObject, T>, "TObjectList holds TObject descendants");

 public:
  int Count() const { return FData.Count(); }
  bool IsEmpty() const { return FData.IsEmpty(); }
  void Clear() { FData.Clear(); }
  T* Add(std::unique_ptr<T> item) {
    T* p = item.get();
    FData.Add(std::move(item));
    return p;
  }
  T* Insert(int index, std::unique_ptr<T> item) {
    T* p = item.get();
    FData.Insert(index, std::move(item));
    return p;
  }
  // nullptr out of range.
  T* Get(int index) const { return static_cast<T*>(FData.GetObject(index)); }
  T* operator[](int index) const { return Get(index); }
  std::unique_ptr<T> Delete(int index) { return Cast(FData.Delete(index)); }
  std::unique_ptr<T> GetAndDeleteFirst() { return Cast(FData.GetAndDeleteFirst()); }
  std::unique_ptr<T> ReplaceObject(int index, std::unique_ptr<T> item) {
    return Cast(FData.ReplaceObject(index, std::move(item)));
  }
  void Swap(int i1, int i2) { FData.Swap(i1, i2); }
  T* First() { return static_cast<T*>(FData.First()); }
  T* Next() { return static_cast<T*>(FData.Next()); }
  int Index() const { return FData.Index(); }
  std::string ToString() const { return FData.ToString(); }
  TData& Data() { return FData; }
  const TData& Data() const { return FData; }

 private:
  static std::unique_ptr<T> Cast(std::unique_ptr<TObject> p) {
    return std::unique_ptr<T>(static_cast<T*>(p.release()));
  }
  TData FData;
};

}  // namespace parlovex
