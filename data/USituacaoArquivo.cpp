#include "data/USituacaoArquivo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/sys/ScopeGuard.h"
#include "platform/sys/System.h"

namespace {

bool SoBrancos(const std::string& texto) { return texto.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

std::string TSituacaoArquivo::Problema() const {
    switch (Estado) {
    case TEstado::Lido: return {};
    case TEstado::Ausente: return "não existe";
    case TEstado::Pasta: return "é uma pasta, não um arquivo";
    case TEstado::NaoRegular:
        return "não é um arquivo comum (é um pipe, um dispositivo ou um socket) e não foi aberto; "
               "ponha no lugar um arquivo de texto";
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
        situacao.Motivo = SystemErrorText(errno);
        return situacao;
    }
    if (S_ISDIR(info.st_mode)) {
        situacao.Estado = TSituacaoArquivo::TEstado::Pasta;
        return situacao;
    }
    if (!S_ISREG(info.st_mode)) {
        situacao.Estado = TSituacaoArquivo::TEstado::NaoRegular;
        return situacao;
    }
    situacao.LegivelPorTodos = (info.st_mode & S_IROTH) != 0;
    // Opened without waiting, and looked at again: it may have been swapped
    // for a pipe since.
    const int fd = open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        situacao.Estado = TSituacaoArquivo::TEstado::Ilegivel;
        situacao.Motivo = SystemErrorText(errno);
        return situacao;
    }
    ScopeGuard fechar([fd] { close(fd); });
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        situacao.Estado = TSituacaoArquivo::TEstado::NaoRegular;
        return situacao;
    }
    std::string conteudo;
    char bloco[4096];
    ssize_t lidos = 0;
    while ((lidos = read(fd, bloco, sizeof bloco)) > 0) conteudo.append(bloco, static_cast<size_t>(lidos));
    if (lidos < 0) {
        situacao.Estado = TSituacaoArquivo::TEstado::Ilegivel;
        situacao.Motivo = SystemErrorText(errno);
        return situacao;
    }
    situacao.Estado = SoBrancos(conteudo) ? TSituacaoArquivo::TEstado::Vazio : TSituacaoArquivo::TEstado::Lido;
    return situacao;
}
