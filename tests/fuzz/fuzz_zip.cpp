// Any bytes as a zip archive, read both ways the program reads one: whole in memory and
// member by member from a file, whole or streamed. Nothing may crash; what memory reading
// accepts stays within its bound and plain names, and the file reading agrees with it byte for
// byte; a member read whole and the same member streamed agree. An archive made in memory
// reads back as the one file it was made of.
#include "apoio_fuzz.h"
#include "services/zip_archive.h"
#include "util/runtime_error.h"

#include <QSet>

namespace {

constexpr qint64 Maximo = qint64(1) << 20;

// The member streamed in small blocks; nothing when the stream fails or passes the bound.
std::optional<QByteArray> corrido(const ZipArchive::Leitura &l, const QString &nome)
{
    std::unique_ptr<ZipArchive::Membro> m = l.abre(nome);
    if (!m)
        return std::nullopt;
    QByteArray r;
    char bloco[4093];
    for (;;) {
        const qint64 n = m->le(bloco, qint64(sizeof bloco));
        if (n < 0) {
            fuzz::exige(!m->erro().isEmpty());
            return std::nullopt;
        }
        if (n == 0)
            break;
        fuzz::exige(n <= qint64(sizeof bloco));
        r.append(bloco, qsizetype(n));
        if (r.size() > Maximo)
            return std::nullopt;
    }
    fuzz::exige(m->tamanho() == r.size());
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    const QByteArray zip = fuzz::bytes(dados, tamanho);

    ZipArchive::Recusa recusa;
    const std::optional<QList<ZipArchive::Entrada>> entradas = ZipArchive::deMemoria(zip, &recusa, Maximo);
    if (entradas) {
        qint64 total = 0;
        for (const ZipArchive::Entrada &e : *entradas) {
            fuzz::exige(ZipArchive::nomeSimples(e.nome));
            total += e.conteudo.size();
        }
        fuzz::exige(total <= Maximo);
    }

    const ZipArchive::Leitura leitura(fuzz::escreve(QStringLiteral("a.zip"), zip));
    fuzz::exige(leitura.aberta() == leitura.erro().isEmpty());
    if (leitura.aberta()) {
        QSet<QString> vistos;
        for (const QString &nome : leitura.nomes()) {
            fuzz::exige(ZipArchive::nomeSimples(nome));
            if (vistos.contains(nome.toCaseFolded()))
                continue; // the first of the names alike is the one reached
            vistos.insert(nome.toCaseFolded());
            const std::optional<QByteArray> inteiro = leitura.conteudo(nome, Maximo);
            const std::optional<QByteArray> aos = corrido(leitura, nome);
            if (inteiro)
                fuzz::exige(inteiro->size() <= Maximo && aos && *aos == *inteiro);
            else
                fuzz::exige(!aos);
        }
    }
    if (entradas) {
        fuzz::exige(leitura.aberta());
        QStringList nomes;
        for (const ZipArchive::Entrada &e : *entradas)
            nomes << e.nome;
        fuzz::exige(leitura.nomes() == nomes);
        QSet<QString> vistos;
        for (const ZipArchive::Entrada &e : *entradas) {
            if (vistos.contains(e.nome.toCaseFolded()))
                continue;
            vistos.insert(e.nome.toCaseFolded());
            const std::optional<QByteArray> c = leitura.conteudo(e.nome, Maximo);
            fuzz::exige(c && *c == e.conteudo);
        }
    }

    // The same bytes as the one file of an archive made in memory, under a name the program
    // could give it (libzip refuses control characters in a UTF-8 name).
    QString nome = QString::fromUtf8(zip.left(12)).remove(u'/').remove(u'\\');
    nome.removeIf([](QChar c) { return !c.isPrint(); });
    if (ZipArchive::nomeSimples(nome)) {
        try {
            const QByteArray feito = ZipArchive::emMemoria(nome, zip);
            const auto lido = ZipArchive::deMemoria(feito);
            fuzz::exige(lido && lido->size() == 1 && lido->front().nome == nome && lido->front().conteudo == zip);
        } catch (const RuntimeError &) {
            fuzz::exige(false);
        }
    }
    return 0;
}
