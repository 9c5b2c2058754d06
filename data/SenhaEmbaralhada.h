#pragma once
// The password of the settings file, both ways. Key "senha" of
// sistema_qel.ini stores it scrambled: the seed, then one value per byte c
// of the password, each ((c + previous value) mod 255) XOR the key's next
// byte, every value two upper-case hexadecimal digits. The program only
// unscrambles; the password helper (tools/senha) scrambles, for the store's
// technician. Neither needs a database: this is a library of its own.

#include <cstdint>
#include <string>

// Unscrambles a password stored as hexadecimal digits: a seed byte, then one
// byte per character, each ((c + previous) mod 255) XOR the key's next
// character. A blank text (only bytes 0 to 32) gives the empty password;
// otherwise EmbaralharSenha("D", text, key). The result is bytes, sent to the
// server as they are. Raises EConvertError on a group that is not
// hexadecimal; the message never holds the text.
std::string DesembaralharSenha(const std::string& text, const std::string& key);

// The worker; mode "D" (exactly) unscrambles. Any other mode raises
// Exception: the program only ever unscrambles through it (the other way is
// EmbaralharParaGravar, below). key must not be empty.
std::string EmbaralharSenha(const std::string& mode, const std::string& text, const std::string& key);

// The bytes 0 and 255 do not come back from the scrambled form.
bool SenhaGravavel(const std::string& senha);

// The scrambled form of a non-empty password whose bytes are all 1 to 254,
// checked by unscrambling it with DesembaralharSenha before it is
// returned. Raises Exception (whose message never holds the password) for
// an empty password or key, a byte 0 or 255, or a form that does not
// unscramble back.
std::string EmbaralharParaGravar(const std::string& senha, const std::string& chave, uint8_t semente);
