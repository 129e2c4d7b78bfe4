/*
 * Reads and writes a settings profile in sections of keys, on top of a GKeyFile. load and loadText
 * replace the whole content; value finds an entry without regard to ASCII case, text strips blanks
 * and quotes from it, and number adds the range check. Changes stay in memory until save hands the
 * text from toText to saveFileSafely. A profile that could not be parsed even after repair is
 * empty for its readers, and save refuses it.
 */
#include "base/iniprofile.h"

#include "base/safe_save.h"
#include "base/text.h"

#include <glib.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

bool parses(const std::string& text)
{
    // A throwaway GKeyFile tries the text, so tolerate judges lines by the parser's own rules.
    GKeyFile* file = g_key_file_new();
    const bool ok = g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr);
    g_key_file_free(file);
    return ok;
}

// GKeyFile refuses a whole file for one line it does not understand (such as a ";" comment);
// such lines become "#" comments, so the rest of the profile and the line's text survive a save.
std::string tolerate(const std::string& bytes)
{
    std::istringstream in(bytes);
    std::string line, out;
    bool inSection = false;
    // Example: of the lines "[A]", "; note" and "x=1" the second is refused and becomes "#; note",
    // while the others pass unchanged.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t b = line.find_first_not_of(" \t");
        const size_t e = line.find_last_not_of(" \t");
        const std::string s = b == std::string::npos ? "" : line.substr(b, e - b + 1);
        if (s.empty() || s[0] == '#') {
            out += line;
        } else if (s[0] == '[' && parses(s + "\n")) {
            out += s;
            inSection = true;
        } else if (inSection && parses("[x]\n" + line + "\n")) {
            // A key parses only inside a section, so a made-up "[x]" stands before it for the
            // trial. Keys ahead of the first accepted header become comments.
            out += line;
        } else {
            out += "#" + line;
        }
        out += '\n';
    }
    return out;
}

} // namespace

struct IniProfile::Data {
    // Replacing the Data object frees the old GKeyFile, which is how loading discards earlier
    // content.
    GKeyFile* file = g_key_file_new();
    bool unreadable = false; // never written back: that would lose what could not be read
    ~Data() { g_key_file_free(file); }
};

IniProfile::IniProfile()
    : d_(std::make_unique<Data>())
{
}
IniProfile::~IniProfile() = default;

void IniProfile::load(const std::string& path)
{
    d_ = std::make_unique<Data>();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    loadText(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

void IniProfile::loadText(const std::string& bytes)
{
    d_ = std::make_unique<Data>();
    const auto flags = static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS);
    if (g_key_file_load_from_data(d_->file, bytes.data(), bytes.size(), flags, nullptr))
        return;
    // The tolerant attempt starts with a fresh GKeyFile, so nothing of the failed one can remain
    // in it.
    d_ = std::make_unique<Data>();
    const std::string tolerant = tolerate(bytes);
    if (!g_key_file_load_from_data(d_->file, tolerant.data(), tolerant.size(), flags, nullptr)) {
        d_ = std::make_unique<Data>();
        d_->unreadable = true;
    }
}

bool IniProfile::save(const std::string& path) const
{
    return !d_->unreadable && saveFileSafely(path, toText());
}

std::string IniProfile::toText() const
{
    gsize length = 0;
    gchar* data = g_key_file_to_data(d_->file, &length, nullptr);
    const std::string raw = data ? std::string(data, length) : std::string();
    g_free(data);
    // GKeyFile keeps the blank lines of a section as entries of it, so a section whose keys were
    // replaced would carry them to its top and gain one with every save. A section starts
    // right below its header, and runs of blank lines are one.
    std::string text;
    text.reserve(raw.size());
    bool afterHeader = false;
    bool afterBlank = false;
    size_t start = 0;
    // With these two flags the lines "[A]", blank, "x=1", blank, blank, "y=2" come out as "[A]",
    // "x=1", blank, "y=2". A skipped line leaves both flags alone, so a longer run of blank lines
    // is skipped too.
    while (start < raw.size()) {
        size_t end = raw.find('\n', start);
        end = end == std::string::npos ? raw.size() : end + 1;
        const std::string_view line(raw.data() + start, end - start);
        start = end;
        const bool blank = line.find_first_not_of(" \t\r\n") == std::string_view::npos;
        if (blank && (afterHeader || afterBlank))
            continue;
        text += line;
        afterBlank = blank;
        afterHeader = !blank && line.front() == '[';
    }
    return text;
}

std::string IniProfile::groupName(const std::string& section) const
{
    // An exact match wins over one that differs in case. An unknown section comes back as it was
    // given, so setValue creates it under that name.
    if (g_key_file_has_group(d_->file, section.c_str()))
        return section;
    std::string found = section;
    gchar** groups = g_key_file_get_groups(d_->file, nullptr);
    for (gchar** g = groups; g && *g; ++g) {
        if (asciiEqualsNoCase(*g, section)) {
            found = *g;
            break;
        }
    }
    g_strfreev(groups);
    return found;
}

std::string IniProfile::keyName(const std::string& group, const std::string& key) const
{
    // The same rule for keys: with "Width" in the file, "width" finds it, and setValue changes
    // that entry instead of adding a second.
    if (g_key_file_has_key(d_->file, group.c_str(), key.c_str(), nullptr))
        return key;
    for (const std::string& name : keys(group))
        if (asciiEqualsNoCase(name, key))
            return name;
    return key;
}

std::optional<std::string> IniProfile::value(const std::string& section, const std::string& key) const
{
    const std::string group = groupName(section);
    const std::string name = keyName(group, key);
    if (!g_key_file_has_key(d_->file, group.c_str(), name.c_str(), nullptr))
        return std::nullopt;
    gchar* text = g_key_file_get_string(d_->file, group.c_str(), name.c_str(), nullptr);
    if (!text) // a value with an escape GKeyFile does not know: take it as written
        text = g_key_file_get_value(d_->file, group.c_str(), name.c_str(), nullptr);
    if (!text)
        return std::nullopt;
    std::string result = text;
    g_free(text);
    return result;
}

std::optional<std::string> IniProfile::text(const std::string& section, const std::string& key) const
{
    std::optional<std::string> raw = value(section, key);
    if (!raw)
        return raw;
    std::string text = trimBlanks(*raw);
    // Blanks go both outside and inside the quotes, so `" 12 "` becomes 12. The size test keeps a
    // single quote character from counting as both ends.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = trimBlanks(std::string_view(text).substr(1, text.size() - 2));
    return text;
}

int IniProfile::number(
    const std::string& section, const std::string& key, int fallback, int low, int high) const
{
    const std::optional<std::string> t = text(section, key);
    if (!t || t->empty())
        return fallback;
    int result = 0;
    const char* end = t->data() + t->size();
    const auto [ptr, ec] = std::from_chars(t->data(), end, result);
    // The whole text must be a number in range: with low 1 and high 60, "75" and "12x" both give
    // the fallback; nothing is clamped to a limit.
    return ec == std::errc() && ptr == end && result >= low && result <= high ? result : fallback;
}

void IniProfile::setValue(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string group = groupName(section);
    g_key_file_set_string(d_->file, group.c_str(), keyName(group, key).c_str(), value.c_str());
}

void IniProfile::clearSection(const std::string& section)
{
    const std::string group = groupName(section);
    // keys returns copies of the names, so removing entries does not disturb the loop. The section
    // itself stays.
    for (const std::string& key : keys(group))
        g_key_file_remove_key(d_->file, group.c_str(), key.c_str(), nullptr);
}

std::vector<std::string> IniProfile::keys(const std::string& section) const
{
    std::vector<std::string> result;
    gsize count = 0;
    gchar** names = g_key_file_get_keys(d_->file, groupName(section).c_str(), &count, nullptr);
    // An unknown section gives an empty list, so clearSection does nothing for it.
    if (!names)
        return result;
    for (gsize i = 0; i < count; ++i)
        result.emplace_back(names[i]);
    g_strfreev(names);
    return result;
}
