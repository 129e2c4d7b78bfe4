// A CSV file through a mapping profile: the preview of what every row becomes (with the reason
// for each cell that cannot be read and the rows that look already stored), the commit into a
// portfolio as one database save plus one entry of the store's import log, and the undoing of
// the last import. Each concept has its own header, which callers include; this one brings
// them all together.
#pragma once

#include "import/csv_commit.h"
#include "import/csv_preview.h"
#include "import/csv_rows.h"
#include "import/import_context.h"
#include "import/import_undo.h"
