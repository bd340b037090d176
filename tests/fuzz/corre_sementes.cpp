// The fuzz targets' regression run, without libFuzzer:
//   corre_sementes <target> [--alcanca <step>]... <file or folder>...
// gives every file (a folder's files in name order) to the target's entry once; a failed check
// aborts. A saved finding whose fault stays in a library run in the reading process (a note
// <file>.contido beside it) is left out, as scripts/fuzz.sh leaves it. The run fails when no
// file was given, or when a step named with --alcanca was never reached (fuzz::alcancou).
#include "apoio_fuzz.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#define ENTRADA(nome) extern "C" int entrada_##nome(const std::uint8_t *dados, std::size_t tamanho);
#include "entradas_fuzz.inc"
#undef ENTRADA

namespace {

using Entrada = int (*)(const std::uint8_t *, std::size_t);

const std::map<std::string, Entrada> &entradas()
{
    static const std::map<std::string, Entrada> todas = {
#define ENTRADA(nome) {#nome, &entrada_##nome},
#include "entradas_fuzz.inc"
#undef ENTRADA
    };
    return todas;
}

bool contido(const QString &caminho)
{
    return caminho.endsWith(QStringLiteral(".contido")) || QFileInfo::exists(caminho + QStringLiteral(".contido"));
}

// The files of the arguments, in order; a folder that is not there gives none.
QStringList ficheiros(const QStringList &caminhos)
{
    QStringList r;
    for (const QString &c : caminhos) {
        const QFileInfo info(c);
        if (info.isDir()) {
            const QDir pasta(c);
            for (const QString &f : pasta.entryList(QDir::Files | QDir::Hidden, QDir::Name))
                if (!contido(pasta.filePath(f)))
                    r << pasta.filePath(f);
        } else if (info.isFile() && !contido(c)) {
            r << c;
        }
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    const auto alvo = argc > 1 ? entradas().find(argv[1]) : entradas().end();
    if (alvo == entradas().end()) {
        std::fprintf(stderr, "uso: %s <alvo> [--alcanca <passo>]... <ficheiro ou pasta>...\n", argv[0]);
        return 2;
    }
    QStringList alcancar;
    QStringList caminhos;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--alcanca") == 0 && i + 1 < argc)
            alcancar << QString::fromUtf8(argv[++i]);
        else
            caminhos << QString::fromLocal8Bit(argv[i]);
    }
    const QStringList lista = ficheiros(caminhos);
    for (const QString &f : lista) {
        QFile ficheiro(f);
        if (!ficheiro.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: não foi possível ler\n", qPrintable(f));
            return 1;
        }
        const QByteArray dados = ficheiro.readAll();
        std::fprintf(stderr, "%s: %s\n", alvo->first.c_str(), qPrintable(QFileInfo(f).fileName()));
        alvo->second(reinterpret_cast<const std::uint8_t *>(dados.constData()), std::size_t(dados.size()));
    }
    int falhas = 0;
    if (lista.isEmpty()) {
        std::fprintf(stderr, "%s: nenhuma entrada\n", alvo->first.c_str());
        ++falhas;
    }
    for (const QString &passo : alcancar) {
        if (!fuzz::alcancados().contains(passo)) {
            std::fprintf(stderr, "%s: nenhuma entrada chegou a %s\n", alvo->first.c_str(), qPrintable(passo));
            ++falhas;
        }
    }
    std::printf("%s: %lld entradas, %lld passos alcançados\n", alvo->first.c_str(), static_cast<long long>(lista.size()),
                static_cast<long long>(fuzz::alcancados().size()));
    return falhas == 0 ? 0 : 1;
}
