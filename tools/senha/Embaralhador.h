#pragma once
// The scrambled form of a password, as key "senha" of sistema_qel.ini
// stores it: the seed, then one value per byte c of the password, each
// ((c + previous value) mod 255) XOR the key's next byte, every value two
// upper-case hexadecimal digits. The program itself only unscrambles
// (DesembaralharSenha); this is the other direction, for the store's
// technician.

#include <cstdint>
#include <string>

// The bytes 0 and 255 do not come back from the scrambled form.
bool SenhaGravavel(const std::string& senha);

// The scrambled form of a non-empty password whose bytes are all 1 to 254,
// checked by unscrambling it with DesembaralharSenha before it is
// returned. Raises Exception (whose message never holds the password) for
// an empty password or key, a byte 0 or 255, or a form that does not
// unscramble back.
std::string EmbaralharParaGravar(const std::string& senha, const std::string& chave, uint8_t semente);
