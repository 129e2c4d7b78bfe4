// The preview of a CSV file read through a mapping profile: what every row becomes, with the
// reason for each cell that cannot be read and the rows that look already stored.
#pragma once

#include "import/csv_profile.h"
#include "import/csv_rows.h"
#include "import/import_context.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct CsvPreview {
    TextEncoding encoding = TextEncoding::Utf8; // as read
    char delimiter = ','; // as used
    DateOrder dateOrder = DateOrder::Auto; // as used; Auto when it is not settled
    bool dateOrderOpen = false; // the profile leaves it to detection and no date settles it
    std::vector<std::string> header;
    std::vector<CsvField> fields; // per column
    std::vector<PreviewRow> rows;
    // A problem of the whole file (an unmapped field, an open date order): nothing imports.
    std::string problem;
    // A quote left open: the records end before it and `problem` says where.
    CsvQuoteFault quoteFault;
    std::string fileDigest;
    // Set when the file was imported before: the message to show.
    std::string seenBefore;

    int count(bool (*predicate)(const PreviewRow&)) const;
};

// The file's digest (SHA-256 of its bytes, in hex).
std::string fileDigest(std::string_view bytes);

// Decodes and splits the file by the profile (detecting what it leaves open) and reads every
// row. `progress` is told the rows done every few hundred rows (a window keeps its events
// flowing there).
CsvPreview buildPreview(std::string_view bytes, const CsvProfile& profile, const ImportContext& context,
    const std::function<void(int done, int total)>& progress = {});
