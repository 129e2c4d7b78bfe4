/*
 * Turns an event type number into its enumerator's name. Numbers outside the enum are accepted
 * too: 9 gives "Event(9)", so a caller gets printable text for whatever type an event carries.
 */
#include "data/events.h"

std::string eventTypeName(int32_t type)
{
    switch (type) {
    case BVDatabaseEvent::PortfolioAdded:
        return "PortfolioAdded";
    case BVDatabaseEvent::PortfolioChanged:
        return "PortfolioChanged";
    case BVDatabaseEvent::PortfolioDeleted:
        return "PortfolioDeleted";
    case BVDatabaseEvent::HoldingAdded:
        return "HoldingAdded";
    case BVDatabaseEvent::HoldingChanged:
        return "HoldingChanged";
    case BVDatabaseEvent::HoldingRemoved:
        return "HoldingRemoved";
    case BVDatabaseEvent::QuotesUpdated:
        return "QuotesUpdated";
    }
    return "Event(" + std::to_string(type) + ")";
}
