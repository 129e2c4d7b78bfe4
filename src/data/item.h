// The item framework: serialisable records with identity, owning lists, the database base.
#pragma once

#include "data/archive.h"
#include "data/record_pool.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ISerializable {
public:
    virtual ~ISerializable() = default;
    // The stored class name: a literal, so naming a class allocates nothing.
    virtual std::string_view className() const = 0;
    virtual int32_t version() const = 0;
    // Writes or reads the object by the archive's mode; returns a SerializeResult.
    virtual int serialize(Archive& archive) = 0;
};

class Item : public ISerializable {
public:
    // Records come from the record pool; a deleted record gives back the size of its own class.
    static void* operator new(size_t size) { return recordpool::allocate(size); }
    static void operator delete(void* p, size_t size) noexcept { recordpool::release(p, size); }

    int32_t id = 0;
    int32_t tag = 0;
    std::string name;

    // Writes or reads the header (most derived class name and version), id, tag and name.
    int serialize(Archive& archive) override;

    virtual bool copyTo(Item* other) const;
    virtual bool copyFrom(const Item* other);
    virtual std::unique_ptr<Item> clone() const = 0;

    const std::string& getName() const { return name; }
    void setName(std::string value) { name = std::move(value); }

protected:
    // What serialize does, with the name stored complemented (one's complement of each byte)
    // when `complementedName`, as the records of the database store it.
    int serializeItemPart(Archive& archive, bool complementedName);
};

class IItemFactory {
public:
    virtual ~IItemFactory() = default;
    // A new, empty item of the class with that stored class name, or null for an unknown name.
    virtual std::unique_ptr<Item> create(std::string_view className) const = 0;
};

class IItemComparer {
public:
    virtual ~IItemComparer() = default;
    // Below 0 when a sorts before b.
    virtual int compare(const Item* a, const Item* b) const = 0;
};

// An owning, ordered list of items.
class ItemList : public ISerializable {
public:
    ItemList() = default;
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    ~ItemList() override = default;

    std::string_view className() const override { return "IList"; }
    int32_t version() const override { return 1; }
    int serialize(Archive& archive) override;
    // The factory that recreates the items when the list is read; null when there is none.
    virtual const IItemFactory* getFactory() const = 0;

    int count() const { return static_cast<int>(items_.size()); }
    Item* at(int index) const
    {
        return index < 0 || index >= count() ? nullptr : items_[static_cast<size_t>(index)].get();
    }
    // The index of the first item with `id`, or -1. The ids of listed items are not to be
    // changed in place: while they ascend (records are appended as their ids are handed out),
    // the list finds by halving.
    int find(int32_t id) const;
    // Appends the item unless its id is non-zero and already in the list (then it is dropped
    // and the result is false). An id above every listed one is appended without a search.
    bool add(std::unique_ptr<Item> item);
    bool remove(int32_t id);
    // Removes the entry at `index` and hands the item to the caller.
    std::unique_ptr<Item> takeAt(int index);
    void clear()
    {
        items_.clear();
        ascending_ = true;
    }
    // Stable sort in place: entries that compare equal keep their order. The comparer must be a
    // strict weak order.
    void sort(const IItemComparer& comparer);
    // Puts the entries in the given order: `order` holds every index of the list once, the new
    // first entry's old index first. False (and nothing changed) for anything else.
    bool reorder(const std::vector<int>& order);

private:
    bool idsAscend() const;

    using Entries = std::vector<std::unique_ptr<Item>, recordpool::ListAllocator<std::unique_ptr<Item>>>;
    Entries items_;
    // Every id is above the one before it (so none is repeated).
    bool ascending_ = true;
};

// Typed access to the items of a list whose items are all of class T.
template <typename T> T* itemAt(const ItemList& list, int index)
{
    return static_cast<T*>(list.at(index));
}

// The base of a database that loads one root object from a file and saves it back.
class Database : public ISerializable {
public:
    Database() { resetState(); }

    virtual void clear() = 0;
    virtual void resetState()
    {
        changed_ = false;
        opened_ = false;
    }

    bool setPath(const std::string& path);
    const std::string& path() const { return path_; }
    bool isChanged() const { return changed_; }
    bool isOpened() const { return opened_; }

    // What opening the database file came to. The numbers are those the file operations have
    // always reported (a damaged or newer file gives the serialisation's own code).
    enum class OpenResult : int { Ok = 0, Unreadable = 1, Damaged = 2, NewerVersion = 3, Missing = 5 };

    // Reads `bytes` as the archive of this database: clear, then serialize; kSerializeOk sets
    // opened.
    int load(std::string_view bytes);
    // Serializes into `out`; false when a record cannot be encoded.
    bool store(std::string& out);
    // Reads the file at path(), opened for reading only (a read-only file loads; saving it
    // fails later): Unreadable for no path or a file that cannot be read, Missing, Damaged,
    // NewerVersion, or Ok.
    OpenResult open();
    // Writes the file at path() safely when changed: true when there was nothing to do or it is
    // written; false on failure (no path, file missing, serialisation or write failed; the old
    // file stays intact, saveErrorText() says why). After a failed write the records go back to
    // what the file holds (see revertToFile).
    bool save();
    // Goes back to the records the file holds, dropping changes made since it was last read or
    // written: a change reported as failed must not reach the file with the next save that
    // succeeds. When the file cannot be read back, `unsaved` (this database's own archive, or
    // empty for the records as they are) is kept, marked changed. True when the file's records
    // are back.
    bool revertToFile(const std::string& unsaved = {});
    // Why the last failed save failed, with the system's reason; empty after a success.
    const std::string& saveErrorText() const { return saveError_; }

protected:
    void setChanged() { changed_ = true; }

private:
    int load(Archive& archive, size_t size);

    bool changed_ = false;
    bool opened_ = false;
    std::string path_;
    size_t lastStoredSize_ = 0;
    std::string saveError_;
};

// The result's name, for logs and test output.
std::ostream& operator<<(std::ostream& out, Database::OpenResult result);
