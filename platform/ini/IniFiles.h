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
// skipped whole), and within it the first occurrence of a key. A line ends
// at CR, at LF or at CR LF (so CR CR LF ends one line and leaves an empty
// one); Ctrl-Z at the end of the file is not part of it. A file that is
// missing or cannot be read (a directory, no permission) reads as empty.
//
// A file is Windows-1252 text unless it starts with a byte-order mark:
// UTF-16 little-endian (Notepad's "Unicode"), UTF-16 big-endian or UTF-8.
// Values are returned as UTF-8 (see Windows1252.h): the five bytes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become
// U+0081, U+008D, U+008F, U+0090 and U+009D, as Windows itself maps them.
// Section and key names asked for are ASCII.

#include <string>
#include <unordered_map>

class TIniFile {
public:
    // Reads the whole file at once; later edits of the file are not seen.
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    // The key's value; defaultValue (returned as given) when the section or
    // the key is absent. A key present with an empty value gives "".
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    // ReadString for a value the program uses as text: one that holds a NUL
    // byte (which no editor shows, and which would cut the text short where
    // it is handed on) is refused with EConvertError naming the key, the
    // section and the file.
    std::string ReadText(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    // The same refusal for a value decoded from the key's text.
    void RefuseNul(const std::string& section, const std::string& key, const std::string& value) const;

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

private:
    using Values = std::unordered_map<std::string, std::string>;  // lower-case key -> UTF-8 value

    void Parse(const std::string& text);
    const std::string* FindRaw(const std::string& section, const std::string& key) const;

    std::string fileName_;
    std::unordered_map<std::string, Values> sections_;  // lower-case name -> its keys
};
