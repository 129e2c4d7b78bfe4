/*
 * Loads and saves the program's settings as named sections of one profile file. Prefs holds the
 * file's content in memory with typed reads and writes for a single section; the general and alert
 * settings build on it and list their keys, and BVPrefs runs both in turn. Loading goes back to
 * the defaults, reads the file and takes each key that is there. Saving reads the file again,
 * clears its own section, writes its keys and flushes, which keeps the other sections. Writes
 * change only the memory until flush() is called.
 */
#include "view/prefs.h"

#include "view/columns.h"
#include "view/textformat.h"

namespace {

// The profile's integer reading: blanks, optional sign, digits; text without digits is 0.
int32_t parseProfileInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    uint32_t n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        n = n * 10 + static_cast<uint32_t>(text[i++] - '0'); // wraps like a 32-bit register
    // Negating as unsigned avoids signed overflow, so "-2147483648" reads correctly. Larger
    // numbers wrap: "4294967295" gives -1.
    return static_cast<int32_t>(negative ? 0u - n : n);
}

} // namespace

// Nothing is read yet: clearing the flag makes the next read or write load the new file, and
// changes not flushed by then are lost.
void Prefs::setFile(const std::string& path)
{
    file = path;
    opened_ = false;
}

void Prefs::reopen()
{
    profile_.load(file);
    // Set whatever comes of the load, so later reads do not try the file again until setFile() or
    // reopen() is called.
    opened_ = true;
}

void Prefs::clearSection()
{
    if (!opened_)
        reopen();
    profile_.clearSection(section);
}

void Prefs::flush()
{
    // Without a path the changes stay in memory only.
    if (!file.empty())
        profile_.save(file);
}

// There are no keys to write at this level, so the section ends up empty in the file. The derived
// classes follow the same steps and write their keys between the clearing and the flush.
void Prefs::save()
{
    reopen();
    clearSection();
    flush();
}

// Any number but 0 is true. A word such as "yes" has no digits and so reads as false, even where
// the default is true.
bool Prefs::readBool(const std::string& key, bool defaultValue)
{
    return readInt(key, defaultValue ? 1 : 0) != 0;
}

int32_t Prefs::readInt(const std::string& key, int32_t defaultValue)
{
    if (!opened_)
        reopen();
    const auto value = profile_.value(section, key);
    // The default stands in for a missing key only; a key whose text holds no number gives 0.
    return value ? parseProfileInt(*value) : defaultValue;
}

std::string Prefs::readString(const std::string& key, const std::string& defaultValue)
{
    if (!opened_)
        reopen();
    auto value = profile_.value(section, key);
    if (!value)
        return defaultValue;
    // One pair of enclosing quotes is not part of the value (other INI writers add them).
    if (value->size() >= 2 && (value->front() == '"' || value->front() == '\'')
        && value->back() == value->front())
        value = value->substr(1, value->size() - 2);
    // The limit of 259 counts UTF-16 units, not bytes, and applies after the quotes are gone: 200
    // letters of two bytes each pass whole although they take 400 bytes.
    const QString text = QString::fromStdString(*value);
    return text.size() > 259 ? text.left(259).toStdString() : *value;
}

void Prefs::writeBool(const std::string& key, bool value)
{
    writeInt(key, value ? 1 : 0);
}

void Prefs::writeInt(const std::string& key, int32_t value)
{
    writeString(key, std::to_string(value));
}

void Prefs::writeString(const std::string& key, const std::string& text)
{
    // The file has to be loaded before the value is set, or the first read afterwards would load
    // it over the change.
    if (!opened_)
        reopen();
    profile_.setValue(section, key, text);
}

void BVPrefs::setFile(const std::string& path)
{
    Prefs::setFile(path);
    general.setFile(path);
    alerts.setFile(path);
}

void BVPrefs::load()
{
    general.load();
    alerts.load();
}

void BVPrefs::save()
{
    // Each section reads the file again before writing it, so the second keeps the first.
    general.save();
    alerts.save();
}

void BVPrefs::reset()
{
    general.reset();
    alerts.reset();
}

AlertPrefs::AlertPrefs()
{
    section = "Alerts";
}

void AlertPrefs::load()
{
    reset();
    reopen();
    notify = readBool("Notify", notify);
}

void AlertPrefs::save()
{
    reopen();
    clearSection();
    writeBool("Notify", notify);
    flush();
}

void BVGeneralPrefs::getDefaultColumns(bool heldView, std::vector<int>& out) const
{
    out = ColumnCatalogue::defaultColumns(heldView);
}

// The section name must be in place before any read or write, since every key is looked up under
// it.
BVGeneralPrefs::BVGeneralPrefs()
{
    section = "General";
    reset();
}

void BVGeneralPrefs::reset()
{
    // Assigns only the settings part of the object, so the file path, the section and the loaded
    // profile stay as they are. The column lists come from the catalogue and have to be filled in
    // after this.
    static_cast<GeneralSettings&>(*this) = GeneralSettings {};
    getDefaultColumns(true, heldColumns);
    getDefaultColumns(false, soldColumns);
}

// Each channel has its own key, such as "AlternateRowColorR", and a missing one keeps its present
// value. Only the low eight bits count: 300 becomes 44 and -1 becomes 255.
void BVGeneralPrefs::readColor(const char* prefix, RgbColor& color)
{
    const std::string p = prefix;
    color.red = static_cast<uint8_t>(readInt(p + "R", color.red) & 0xFF);
    color.green = static_cast<uint8_t>(readInt(p + "G", color.green) & 0xFF);
    color.blue = static_cast<uint8_t>(readInt(p + "B", color.blue) & 0xFF);
}

void BVGeneralPrefs::writeColor(const char* prefix, const RgbColor& color)
{
    const std::string p = prefix;
    writeInt(p + "R", color.red);
    writeInt(p + "G", color.green);
    writeInt(p + "B", color.blue);
}

void BVGeneralPrefs::load()
{
    // Each simple read below passes the member itself as the default, so without this reset a
    // missing key would keep the value of an earlier load.
    reset();
    reopen();
    hidePortfolios = readBool("HidePortfolios", hidePortfolios);
    showFavorites = readBool("ShowFavorites", showFavorites);
    showPortfolioSummary = readBool("ShowPortfolioSummary", showPortfolioSummary);
    alwaysOnTop = readBool("AlwaysOnTop", alwaysOnTop);
    showDisclaimer = readBool("ShowDisclaimer", showDisclaimer);
    defaultPortfolio = readInt("DefaultPortfolio", defaultPortfolio);
    showSoldView = readBool("ShowSoldView", showSoldView);
    xPos = readInt("XPos", xPos);
    yPos = readInt("YPos", yPos);
    width = readInt("Width", width);
    height = readInt("Height", height);
    market = readInt("Market", market);
    newsItems = readInt("NewsItems", newsItems);
    newsDuration = readInt("NewsDuration", newsDuration);

    // The older single list wins when it holds anything.
    std::string held = trimBlanks(readString("Columns", ""));
    // save() clears the section and writes "HeldColumns" but not "Columns", so the older key is
    // gone after the first save and this branch becomes the usual one.
    if (held.empty())
        held = trimBlanks(readString("HeldColumns", ""));
    heldColumns = ColumnCatalogue::parseColumnList(held, true);
    soldColumns = ColumnCatalogue::parseColumnList(trimBlanks(readString("SoldColumns", "")), false);

    heldSortBy = readInt("HeldSortBy", heldSortBy);
    // The file can hold any number, so one that names no sortable column falls back to 0, here and
    // for the sold view.
    if (!ColumnCatalogue::isSortableColumn(heldSortBy))
        heldSortBy = 0;
    heldSortAscending = readBool("HeldSortAscending", heldSortAscending);
    soldSortBy = readInt("SoldSortBy", soldSortBy);
    if (!ColumnCatalogue::isSortableColumn(soldSortBy))
        soldSortBy = 0;
    soldSortAscending = readBool("SoldSortAscending", soldSortAscending);
    alternateRowColors = readBool("AlternateRowColors", alternateRowColors);
    importFile = readString("ImportFile", importFile);
    importMode = readInt("ImportMode", importMode);
    // Modes run from 0 to 2; a stored 3 or -1 becomes 0.
    if (importMode < 0 || importMode > 2)
        importMode = 0;
    exportDir = readString("ExportDir", exportDir);
    exportDatabase = readBool("ExportDatabase", exportDatabase);
    importExportCash = readBool("ImportExportCash", importExportCash);
    importExportMargin = readBool("ImportExportMargin", importExportMargin);
    importExportIndex = readBool("ImportExportIndex", importExportIndex);
    readColor("AlternateRowColor", alternateRowColor);
    readColor("SortedColumnColor", sortedColumnColor);
    // Stored as the low 32 bits; read back as a signed 32-bit number.
    lastUpgradeCheck = readInt("LastUpgradeCheck", static_cast<int32_t>(lastUpgradeCheck));
}

// Because the section is cleared first, a setting not written here is lost from the file and comes
// back as its default. A new setting therefore needs a line here and one in load(), with the same
// key.
void BVGeneralPrefs::save()
{
    reopen();
    clearSection();
    writeBool("HidePortfolios", hidePortfolios);
    writeBool("ShowFavorites", showFavorites);
    writeBool("ShowPortfolioSummary", showPortfolioSummary);
    writeBool("AlwaysOnTop", alwaysOnTop);
    writeBool("ShowDisclaimer", showDisclaimer);
    writeInt("DefaultPortfolio", defaultPortfolio);
    writeBool("ShowSoldView", showSoldView);
    writeInt("XPos", xPos);
    writeInt("YPos", yPos);
    writeInt("Width", width);
    writeInt("Height", height);
    writeInt("Market", market);
    writeInt("NewsItems", newsItems);
    writeInt("NewsDuration", newsDuration);
    writeString("HeldColumns", ColumnCatalogue::formatColumnList(heldColumns));
    writeString("SoldColumns", ColumnCatalogue::formatColumnList(soldColumns));
    writeInt("HeldSortBy", heldSortBy);
    writeBool("HeldSortAscending", heldSortAscending);
    writeInt("SoldSortBy", soldSortBy);
    writeBool("SoldSortAscending", soldSortAscending);
    writeBool("AlternateRowColors", alternateRowColors);
    writeString("ImportFile", importFile);
    writeInt("ImportMode", importMode);
    writeString("ExportDir", exportDir);
    writeBool("ExportDatabase", exportDatabase);
    writeBool("ImportExportCash", importExportCash);
    writeBool("ImportExportMargin", importExportMargin);
    writeBool("ImportExportIndex", importExportIndex);
    writeColor("AlternateRowColor", alternateRowColor);
    writeColor("SortedColumnColor", sortedColumnColor);
    // Keeps the low 32 bits: 3000000000 is written as -1294967296 and loads as that negative
    // number, while values up to 2147483647 come back unchanged.
    writeInt("LastUpgradeCheck", static_cast<int32_t>(static_cast<uint32_t>(lastUpgradeCheck & 0xFFFFFFFF)));
    flush();
}
