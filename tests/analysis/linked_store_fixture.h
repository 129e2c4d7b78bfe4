// A database with a linked store, as the program and the command line have them, and one
// portfolio "Growth" to put positions in.
#pragma once

#include "analysis/store_link.h"
#include "data/database_fixture.h"

#include <gtest/gtest.h>

#include <memory>

struct LinkedStoreTest : ::testing::Test {
    ConnectedDatabase data;
    Store store;
    std::unique_ptr<StoreLink> link;
    int32_t portfolio = 0;

    void SetUp() override
    {
        ASSERT_TRUE(store.open(data.home.file(Store::kFileName), StoreAccess::Create).ok());
        link = std::make_unique<StoreLink>(data.db, store);
        link->setDatabaseLoaded();
        portfolio = data.addPortfolio("Growth");
    }
    void TearDown() override { link.reset(); }
};
