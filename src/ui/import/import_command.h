// Portfolio > Import: asks for a file; an export (.xml) is read back as new portfolios, a CSV
// file goes through the import wizard (whose first page also undoes the last import).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class BVDatabase;
class BVDatabaseConn;
class CImportWizard;
class Clock;
class MessageSink;
class QWidget;
class Store;

struct ImportCommandContext {
    BVDatabase& database;
    BVDatabaseConn* connection;
    Store* store; // null or closed: CSV files cannot be imported
    MessageSink& messages;
    const Clock& clock;
    int32_t currentPortfolio = 0;
    std::string startFolder;
    // The open-file dialog: the chosen path, "" when cancelled. Empty: the platform's dialog.
    std::function<std::string(const std::string& startFolder)> chooseFile;
    // Runs the wizard (modal); empty: exec(). Tests drive it here.
    std::function<int(CImportWizard& wizard)> runWizard;
};

// The whole command. Returns the id of a portfolio the import made or filled (to show it), or 0.
int32_t runImportCommand(QWidget* parent, const ImportCommandContext& context);
