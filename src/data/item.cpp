/*
 * Keeps records in an owning list with lookup by id, and carries a whole database between memory
 * and its file. Opening streams the file through an Archive into load, which clears the records
 * and calls serialize; saving runs serialize into a sink that saveFileSafely supplies. The list's
 * ascending_ flag allows a binary search and is kept up to date by whatever adds or reorders
 * items. If writing the file fails, the database goes back to what the file holds.
 */
#include "data/item.h"

#include "base/file_handle.h"
#include "base/messages.h"
#include "base/paths.h"
#include "base/safe_save.h"

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

int Item::serialize(Archive& archive)
{
    return serializeItemPart(archive, false);
}

int Item::serializeItemPart(Archive& archive, bool complementedName)
{
    return guardSerialize([&] {
        // className and version are virtual, so the header names the most derived class even at
        // this lowest level.
        if (int r = archive.header(className(), version()); r != kSerializeOk)
            return r;
        archive.ioFields(id, tag);
        // The flag must be the same for writing and reading a class, as the two text forms are not
        // interchangeable.
        if (complementedName)
            archive.ioComplementedText(name);
        else
            archive.ioText(name);
        return int(kSerializeOk);
    });
}

bool Item::copyTo(Item* other) const
{
    if (!other)
        return false;
    // The id is copied too, so the target takes on the identity of this item.
    other->id = id;
    other->tag = tag;
    other->name = name;
    return true;
}

bool Item::copyFrom(const Item* other)
{
    return other && other->copyTo(this);
}

// Strictly ascending: two equal ids, even two zeros, make it false. A list of one item or none
// counts as ascending.
bool ItemList::idsAscend() const
{
    for (size_t i = 1; i < items_.size(); ++i)
        if (items_[i]->id <= items_[i - 1]->id)
            return false;
    return true;
}

int ItemList::find(int32_t id) const
{
    if (ascending_) {
        // Finds the first id not below the wanted one, which is a hit only if it is equal. A miss
        // goes on to the full scan below.
        auto it = std::lower_bound(items_.begin(), items_.end(), id,
            [](const std::unique_ptr<Item>& item, int32_t wanted) { return item->id < wanted; });
        if (it != items_.end() && (*it)->id == id)
            return static_cast<int>(it - items_.begin());
    }
    // Not ascending, or an id changed in place after all: look at every item.
    for (int i = 0; i < count(); ++i)
        if (items_[static_cast<size_t>(i)]->id == id)
            return i;
    return -1;
}

bool ItemList::add(std::unique_ptr<Item> item)
{
    if (!item)
        return false;
    // In an ascending list an id above the last one cannot be a duplicate, so the search is
    // skipped. With ids 3 and 7, adding 9 needs no search; adding 5 does, and then ends the
    // ascending order.
    const bool above = items_.empty() || item->id > items_.back()->id;
    // Items with id 0 have no identity yet and may occur more than once. A refused item is
    // destroyed with the parameter, as the list took ownership of it.
    if (item->id != 0 && !(ascending_ && above) && find(item->id) >= 0)
        return false;
    ascending_ = ascending_ && above;
    items_.push_back(std::move(item));
    return true;
}

bool ItemList::remove(int32_t id)
{
    // Several items may have id 0, so it does not tell which one is meant.
    if (id == 0)
        return false;
    int index = find(id);
    if (index < 0)
        return false;
    // Taking an item out cannot break an ascending order, so the flag needs no update here or in
    // takeAt.
    items_.erase(items_.begin() + index);
    return true;
}

std::unique_ptr<Item> ItemList::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // The item is moved out first, because erase destroys whatever the entry still owns.
    auto item = std::move(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
    return item;
}

void ItemList::sort(const IItemComparer& comparer)
{
    // Stable, so items that compare as equal keep their present order.
    std::stable_sort(
        items_.begin(), items_.end(), [&](const std::unique_ptr<Item>& a, const std::unique_ptr<Item>& b) {
            return comparer.compare(a.get(), b.get()) < 0;
        });
    ascending_ = idsAscend();
}

// order[k] is the present index of the item that moves to place k: {2, 0, 1} turns A, B, C into C,
// A, B.
bool ItemList::reorder(const std::vector<int>& order)
{
    const size_t n = items_.size();
    if (order.size() != n)
        return false;
    // The whole order is checked before anything moves, so a refusal leaves the list untouched. An
    // index given twice would otherwise move from an emptied entry and put a null into the list.
    std::vector<bool> seen(n, false);
    for (int index : order) {
        if (index < 0 || static_cast<size_t>(index) >= n || seen[static_cast<size_t>(index)])
            return false;
        seen[static_cast<size_t>(index)] = true;
    }
    Entries sorted;
    sorted.reserve(n);
    for (int index : order)
        sorted.push_back(std::move(items_[static_cast<size_t>(index)]));
    items_ = std::move(sorted);
    ascending_ = idsAscend();
    return true;
}

int ItemList::serialize(Archive& archive)
{
    return guardSerialize([&]() -> int {
        if (archive.isWriting()) {
            archive.header(className(), version());
            archive.writeInt32(count());
            for (auto& item : items_) {
                // The class name precedes the item because reading needs it to create the right
                // type before that item can read itself.
                archive.writeText(item->className());
                if (int r = item->serialize(archive); r != kSerializeOk)
                    return r;
                archive.flushIfFull();
            }
            return kSerializeOk;
        }
        if (int r = archive.header(className(), version()); r != kSerializeOk)
            return r;
        // Only after the header was accepted, so a refused header leaves the present items in
        // place.
        clear();
        uint32_t n = archive.readUInt32();
        // Every item needs at least its class name's length byte and its own header.
        archive.requireAvailable(n, 2);
        const IItemFactory* factory = getFactory();
        if (!factory)
            return kSerializeNoArchive;
        // The count comes from the file; the check against the available bytes has to come before
        // this reserve, or a damaged count could ask for a huge block of memory.
        items_.reserve(n);
        std::string wideClass;
        for (uint32_t i = 0; i < n; ++i) {
            std::unique_ptr<Item> item = factory->create(archive.readTextView(wideClass));
            // The factory made nothing for this class name. Without a known type the item's length
            // is unknown too, so it cannot be skipped.
            if (!item)
                return kSerializeError;
            if (int r = item->serialize(archive); r != kSerializeOk)
                return r;
            // Compared before push_back, while back() is still the previous item. Unlike add,
            // reading does not refuse duplicate ids; they only clear the flag.
            ascending_ = ascending_ && (items_.empty() || item->id > items_.back()->id);
            items_.push_back(std::move(item));
        }
        return kSerializeOk;
    });
}

bool Database::setPath(const std::string& path)
{
    // save and revertToFile use path_, so changing it once records are loaded would point them at
    // another file.
    if (opened_)
        return false;
    path_ = path;
    return true;
}

int Database::load(std::string_view bytes)
{
    Archive archive(bytes);
    return load(archive, bytes.size());
}

int Database::load(Archive& archive, size_t size)
{
    // The old records go before the new ones are read, so a failed load does not bring them back.
    // A caller that needs them must keep a copy, as revertToFile does.
    clear();
    int r = serialize(archive);
    if (r == kSerializeOk) {
        opened_ = true;
        // The first save of this database is about as large as the file it came from.
        lastStoredSize_ = size;
    }
    return r;
}

bool Database::store(std::string& out)
{
    Archive archive;
    // The file is written whole each time; room for the last size spares the copies of growing.
    archive.reserve(lastStoredSize_ + lastStoredSize_ / 16);
    if (serialize(archive) != kSerializeOk)
        return false;
    // The output is assigned only after success; on failure the caller's string is unchanged.
    out = archive.takeBytes();
    lastStoredSize_ = out.size();
    return true;
}

Database::OpenResult Database::open()
{
    if (path_.empty())
        return OpenResult::Unreadable;
    File file;
    const FileOpenResult opened = openExistingFile(path_, FileAccess::Read, file);
    if (opened == FileOpenResult::Missing)
        return OpenResult::Missing;
    if (opened != FileOpenResult::Ok)
        return OpenResult::Unreadable;
    // Read in pieces: a large file is never held whole beside the records made from it.
    struct stat info { };
    // The size goes to the archive as an unsigned total, so a negative one is refused before the
    // conversion.
    if (::fstat(file.fd(), &info) != 0 || info.st_size < 0)
        return OpenResult::Unreadable;
    // Set inside the reader below, since the result of load alone does not tell a failed read from
    // bad contents.
    bool readFailed = false;
    Archive archive(
        [&](char* into, size_t n) -> ptrdiff_t {
            for (;;) {
                const ssize_t got = ::read(file.fd(), into, n);
                // A read interrupted by a signal is tried again; any other result, including 0 at
                // the end of the file, goes back to the archive.
                if (got >= 0 || errno != EINTR) {
                    readFailed = readFailed || got < 0;
                    return got;
                }
            }
        },
        static_cast<uint64_t>(info.st_size));
    const int loaded = load(archive, static_cast<size_t>(info.st_size));
    // A file that could not be read is not a damaged one.
    if (readFailed)
        return OpenResult::Unreadable;
    switch (loaded) {
    case kSerializeOk:
        return OpenResult::Ok;
    case kSerializeNewerVersion:
        return OpenResult::NewerVersion;
    case kSerializeNoArchive:
        return OpenResult::Unreadable;
    default:
        return OpenResult::Damaged;
    }
}

bool Database::save()
{
    saveError_.clear();
    if (!changed_)
        return true;
    if (path_.empty()) {
        saveError_ = messageText(kMsgDatabaseNoFile);
        return false;
    }
    // A file that has disappeared is reported and not created anew.
    if (!fileExists(path_)) {
        saveError_ = formatMessage(kMsgDatabaseFileGone, path_);
        return false;
    }
    // Written while it is encoded, so a large database is never held twice in memory.
    bool encoded = true;
    // encoded starts as true and changes only inside the callback. If saving fails before the
    // callback runs, the message from saveFileSafely is therefore kept.
    const bool saved = saveFileSafely(
        path_,
        [&](const ByteSink& sink) {
            Archive archive(sink);
            encoded = serialize(archive) == kSerializeOk;
            return encoded && archive.finish();
        },
        &saveError_);
    // No return to the file here: revertToFile would first have to store the present records,
    // which needs the encoding that just failed. They stay in memory and still count as changed.
    if (!encoded) {
        saveError_ = messageText(kMsgDatabaseNotEncoded);
        return false;
    }
    if (!saved) {
        // A failed safe save leaves the file as it was.
        revertToFile();
        return false;
    }
    changed_ = false;
    return true;
}

bool Database::revertToFile(const std::string& unsaved)
{
    // The file is read completely before the records are touched, so an unreadable file leaves
    // them and changed_ as they are.
    std::string stored;
    File file;
    if (path_.empty() || openExistingFile(path_, FileAccess::Read, file) != FileOpenResult::Ok
        || !file.readAll(stored))
        return false;
    file.close();
    // A fallback must exist before load clears the records: the bytes passed in, or else the
    // present records encoded now.
    std::string keep = unsaved;
    if (keep.empty() && !store(keep))
        return false;
    if (load(stored) == kSerializeOk) {
        changed_ = false;
        return true;
    }
    // Our own file no longer reads: keep the records as they were before the attempt.
    load(keep);
    // The records in memory differ from the file again, so a later save must not skip them.
    changed_ = true;
    return false;
}

std::ostream& operator<<(std::ostream& out, Database::OpenResult result)
{
    switch (result) {
    case Database::OpenResult::Ok:
        return out << "Ok";
    case Database::OpenResult::Unreadable:
        return out << "Unreadable";
    case Database::OpenResult::Damaged:
        return out << "Damaged";
    case Database::OpenResult::NewerVersion:
        return out << "NewerVersion";
    case Database::OpenResult::Missing:
        return out << "Missing";
    }
    // Reached only by a value outside the enumerators, printed as its number, such as
    // OpenResult(9).
    return out << "OpenResult(" << static_cast<int>(result) << ')';
}
