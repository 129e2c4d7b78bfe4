// Test doubles and a connected database in a temporary data folder.
#pragma once

#include "base/file_handle.h"
#include "base/paths.h"
#include "base/safe_save.h"
#include "data/bvdatabase.h"
#include "testutil/database_file.h"
#include "testutil/fake_quote_service.h"
#include "testutil/temp_home.h"

#include <functional>
#include <string>
#include <vector>

// A database file with one portfolio (id 1) holding one position for each of `count` symbols
// S0, S1, ...
inline std::string databaseWithSymbols(int count)
{
    std::vector<std::string> symbols;
    for (int i = 0; i < count; ++i)
        symbols.push_back("S" + std::to_string(i));
    return databaseFileWithSymbols(symbols);
}

// A database file in a temporary folder, created and connected by one window with a listener.
class ConnectedDatabase {
public:
    ConnectedDatabase()
        : ConnectedDatabase(std::string())
    {
    }
    // Starts from `initialBytes` as the database file when they are given.
    explicit ConnectedDatabase(const std::string& initialBytes)
        : db(home.file("Bourselle.db"))
    {
        if (initialBytes.empty())
            db.create();
        else
            writeFileBytes(db.path(), initialBytes);
        db.setClock(clock);
        conn = db.connect(&window);
        db.addListener(&listener);
    }
    std::string fileBytes() const { return readFileBytes(db.path()); }
    void clearRecords()
    {
        window.commands.clear();
        listener.events.clear();
    }
    int32_t addPortfolio(const std::string& name)
    {
        BVPortfolioItem p;
        p.name = name;
        db.addPortfolio(conn, p);
        return p.id;
    }
    int32_t addPosition(int32_t portfolioId, const std::string& symbol, uint32_t qty = 100)
    {
        BVStockHoldingItem p;
        p.name = symbol;
        p.qty = qty;
        p.buyPricePerShare = 1000;
        p.purchaseDate = 1299283200;
        int32_t id = 0;
        db.addStockHolding(conn, portfolioId, p, id);
        return id;
    }

    TempHome home;
    BVDatabase db;
    FakeWindow window;
    RecordingListener listener;
    BVDatabaseConn* conn = nullptr;
    FixedClock clock { 1299283200 };
};
