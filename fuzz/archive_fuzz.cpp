// Reads arbitrary bytes as texts, integers and a list of items: must never crash, hang or
// allocate beyond what the input can hold.
#include "data/item.h"

#include <cstddef>
#include <cstdint>

namespace {

// Adds no reading of its own, so a list of these exercises the reading of the base classes.
class FuzzItem : public Item {
public:
    std::string_view className() const override { return "FI"; }
    int32_t version() const override { return 3; }
    std::unique_ptr<Item> clone() const override { return std::make_unique<FuzzItem>(*this); }
};

class FuzzFactory : public IItemFactory {
public:
    // Any name but FI gives null, so the list's reading also meets items its factory can't make.
    std::unique_ptr<Item> create(std::string_view name) const override
    {
        return name == "FI" ? std::make_unique<FuzzItem>() : nullptr;
    }
};

class FuzzList : public ItemList {
public:
    std::string_view className() const override { return "FL"; }
    const IItemFactory* getFactory() const override
    {
        // Static, so the returned pointer stays valid after the list is gone.
        static const FuzzFactory factory;
        return &factory;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        // There is no try around this pass: an ArchiveError that got out of serialize would end
        // the process and count as a finding.
        FuzzList list;
        Archive archive(bytes);
        list.serialize(archive);
    }
    {
        Archive archive(bytes);
        // Reading the raw values directly may throw on such input, so here an ArchiveError is an
        // expected end of the loop.
        try {
            while (archive.remaining() > 0) {
                archive.readText();
                archive.readComplementedText();
                archive.readInt64();
            }
        } catch (const ArchiveError&) {
        }
    }
    return 0;
}
