#pragma once

// User options and the settings file wynkiv.ini in the catalogue directory, shared with the
// robot program. The file is an INI text: a comment line, an empty line, "[General]" and one
// key=value line per key. Keys and sections match ignoring case and surrounding blanks; keys and
// sections the program does not know are kept; a bad value reads as the key's default.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kiv::catalogue {

inline constexpr const char* kSettingsFile = "wynkiv.ini";

struct UserSettings
{
    double printScale = 1.0;
    int32_t topMargin = 20;
    int32_t leftMargin = 20;
    int32_t rightMargin = 20;
    int32_t bottomMargin = 20;
    bool showSubFolders = false;
    bool subFoldersColumn = true; // not persisted
    bool pdfViewer = false;
    bool retrieveXmp = false;
    bool updatePdfXmp = false; // not persisted
    int32_t brightnessFactor = 6;
    int32_t pollingInterval = 5;
    bool docTypeShow = false;
    bool titleShow = true;
    bool fileDateShow = true;
    bool timeShow = true;
    bool sizeShow = true;
    bool statusShow = false;
    bool stickyHeaders = true;
    bool randomColors = true;
    bool singleClick = false; // off without a settings file, on when the file lacks the key
    bool deleteAfterImport = false;
    int32_t thumbnailSize = 150;
    bool useThumbNails = false;
    // The users table's password (9 lower-case letters and digits), generated when the catalogue
    // is created. Never print or log it.
    std::string tablePassword;
};

// PrintScale in the file: the low and high 32-bit halves of the IEEE 754 bit pattern as signed
// decimals joined by a period (1.0 is "0.1072693248").
std::string printScaleToText(double scale);
std::optional<double> printScaleFromText(std::string_view text);

// The settings file held in memory: sections of key=value lines in file order.
class SettingsFile
{
  public:
    SettingsFile() = default;
    explicit SettingsFile(std::string path) : m_path(std::move(path)) {}

    // Reads the file. A missing file leaves it empty with exists() false; a file that cannot be
    // read throws. Lines that are neither a section, a key=value pair, a comment nor empty are
    // kept as they are and reported by warnings().
    void load();
    // Parses text as the content of an existing file.
    void parse(std::string_view text);
    // Writes the file from memory. Throws kiv::Error when it cannot be written.
    void save() const;
    // The file's text as save() writes it.
    std::string text() const;

    const std::string& path() const { return m_path; }
    void setPath(std::string path) { m_path = std::move(path); }
    bool exists() const { return m_exists; }
    const std::vector<std::string>& warnings() const { return m_warnings; }

    // The value of key in section (names matched ignoring case and surrounding blanks).
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Replaces the value of key in place, or adds the key at the end of its section (the section
    // is added when missing).
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    // The settings record from the General section (defaults for missing or bad values;
    // SingleClick off when the file did not exist).
    UserSettings read() const;
    // Writes every persisted key of s into the General section in the fixed key order.
    void write(const UserSettings& s);

  private:
    struct Line
    {
        std::string key; // empty: kept verbatim
        std::string value;
        std::string raw;
    };
    struct Section
    {
        std::string name;
        std::vector<Line> lines;
    };
    std::string m_path;
    bool m_exists = false;
    std::vector<Section> m_sections;
    std::vector<std::string> m_warnings;
};

// Loads the settings of a catalogue directory (defaults when it has no settings file).
UserSettings loadUserSettings(const std::string& catalogueDir);
// Loads the file, writes s into it and saves it.
void saveUserSettings(const std::string& catalogueDir, const UserSettings& s);

// The persisted settings for display and for "kiv settings set": the key names (in the file's
// key order, TablePassword left out) and the value of each as text ("true"/"false", decimal,
// PrintScale as a decimal number).
std::vector<std::pair<std::string, std::string>> settingsForDisplay(const UserSettings& s);
// Sets one persisted setting from text (key matched ignoring case). Throws kiv::Error for an
// unknown key, for TablePassword, and for a value of the wrong kind.
void setSettingFromText(UserSettings& s, std::string_view key, std::string_view value);

// A new table password: a 256-bit random key written as 64 lower-case hex digits.
std::string generateTablePassword();

} // namespace kiv::catalogue
