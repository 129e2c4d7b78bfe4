// The store's schema as forward-only migrations: migration N brings a file of version N-1 to
// version N. A released migration never changes; a new table or column is a new migration.
#pragma once

struct StoreMigration {
    int version;
    const char* sql;
};

// In version order, starting at 1.
const StoreMigration* storeMigrations(int& count);
