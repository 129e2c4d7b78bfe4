// What the user is told when a change of the database fails: one mapping for the windows, the
// dialogs and the command line, so every caller reports a result the same way.
#pragma once

#include "data/bvdatabase.h"

#include <string>

enum class UserOperation {
    AddPortfolio,
    ModifyPortfolio,
    DeletePortfolio,
    AddPosition,
    ModifyPosition,
    SellPosition,
    UnsellPositions,
    DeletePositions,
    CopyPositions,
    MovePositions,
    Export,
};

// The message for `operation` ending with `result`, with `subject` for its "%s" (the
// portfolio's name, the position's symbol or description, the export file). Empty for Ok and
// for results the user is not told about (unselling a position that is not sold or is gone).
std::string operationFailureMessage(
    UserOperation operation, BVDatabase::Result result, const std::string& subject = {});
