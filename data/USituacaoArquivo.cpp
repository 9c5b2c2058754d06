#include "data/USituacaoArquivo.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

bool SoBrancos(const std::string& texto) {
    return texto.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

std::string TSituacaoArquivo::Problema() const {
    switch (Estado) {
    case TEstado::Lido: return {};
    case TEstado::Ausente: return "não existe";
    case TEstado::Pasta: return "é uma pasta, não um arquivo";
    case TEstado::Ilegivel: return "não pôde ser lido (" + Motivo + ")";
    case TEstado::Vazio: return "está vazio";
    }
    return {};
}

TSituacaoArquivo ExaminarArquivo(const std::string& caminho) {
    TSituacaoArquivo situacao;
    situacao.Caminho = caminho;
    struct stat info {};
    if (stat(caminho.c_str(), &info) != 0) {
        situacao.Estado = errno == ENOENT ? TSituacaoArquivo::TEstado::Ausente : TSituacaoArquivo::TEstado::Ilegivel;
        situacao.Motivo = std::strerror(errno);
        return situacao;
    }
    if (S_ISDIR(info.st_mode)) {
        situacao.Estado = TSituacaoArquivo::TEstado::Pasta;
        return situacao;
    }
    situacao.LegivelPorTodos = (info.st_mode & S_IROTH) != 0;
    errno = 0;
    std::ifstream arquivo(caminho, std::ios::binary);
    if (!arquivo) {
        situacao.Estado = TSituacaoArquivo::TEstado::Ilegivel;
        situacao.Motivo = std::strerror(errno != 0 ? errno : EACCES);
        return situacao;
    }
    const std::string conteudo((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
    situacao.Estado = SoBrancos(conteudo) ? TSituacaoArquivo::TEstado::Vazio : TSituacaoArquivo::TEstado::Lido;
    return situacao;
}
