// The user's settings in the profile file: a generic section reader/writer and the program's
// settings of section "General".
#pragma once

#include "base/iniprofile.h"

#include <cstdint>
#include <string>
#include <vector>

// One section of a profile file with typed key access. Reads come from the file as it was at
// the last load() (or at the first read); writes collect in memory until save() writes the file.
class Prefs {
public:
    Prefs() = default;
    virtual ~Prefs() = default;
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    virtual std::string getFile() const { return file; }
    virtual void setFile(const std::string& path);
    virtual std::string getSection() const { return section; }
    virtual void setSection(const std::string& name) { section = name; }
    virtual void load() { }
    // Deletes the whole section from the file.
    virtual void save();
    virtual void reset() { }

    bool readBool(const std::string& key, bool defaultValue);
    int32_t readInt(const std::string& key, int32_t defaultValue);
    // At most 259 characters of the value.
    std::string readString(const std::string& key, const std::string& defaultValue);
    void writeBool(const std::string& key, bool value);
    void writeInt(const std::string& key, int32_t value);
    void writeString(const std::string& key, const std::string& text);
    // Writes the collected changes to the file; a failure is ignored like every profile error.
    void flush();

protected:
    // Reads the file again into memory.
    void reopen();
    void clearSection();

    std::string section;
    std::string file;

private:
    IniProfile profile_;
    bool opened_ = false;
};

// A colour as 0xRRGGBB.
struct RgbColor {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const RgbColor&) const = default;
};

// Every setting of section "General" with its default.
struct GeneralSettings {
    bool hidePortfolios = false;
    bool showFavorites = false;
    bool showPortfolioSummary = true;
    bool alwaysOnTop = false;
    bool showDisclaimer = true;
    int32_t defaultPortfolio = 0;
    bool showSoldView = false;
    int32_t xPos = -32767; // -32767: not yet placed
    int32_t yPos = -32767;
    int32_t width = 0;
    int32_t height = 0;
    int32_t market = 0;
    int32_t newsItems = 0;
    int32_t newsDuration = 0;
    std::vector<int> heldColumns;
    std::vector<int> soldColumns;
    int32_t heldSortBy = 0;
    bool heldSortAscending = true;
    int32_t soldSortBy = 0;
    bool soldSortAscending = true;
    bool alternateRowColors = true;
    std::string importFile;
    int32_t importMode = 0;
    std::string exportDir;
    bool exportDatabase = false;
    bool importExportCash = true;
    bool importExportMargin = true;
    bool importExportIndex = true;
    RgbColor alternateRowColor { 232, 248, 232 };
    RgbColor sortedColumnColor { 240, 240, 240 };
    int64_t lastUpgradeCheck = 0;
};

class BVGeneralPrefs : public Prefs, public GeneralSettings {
public:
    BVGeneralPrefs();

    void load() override;
    // Rewrites the section: every key in a fixed order, so keys this program does not know vanish.
    void save() override;
    void reset() override;

    virtual void getHeldColumns(std::vector<int>& out) const { out = heldColumns; }
    virtual void getSoldColumns(std::vector<int>& out) const { out = soldColumns; }
    virtual void getDefaultColumns(bool heldView, std::vector<int>& out) const;

    static constexpr int32_t kUnplaced = -32767;

private:
    void readColor(const char* prefix, RgbColor& color);
    void writeColor(const char* prefix, const RgbColor& color);
};

// The settings of the price-target alerts, in a section of their own ("Alerts"): section
// "General" is rewritten whole with a fixed set of keys.
struct AlertSettings {
    // Whether a newly reached target pops a desktop notification.
    bool notify = true;
};

class AlertPrefs : public Prefs, public AlertSettings {
public:
    AlertPrefs();

    void load() override;
    void save() override;
    void reset() override { static_cast<AlertSettings&>(*this) = AlertSettings {}; }
};

class BVPrefs : public Prefs {
public:
    BVPrefs() = default;

    void setFile(const std::string& path) override;
    void load() override;
    void save() override;
    void reset() override;

    BVGeneralPrefs general;
    AlertPrefs alerts;
};
