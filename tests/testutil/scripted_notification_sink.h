// A notification sink for tests: records every notification as "title | body".
#pragma once

#include "view/alerts.h"

#include <string>
#include <vector>

class ScriptedNotificationSink : public INotificationSink {
public:
    void notify(const std::string& title, const std::string& body) override
    {
        texts.push_back(title + " | " + body);
    }
    std::vector<std::string> texts;
};
