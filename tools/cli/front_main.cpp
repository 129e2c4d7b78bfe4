// bourselle-cli: lists the portfolios itself and hands every other command line, unchanged, to
// bourselle-cli-local beside it. Listing the portfolios is what scripts ask for most; done here
// it loads no Qt, whose libraries take nearly as long to load as a large database to read.
#include "listing.h"

#include "base/data_folder.h"
#include "base/messages.h"
#include "base/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

bool isWholeNumber(std::string_view text)
{
    if (text.empty() || text.size() > 18)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The one command line taken here: [--home DIR] [--now SECONDS] ... portfolios, with the last
// --home in `home` (null for none). Everything else goes on, errors included, so that every
// message comes from one place.
bool isPortfolioListing(int argc, char** argv, const char*& home)
{
    home = nullptr;
    int i = 1;
    while (i + 2 < argc) {
        const std::string_view word = argv[i];
        if (word == "--home")
            home = argv[i + 1];
        else if (word != "--now" || !isWholeNumber(argv[i + 1]))
            return false;
        i += 2;
    }
    return i == argc - 1 && std::string_view(argv[i]) == "portfolios";
}

// False when the listing is better left to the other program: no database yet (it lists an
// empty one), or one that does not open (it says why).
bool listPortfolios()
{
    const DataFolder folder = DataFolder::fromEnvironment();
    if (!folder.prepare() || !directoryExists(folder.path()) || !fileExists(folder.databasePath()))
        return false;
    // Kept until the program ends: the system takes the records back at once, where freeing a
    // large database record by record would cost more than reading it did.
    static NoWindow window;
    static BVDatabase* const db = new BVDatabase(folder.databasePath());
    BVDatabaseConn* conn = db->connect(&window);
    BVPortfolioItemList list;
    if (!conn || db->getPortfolios(conn, list) != BVDatabase::Ok)
        return false;
    printPortfolioTable(std::cout, list);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const char* home = nullptr;
    if (isPortfolioListing(argc, argv, home)) {
        if (home)
            ::setenv("BOURSELLE_HOME", home, 1);
        if (listPortfolios())
            return 0;
    }
    const std::string program = programBesideThisOne("bourselle-cli-local");
    argv[0] = const_cast<char*>(program.c_str());
    ::execv(program.c_str(), argv);
    std::cerr << formatMessage(kMsgCliCannotStart, program, std::strerror(errno)) << '\n';
    return 1;
}
