// An INI profile file held in memory: read, change keys of one section, write back safely.
// Other sections, comments and the order of keys are kept as they are.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class IniProfile {
public:
    IniProfile();
    ~IniProfile();
    IniProfile(const IniProfile&) = delete;
    IniProfile& operator=(const IniProfile&) = delete;

    // Reads the file; a missing or unreadable file gives an empty profile. Lines that are
    // neither a section, a key nor a "#" comment (such as ";" comments) are kept as comments.
    void load(const std::string& path);
    // The same from the file's bytes.
    void loadText(const std::string& bytes);
    // Writes the whole profile with the safe save; false on failure, and for a file that could
    // not be read at all (it is left as it is).
    bool save(const std::string& path) const;

    // Section and key names match without regard to ASCII case, as in Windows profiles.
    std::optional<std::string> value(const std::string& section, const std::string& key) const;
    // The value trimmed, without the double quotes a profile may put around it: the text a
    // setting is read from.
    std::optional<std::string> text(const std::string& section, const std::string& key) const;
    // The value as a whole number from `low` to `high`, or `fallback` when it is missing or is
    // anything else.
    int number(const std::string& section, const std::string& key, int fallback, int low, int high) const;
    // Appends the key at the end of its section (or replaces its value in place).
    void setValue(const std::string& section, const std::string& key, const std::string& value);
    // Removes every key of the section; the section keeps its place in the file.
    void clearSection(const std::string& section);
    std::vector<std::string> keys(const std::string& section) const;
    std::string toText() const;

private:
    // The name under which the file holds the section or key, or the name itself.
    std::string groupName(const std::string& section) const;
    std::string keyName(const std::string& group, const std::string& key) const;

    struct Data;
    std::unique_ptr<Data> d_;
};
