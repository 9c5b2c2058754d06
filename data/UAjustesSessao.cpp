#include "data/UAjustesSessao.h"

#include "data/UDao.h"

namespace {

// Where the session's own value waits on the server while it is raised.
std::string Guardada(const std::string& variavel) { return "@amv_sessao_" + variavel; }

}  // namespace

TAjustesSessao::TAjustesSessao(TMyConnection& conexao, const std::vector<TAjusteSessao>& ajustes) : conexao_(conexao) {
    for (const TAjusteSessao& ajuste : ajustes) {
        // One statement: the server checks every assignment before it makes
        // any, so a refusal changes nothing.
        const std::string sessao = "@@SESSION." + ajuste.Variavel;
        try {
            TDao::ExecutarComando(conexao_, "SET " + Guardada(ajuste.Variavel) + " = " + sessao + ", SESSION " +
                                                ajuste.Variavel + " = GREATEST(" + sessao + ", " + ajuste.Valor + ")");
            ajustadas_.push_back(ajuste.Variavel);
        } catch (const std::exception&) {
            // Unknown to this server, or refused: the session stays as it is.
        }
    }
}

TAjustesSessao::~TAjustesSessao() {
    for (auto variavel = ajustadas_.rbegin(); variavel != ajustadas_.rend(); ++variavel) {
        try {
            TDao::ExecutarComando(conexao_, "SET SESSION " + *variavel + " = " + Guardada(*variavel));
        } catch (const std::exception&) {
            // The connection is gone: so is the session.
        }
    }
}
