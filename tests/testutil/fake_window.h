// The window side of a database connection, for tests and benchmarks: records the commands the
// database posts to it, and does nothing else.
#pragma once

#include "data/bvdatabase.h"

#include <cstdint>
#include <vector>

class FakeWindow : public IBVConnectionTarget {
public:
    void postCommand(int32_t commandId) override { commands.push_back(commandId); }
    std::vector<int32_t> commands;
};
