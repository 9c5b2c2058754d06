/*
 * Classifies a settings file by looking at it and reading it once, and words the result for the
 * user. ExaminarArquivo fills Estado, plus Motivo and sometimes Conselho when the file cannot be
 * read; Problema later turns those fields into a sentence. The advice comes from comparing the
 * permission bits of the file, then of its folder, with the groups of the running process. The
 * content read is used only to tell blank from filled and is not kept.
 */
#include "data/USituacaoArquivo.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/sys/ScopeGuard.h"
#include "platform/sys/System.h"

namespace {

// An empty text counts as blank too, since nothing is found in it.
bool SoBrancos(const std::string& texto) { return texto.find_first_not_of(" \t\r\n") == std::string::npos; }

// The example the package installs beside a settings file, when there is
// one: the way to make the file.
std::string Exemplo(const std::string& caminho) {
    const std::string exemplo = caminho + ".example";
    struct stat info {};
    if (stat(exemplo.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return " (copie o exemplo " + exemplo + " para esse nome e preencha-o; veja man apagar-mensagem-venda)";
}

}  // namespace

std::string TSituacaoArquivo::Problema() const {
    switch (Estado) {
    case TEstado::Lido: return {};
    case TEstado::Ausente: return "não existe" + Exemplo(Caminho);
    case TEstado::Pasta: return "é uma pasta, não um arquivo";
    case TEstado::NaoRegular:
        return "não é um arquivo comum (é um pipe, um dispositivo ou um socket) e não foi aberto; "
               "ponha no lugar um arquivo de texto";
    case TEstado::Ilegivel: return "não pôde ser lido (" + Motivo + ")" + (Conselho.empty() ? "" : ". " + Conselho);
    case TEstado::Vazio: return "está vazio";
    }
    return {};
}

namespace {

// The effective group is compared separately because getgroups need not include it. The first
// getgroups call, with size 0, only returns how many groups there are, to size the vector.
bool NoGrupo(gid_t grupo) {
    if (getegid() == grupo) return true;
    const int n = getgroups(0, nullptr);
    std::vector<gid_t> grupos(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0 && getgroups(n, grupos.data()) < 0) return false;
    return std::find(grupos.begin(), grupos.end(), grupo) != grupos.end();
}

// The group of path, when it grants what the user lacks (permission bits
// under mask) and the user is not in it.
std::string GrupoQueFalta(const std::string& caminho, mode_t mascara) {
    struct stat info {};
    // Every bit of the mask must be granted. For mode 0640 and S_IRGRP (0040) the result is 0040,
    // so the group could read; for 0600 it is 0 and no group is named, as joining it would not
    // help.
    if (stat(caminho.c_str(), &info) != 0 || (info.st_mode & mascara) != mascara || NoGrupo(info.st_gid)) return {};
    const group* g = getgrgid(info.st_gid);
    return g && g->gr_name ? g->gr_name : std::to_string(info.st_gid);
}

std::string Usuario() {
    const passwd* p = getpwuid(geteuid());
    return p && p->pw_name ? p->pw_name : std::to_string(geteuid());
}

// The reason and the advice of a file that could not be read.
void Ilegivel(TSituacaoArquivo& situacao, int erro) {
    situacao.Estado = TSituacaoArquivo::TEstado::Ilegivel;
    situacao.Motivo = SystemErrorText(erro);
    // Only a refusal of permission can be cured by joining a group; other errors, such as a
    // failing disk, carry just the system's reason.
    if (erro == EACCES) situacao.Conselho = ConselhoDoGrupo(situacao.Caminho);
}

}  // namespace

std::string ConselhoDoGrupo(const std::string& caminho) {
    std::string grupo = GrupoQueFalta(caminho, S_IRGRP);
    // On a folder the execute bit is what lets a group pass through to the files in it. This
    // second look also covers a file whose own stat was refused because the folder could not be
    // entered: the first call gave an empty name then.
    if (grupo.empty()) grupo = GrupoQueFalta(std::filesystem::path(caminho).parent_path().string(), S_IXGRP);
    if (grupo.empty()) return {};
    const std::string usuario = Usuario();
    return "O usuário " + usuario + " não está no grupo " + grupo +
           ", que pode usar esse arquivo. O responsável pela informática acrescenta o usuário com \"sudo adduser " +
           usuario + " " + grupo + "\"; vale depois que o usuário sair da sessão e entrar de novo.";
}

TSituacaoArquivo ExaminarArquivo(const std::string& caminho) {
    TSituacaoArquivo situacao;
    situacao.Caminho = caminho;
    struct stat info {};
    if (stat(caminho.c_str(), &info) != 0) {
        // Kept at once, before another call can change errno.
        const int erro = errno;
        if (erro == ENOENT) situacao.Estado = TSituacaoArquivo::TEstado::Ausente;
        else Ilegivel(situacao, erro);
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
    // Taken from the mode before the open, so it is also known for a file this user cannot read.
    // Mode 0644 has the bit 0004 set, 0640 does not.
    situacao.LegivelPorTodos = (info.st_mode & S_IROTH) != 0;
    // Opened without waiting, and looked at again: it may have been swapped
    // for a pipe since.
    const int fd = open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Ilegivel(situacao, errno);
        return situacao;
    }
    ScopeGuard fechar([fd] { close(fd); });
    // fstat asks about the descriptor already open, so the answer concerns the very file that is
    // read below, whatever the path points to by now.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        situacao.Estado = TSituacaoArquivo::TEstado::NaoRegular;
        return situacao;
    }
    std::string conteudo;
    char bloco[4096];
    ssize_t lidos = 0;
    while ((lidos = read(fd, bloco, sizeof bloco)) > 0) conteudo.append(bloco, static_cast<size_t>(lidos));
    // read gives 0 at the end of the file and -1 on an error; a part read before an error is not
    // judged.
    if (lidos < 0) {
        Ilegivel(situacao, errno);
        return situacao;
    }
    situacao.Estado = SoBrancos(conteudo) ? TSituacaoArquivo::TEstado::Vazio : TSituacaoArquivo::TEstado::Lido;
    return situacao;
}
