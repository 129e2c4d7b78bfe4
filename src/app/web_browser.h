// Opening a web page in the user's browser, with the reason when that is not possible.
#pragma once

#include <string>

// Asks the desktop to show `url` in a web browser. False when no browser could be started;
// `reason` then holds what Qt reported (it would otherwise go to standard error, unseen).
bool openInBrowser(const std::string& url, std::string& reason);
