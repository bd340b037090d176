// Any bytes as a zip archive, read every way the program reads one: whole in memory, member
// by member from a file, whole or streamed, and extracted into a folder as the restores do.
// Nothing may crash; what memory reading accepts stays within the program's bound and plain
// names, and the file reading agrees with it byte for byte; a member read whole and the same
// member streamed agree. An extraction writes only plain names inside its folder, the members
// its name pattern takes, as the other readings read them. An archive made in memory reads
// back as the one file it was made of.
#include "apoio_fuzz.h"
#include "backup/info_empresa_xml.h"
#include "services/zip_archive.h"
#include "util/runtime_error.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

constexpr qint64 Maximo = ZipArchive::MaximoEmMemoria;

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

// The restores' call: the archive's members of one name pattern into a folder of their own.
// Its 0 % progress event names the path a member goes to, which must lie in that folder.
ZipArchive::Resultado extraiComoAReposicao(const QString &arquivo, const QString &especificacao, const QString &pasta)
{
    // The whole bounded by what the program holds in memory, so that no run depends on the disk.
    ZipArchive::LimitesExtraccao limites;
    limites.total = ZipArchive::MaximoEmMemoria;
    return ZipArchive::extract(
        arquivo, especificacao, pasta,
        [&pasta](const QString &item, int percentagem) {
            if (percentagem == 0) {
                const QString caminho = item.section(u' ', 1);
                fuzz::exige(caminho.startsWith(pasta + u'/')
                            && ZipArchive::nomeSimples(caminho.mid(pasta.size() + 1)));
            }
        },
        limites);
}

// The names the extraction takes apart: at most its entries, none twice (without regard to case).
bool nomesDistintos(const QList<ZipArchive::Entrada> &entradas)
{
    if (entradas.size() > ZipArchive::LimitesExtraccao{}.entradas)
        return false;
    QSet<QString> vistos;
    for (const ZipArchive::Entrada &e : entradas) {
        const QString nome = e.nome.toCaseFolded();
        if (vistos.contains(nome))
            return false;
        vistos.insert(nome);
    }
    return true;
}

// What the archive states its members hold, added up (libzip bounds each member by it).
qint64 declarado(const QByteArray &zip)
{
    zip_error_t erro;
    zip_error_init(&erro);
    qint64 total = 0;
    if (zip_source_t *origem = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &erro)) {
        if (zip_t *z = zip_open_from_source(origem, ZIP_RDONLY | ZIP_CHECKCONS, &erro)) {
            zip_stat_t st;
            for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
                if (zip_stat_index(z, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
                    total = st.size > zip_uint64_t(Maximo) ? Maximo + 1 : std::min(total + qint64(st.size), Maximo + 1);
            zip_discard(z);
        } else {
            zip_source_free(origem);
        }
    }
    zip_error_fini(&erro);
    return total;
}

// The restores extract into a new folder of their own; one folder emptied for each extraction
// stands for it, as making and removing folders would take most of each input's time.
QString pastaVazia()
{
    QDir pasta(fuzz::ficheiro(QStringLiteral("extraidos")));
    fuzz::exige(pasta.mkpath(QStringLiteral(".")));
    for (const QFileInfo &f : pasta.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        fuzz::exige(f.isDir() && !f.isSymLink() ? QDir(f.filePath()).removeRecursively() : QFile::remove(f.filePath()));
    return pasta.path();
}

bool especificado(const QString &nome, const QString &especificacao)
{
    return especificacao.startsWith(u'*') ? nome.endsWith(especificacao.mid(1), Qt::CaseInsensitive)
                                          : nome.compare(especificacao, Qt::CaseInsensitive) == 0;
}

QByteArray conteudoDe(const QString &caminho)
{
    QFile f(caminho);
    fuzz::exige(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Extracted by each of the restores' name patterns. Where memory reading took the archive,
// the extraction writes the same members, those of the pattern, in the archive's order
// (a later member of the same name replacing an earlier one); elsewhere what it writes agrees
// with the file reading for the names that reading tells apart.
void extrai(const QString &arquivo, const std::optional<QList<ZipArchive::Entrada>> &entradas,
            const ZipArchive::Leitura &leitura)
{
    for (const QString &especificacao : {QStringLiteral("*.dat"), QStringLiteral("*.xml"), InfoEmpresaXML::NomeFicheiro}) {
        const QString pasta = pastaVazia();
        const ZipArchive::Resultado r = extraiComoAReposicao(arquivo, especificacao, pasta);
        fuzz::exige(r.ok == r.erro.isEmpty());
        bool nomesCabem = true; // a name longer than the disk allows fails the extraction alone
        if (entradas)
            for (const ZipArchive::Entrada &e : *entradas)
                nomesCabem = nomesCabem && QFile::encodeName(e.nome).size() <= 255;
        if (entradas && nomesCabem && nomesDistintos(*entradas))
            fuzz::exige(r.ok);
        const QStringList deixados = QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (!r.ok) {
            fuzz::exige(deixados.isEmpty()); // a refused extraction leaves nothing
            continue;
        }
        QSet<QString> escritos;
        for (const QString &caminho : r.ficheiros) {
            fuzz::exige(caminho.startsWith(pasta + u'/'));
            const QString nome = caminho.mid(pasta.size() + 1);
            fuzz::exige(ZipArchive::nomeSimples(nome) && especificado(nome, especificacao));
            escritos.insert(nome);
        }
        const QStringList naPasta = QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        fuzz::exige(QSet<QString>(naPasta.cbegin(), naPasta.cend()) == escritos);
        if (entradas) {
            QStringList esperados;
            QHash<QString, QByteArray> ultimo;
            for (const ZipArchive::Entrada &e : *entradas) {
                if (!especificado(e.nome, especificacao))
                    continue;
                esperados << QDir(pasta).filePath(e.nome);
                ultimo.insert(e.nome, e.conteudo);
            }
            fuzz::exige(r.ficheiros == esperados);
            for (auto i = ultimo.cbegin(); i != ultimo.cend(); ++i)
                fuzz::exige(conteudoDe(QDir(pasta).filePath(i.key())) == i.value());
        } else if (leitura.aberta()) {
            const QStringList nomes = leitura.nomes();
            for (const QString &nome : escritos) {
                const auto iguais = std::count_if(nomes.cbegin(), nomes.cend(), [&](const QString &n) {
                    return n.compare(nome, Qt::CaseInsensitive) == 0;
                });
                if (iguais != 1)
                    continue; // the file reading reaches only the first of names alike
                const std::optional<QByteArray> c = leitura.conteudo(nome, Maximo);
                fuzz::exige(c && *c == conteudoDe(QDir(pasta).filePath(nome)));
            }
        }
        if (!r.ficheiros.isEmpty())
            fuzz::alcancou("ZipArchive::extract");
    }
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

    const QString arquivo = fuzz::escreve(QStringLiteral("a.zip"), zip);
    const ZipArchive::Leitura leitura(arquivo);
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
    // Extracted only when what the archive states fits the program's bound for an archive read
    // whole, so that no run fills the disk.
    if (declarado(zip) <= Maximo)
        extrai(arquivo, entradas, leitura);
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
