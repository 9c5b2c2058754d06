/*
 * Turns a password into chained hexadecimal text, each value depending on the one before.
 * EmbaralharParaGravar checks the input, has Embaralhar build the text and returns it only after
 * DesembaralharSenha gives the password back.
 */
#include "tools/senha/Embaralhador.h"

#include "data/UDao.h"
#include "platform/sys/SysUtils.h"

namespace {

void AcrescentarHex(std::string& texto, unsigned valor) {
    static const char digitos[] = "0123456789ABCDEF";
    texto.push_back(digitos[(valor >> 4) & 0xF]);
    texto.push_back(digitos[valor & 0xF]);
}

std::string Embaralhar(const std::string& senha, const std::string& chave, uint8_t semente) {
    std::string gravada;
    unsigned anterior = semente;
    AcrescentarHex(gravada, anterior);
    for (size_t i = 0; i < senha.size(); ++i) {
        const unsigned c = static_cast<unsigned char>(senha[i]);
        const unsigned k = static_cast<unsigned char>(chave[i % chave.size()]);
        // With seed 10, password "A" (65) and key "B" (66): (65 + 10) mod 255 is 75, XOR 66 is 9,
        // so the text is "0A09".
        anterior = ((c + anterior) % 255) ^ k;
        AcrescentarHex(gravada, anterior);
    }
    return gravada;
}

}  // namespace

bool SenhaGravavel(const std::string& senha) {
    // Modulo 255 the bytes 0 and 255 give the same value, so unscrambling could not tell them
    // apart.
    for (const char c : senha)
        if (c == '\0' || static_cast<unsigned char>(c) == 255) return false;
    return true;
}

std::string EmbaralharParaGravar(const std::string& senha, const std::string& chave, uint8_t semente) {
    // Checked first: Embaralhar takes an index modulo the key's length, which must not be zero.
    if (chave.empty()) throw Exception("A chave da senha desta versão está vazia");
    if (senha.empty())
        throw Exception("A senha está vazia: para a senha vazia, deixe a chave vazia no sistema_qel.ini (senha=)");
    if (!SenhaGravavel(senha))
        throw Exception("A senha tem o byte 0 ou o byte 255, que a senha embaralhada não guarda");
    const std::string gravada = Embaralhar(senha, chave, semente);
    if (DesembaralharSenha(gravada, chave) != senha)
        throw Exception("Erro interno: a senha embaralhada não volta à senha dada");
    return gravada;
}
