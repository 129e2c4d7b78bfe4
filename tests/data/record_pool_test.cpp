#include "data/holdings.h"
#include "data/portfolio.h"
#include "data/record_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

TEST(RecordPoolTest, ManyRecordsOfEverySizeAreDistinctAndKeepTheirBytes)
{
    // More than one block's worth of each size, so the records cross from block to block.
    const size_t sizes[] = { 1, 168, 500, recordpool::kLargestPooled, recordpool::kLargestPooled + 1 };
    std::vector<std::pair<unsigned char*, size_t>> taken;
    for (size_t size : sizes) {
        const size_t count = (size_t(5) << 19) / std::max<size_t>(size, 16) + 1;
        for (size_t i = 0; i < count; ++i) {
            auto* p = static_cast<unsigned char*>(recordpool::allocate(size));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u) << "size " << size;
            std::memset(p, static_cast<int>(taken.size() % 251), size);
            taken.emplace_back(p, size);
        }
    }
    std::set<unsigned char*> addresses;
    for (size_t i = 0; i < taken.size(); ++i) {
        const auto [p, size] = taken[i];
        EXPECT_TRUE(addresses.insert(p).second) << "record " << i << " handed out twice";
        EXPECT_EQ(p[0], i % 251) << "record " << i << " of size " << size << " was overwritten";
        EXPECT_EQ(p[size - 1], i % 251) << "record " << i << " of size " << size << " was overwritten";
    }
    for (const auto& [p, size] : taken)
        recordpool::release(p, size);
}

TEST(RecordPoolTest, AFreedRecordIsReusedForTheNextOfItsClass)
{
    if (!recordpool::kPooling)
        GTEST_SKIP() << "records come from the general heap in this build";
    // Deleted through the base class, a record gives back its own class's size.
    std::unique_ptr<Item> position = std::make_unique<BVStockHoldingItem>();
    void* const positionMemory = position.get();
    position.reset();
    std::unique_ptr<Item> portfolio = std::make_unique<BVPortfolioItem>();
    EXPECT_NE(static_cast<void*>(portfolio.get()), positionMemory);
    auto again = std::make_unique<BVStockHoldingItem>();
    EXPECT_EQ(static_cast<void*>(again.get()), positionMemory);
    EXPECT_EQ(again->qty, 0u);
    EXPECT_TRUE(again->comment.empty());
}

TEST(RecordPoolTest, ListsKeepTheirEntriesAsTheyGrowPastTheMappedSize)
{
    // Grown one entry at a time, a list moves from the general heap to mapped memory and from
    // one mapping to a larger one; a copy and a cleared list give theirs back.
    std::vector<uint64_t, recordpool::ListAllocator<uint64_t>> list;
    for (uint64_t i = 0; i < 200000; ++i)
        list.push_back(i * 2654435761u);
    for (uint64_t i = 0; i < list.size(); ++i)
        ASSERT_EQ(list[i], i * 2654435761u) << i;
    auto copy = list;
    list.clear();
    list.shrink_to_fit();
    EXPECT_EQ(copy.size(), 200000u);
    EXPECT_EQ(copy.back(), uint64_t(199999) * 2654435761u);
}
