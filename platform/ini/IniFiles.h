#pragma once
// Reading INI files the way the Windows profile-file reader does.
//
// A section opens with its name in square brackets; then one key per line,
// "key=value". Section and key names match without regard to ASCII letter
// case; names and values lose the blanks (spaces, tabs) around them; a value
// wholly enclosed in a pair of double or of single quotes loses them; a line
// whose first non-blank character is ";" is a comment; a line without "=" is
// ignored, and so is a key line before the first section. The first
// occurrence of a section is the one read (a later one of the same name is
// skipped whole), and within it the first occurrence of a key. Lines end in
// LF or CR LF. A file that is missing or cannot be read (a directory, no
// permission) reads as empty.
//
// Values are Windows-1252 bytes and are returned as UTF-8, decoded with
// iconv (ASCII is unchanged). The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+0081, U+008D, U+008F, U+0090 and
// U+009D, as Windows itself maps them. Section and key names asked for are
// ASCII.

#include <cstdint>
#include <string>
#include <unordered_map>

class TIniFile {
public:
    // Reads the whole file at once; later edits of the file are not seen.
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    // The key's value; defaultValue (returned as given) when the section or
    // the key is absent. A key present with an empty value gives "".
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // The value as a decimal integer (blanks around it and a sign allowed)
    // or as hexadecimal after "0x"; defaultValue when absent, empty or not
    // an integer.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const;

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

private:
    using Values = std::unordered_map<std::string, std::string>;  // lower-case key -> raw bytes

    void Parse(const std::string& bytes);
    const std::string* FindRaw(const std::string& section, const std::string& key) const;

    std::string fileName_;
    std::unordered_map<std::string, Values> sections_;  // lower-case name -> its keys
};
