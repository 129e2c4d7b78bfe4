// Change events that the database delivers to its listeners after every successful change.
#pragma once

#include <cstdint>
#include <string>

class BVDatabaseEvent {
public:
    enum Type : int32_t {
        PortfolioAdded = 0,
        PortfolioChanged = 1,
        PortfolioDeleted = 2,
        HoldingAdded = 3,
        HoldingChanged = 4,
        HoldingRemoved = 5,
        QuotesUpdated = 6,
    };

    BVDatabaseEvent() = default;
    BVDatabaseEvent(int32_t portfolio, int32_t holding, int32_t eventType)
        : portfolioId(portfolio)
        , holdingId(holding)
        , type(eventType)
    {
    }
    virtual ~BVDatabaseEvent() = default;

    int32_t portfolioId = 0;
    int32_t holdingId = 0;
    int32_t type = 0;
};

class IBVDatabaseListener {
public:
    virtual ~IBVDatabaseListener() = default;
    // Called once per event and listener; the event is valid only during the call.
    virtual void onDatabaseEvent(const BVDatabaseEvent& event) = 0;
};

// "PortfolioAdded", ... "QuotesUpdated"; "Event(<n>)" for any other type.
std::string eventTypeName(int32_t type);
