// Reading a file written by the export back in: every portfolio of it, with its positions,
// index entries, cash and margin-debt entries, becomes steps of one import batch.
#pragma once

#include "data/import_batch.h"

#include <string>
#include <string_view>
#include <vector>

// Why a file cannot be imported, for the user: the file, the line and the field where known.
struct XmlImportFailure {
    int line = 0; // 0 when the failure has no line (the file cannot be read)
    std::string field; // the attribute or element, when one is at fault
    std::string message; // the whole text for the user
};

// Reads a whole file into `bytes`: false with the system's reason (a pipe or a folder is
// refused before anything is read).
bool readWholeFile(const std::string& path, std::string& bytes, std::string& reason);

// Checks the whole document before anything is made of it: well-formed XML, the root element
// "BVDatabase", only the export's elements, every number a whole number within its field's
// range, every symbol by the symbol rule, every text free of control characters but tab and
// line feed, no sale before its purchase. On success `steps` adds each portfolio (its name,
// comment and times as in the file) followed by its holdings in file order; `name` is the
// file's name used in the messages.
bool readExportDocument(std::string_view bytes, const std::string& name, std::vector<ImportStep>& steps,
    XmlImportFailure& failure);
