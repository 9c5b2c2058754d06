/*
 * Turns the plain results of the terminal modes into JSON objects and writes each as one line.
 * JsonDoModo starts an object, and the other functions add fields to it or return parts for the
 * caller to add. Texts go through JsonTexto and 64-bit numbers through Numero, so their conversion
 * is the same throughout. QJsonObject keeps its keys sorted, so the order of the inserts does not
 * show in the output.
 */
#include "app/USaidaJson.h"

#include <QJsonDocument>
#include <ostream>

#include "data/UDao.h"

QJsonValue JsonTexto(const std::string& texto) { return QString::fromStdString(texto); }

// Only an absent text becomes null; an empty one stays "", unlike in TextoOuNulo.
QJsonValue JsonTexto(const std::optional<std::string>& texto) {
    return texto ? JsonTexto(*texto) : QJsonValue(QJsonValue::Null);
}

QJsonObject JsonDoModo(const char* modo, int status) {
    return {{QStringLiteral("modo"), QString::fromUtf8(modo)}, {QStringLiteral("status"), status}};
}

namespace {
QJsonValue TextoOuNulo(std::string texto) {
    // Drops one line break at most: "a\n" gives "a", "a\n\n" keeps one, and "\n" alone ends up
    // empty and so null.
    if (!texto.empty() && texto.back() == '\n') texto.pop_back();
    return texto.empty() ? QJsonValue(QJsonValue::Null) : JsonTexto(texto);
}
}  // namespace

QJsonObject JsonDoResultado(const char* modo, int status, const QJsonObject& campos, const std::string& mensagem,
                            const std::string& erro) {
    QJsonObject objeto = JsonDoModo(modo, status);
    // insert replaces a key that exists, so a field called "modo" or "status" would override the
    // one above, while "mensagem" and "erro", set afterwards, override any such field.
    for (auto i = campos.begin(); i != campos.end(); ++i) objeto.insert(i.key(), i.value());
    objeto.insert(QStringLiteral("mensagem"), TextoOuNulo(mensagem));
    objeto.insert(QStringLiteral("erro"), TextoOuNulo(erro));
    return objeto;
}

namespace {
QString Nivel(TAchado::TNivel nivel) {
    switch (nivel) {
    case TAchado::TNivel::Aviso: return QStringLiteral("aviso");
    case TAchado::TNivel::Erro: return QStringLiteral("erro");
    // Leaves the switch for the return below, which also gives a value outside the enumeration a
    // result.
    case TAchado::TNivel::Info: break;
    }
    return QStringLiteral("info");
}

// The cast picks QJsonValue's qint64 constructor; where int64_t is long, the call would otherwise
// be ambiguous.
QJsonValue Numero(int64_t valor) { return static_cast<qint64>(valor); }
}  // namespace

QJsonArray JsonDosAchados(const std::vector<TAchado>& achados) {
    QJsonArray lista;
    for (const TAchado& a : achados)
        lista.append(
            QJsonObject{{QStringLiteral("nivel"), Nivel(a.Nivel)}, {QStringLiteral("texto"), JsonTexto(a.Texto)}});
    return lista;
}

QJsonObject JsonDaVerificacao(const std::vector<TAchado>& achados, bool pode, const char* conclusao, int status) {
    // The store comes from the configuration, read again here, and not from the findings.
    const TConfigConexao config = TDao::LerConfiguracao("ip");
    QJsonObject objeto = JsonDoModo("verificar", status);
    objeto.insert(QStringLiteral("loja"), QJsonObject{{QStringLiteral("servidor"), JsonTexto(config.Servidor)},
                                                      {QStringLiteral("banco"), JsonTexto(config.Banco)}});
    objeto.insert(QStringLiteral("pode_trabalhar"), pode);
    objeto.insert(QStringLiteral("achados"), JsonDosAchados(achados));
    objeto.insert(QStringLiteral("conclusao"), QString::fromUtf8(conclusao));
    return objeto;
}

// The moment goes out as the journal keeps it and the count without grouping, for programs to
// parse; the dialog formats both for people.
QJsonObject JsonDaLimpeza(const TLimpeza& l, const std::optional<std::string>& estadoReal) {
    return {
        {QStringLiteral("numero"), Numero(l.Numero)},
        {QStringLiteral("momento"), JsonTexto(l.Momento)},
        {QStringLiteral("usuario"), JsonTexto(l.Usuario)},
        {QStringLiteral("servidor"), JsonTexto(l.Servidor)},
        {QStringLiteral("banco"), JsonTexto(l.Banco)},
        {QStringLiteral("identidade"), JsonTexto(l.Identidade)},
        {QStringLiteral("cnpj"), JsonTexto(l.Cnpj)},
        {QStringLiteral("lojas_leram"), JsonTexto(l.LojasLeram)},
        {QStringLiteral("produtos"), Numero(l.Produtos)},
        {QStringLiteral("estado"), JsonTexto(estadoReal.value_or(l.Estado))},
    };
}

QJsonObject JsonDoProduto(const TProdutoLimpo& p) {
    return {
        {QStringLiteral("produto_id"), Numero(p.ProdutoId)},
        {QStringLiteral("barras"), JsonTexto(p.Barras)},
        {QStringLiteral("descricao"), JsonTexto(p.Descricao)},
        {QStringLiteral("msgvenda"), JsonTexto(p.MsgVenda)},
    };
}

QJsonObject JsonDaRestauracao(const TResultadoRestauracao& r) {
    QJsonObject contagens{
        {QStringLiteral("restaurados"), Numero(r.Restaurados)},
        {QStringLiteral("mensagem_nova"), Numero(r.ComMensagemNova)},
        {QStringLiteral("outro_produto"), Numero(r.OutroProduto)},
        {QStringLiteral("ausentes"), Numero(r.Ausentes)},
        {QStringLiteral("limpeza_mais_nova"), Numero(r.PorLimpezaMaisNova)},
        {QStringLiteral("total"), Numero(r.Total())},
    };
    // The key is left out when the number is 0, so a reader has to test whether it is present.
    if (r.LimpezaMaisNova != 0) contagens.insert(QStringLiteral("restaure_antes"), Numero(r.LimpezaMaisNova));
    return contagens;
}

void ImprimirJson(const QJsonObject& objeto, std::ostream& saida) {
    // Line breaks inside texts are escaped in JSON, so the compact form holds none and the one
    // added here ends the object.
    saida << QJsonDocument(objeto).toJson(QJsonDocument::Compact).toStdString() << "\n";
    saida.flush();
}
