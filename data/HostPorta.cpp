/*
 * Splits a server text into host and port without looking anything up. SepararPorta chooses the
 * form by a leading "[" and otherwise by the number of colons, and LerPorta reads a port wherever
 * one is given. Every refusal raises EConvertError through one of two functions that never return.
 */
#include "data/HostPorta.h"

#include <arpa/inet.h>

#include <algorithm>

#include "platform/sys/SysUtils.h"

namespace {

constexpr int32_t kPortaPadrao = 3306;

[[noreturn]] void PortaInvalida(const std::string& servidor) {
    throw EConvertError("A porta do servidor \"" + servidor + "\" não é um número de 1 a 65535");
}

[[noreturn]] void ServidorInvalido(const std::string& servidor) {
    throw EConvertError("O servidor \"" + servidor +
                        "\" não é um nome ou endereço seguido ou não de \":\" e da porta "
                        "(um endereço IPv6 com porta vai entre colchetes: [::1]:3306)");
}

// The text after the ":" of a server: decimal digits of 1 to 65535.
int32_t LerPorta(const std::string& digitos, const std::string& servidor) {
    if (digitos.empty()) PortaInvalida(servidor);
    int32_t porta = 0;
    for (const char c : digitos) {
        if (c < '0' || c > '9') PortaInvalida(servidor);
        porta = porta * 10 + (c - '0');
        // Checked after each digit, so porta cannot overflow however long the text is. Leading
        // zeros pass: "03306" gives 3306.
        if (porta > 65535) PortaInvalida(servidor);
    }
    if (porta == 0) PortaInvalida(servidor);
    return porta;
}

// Only tests the notation; the parsed address is dropped.
bool EnderecoIPv6(const std::string& texto) {
    in6_addr endereco{};
    return inet_pton(AF_INET6, texto.c_str(), &endereco) == 1;
}

// "[address]" or "[address]:port".
THostPorta SepararColchetes(const std::string& servidor) {
    // For "[::1]:3306" the bracket is at 4, so the address is the 3 characters from 1, "::1", and
    // the rest is ":3306".
    const size_t fim = servidor.find(']');
    if (fim == std::string::npos || !EnderecoIPv6(servidor.substr(1, fim - 1))) ServidorInvalido(servidor);
    const std::string resto = servidor.substr(fim + 1);
    if (resto.empty()) return {servidor.substr(1, fim - 1), kPortaPadrao};
    if (resto.front() != ':') ServidorInvalido(servidor);
    return {servidor.substr(1, fim - 1), LerPorta(resto.substr(1), servidor)};
}

}  // namespace

THostPorta SepararPorta(const std::string& servidor) {
    if (!servidor.empty() && servidor.front() == '[') return SepararColchetes(servidor);
    const auto doisPontos = std::count(servidor.begin(), servidor.end(), ':');
    if (doisPontos == 0) return {servidor, kPortaPadrao};
    // With several colons the text can only be a bare IPv6 address, because a port after it would
    // be ambiguous without brackets.
    if (doisPontos > 1) {
        if (!EnderecoIPv6(servidor)) ServidorInvalido(servidor);
        return {servidor, kPortaPadrao};
    }
    const size_t posicao = servidor.find(':');
    // "db1:" raises, since the port after the colon is empty; ":3306" gives an empty host.
    return {servidor.substr(0, posicao), LerPorta(servidor.substr(posicao + 1), servidor)};
}
