#include "services/zip_archive.h"

#include "util/cp1252.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <zip.h>

#include <limits>
#include <memory>
#include <string>

namespace {

QString textoErro(zip_error_t *erro) { return QString::fromUtf8(zip_error_strerror(erro)); }

RuntimeError erroZip(const char *passo, zip_error_t *erro)
{
    return RuntimeError(ErroNumero::ConteudoNaoSuportadoCom,
                        QStringLiteral("Arquivo zip (%1): %2").arg(QString::fromLatin1(passo), textoErro(erro)));
}

struct FechaArquivo {
    void operator()(zip_t *za) const { zip_discard(za); }
};
struct FechaEntrada {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};
struct LibertaFonte {
    void operator()(zip_source_t *s) const { zip_source_free(s); }
};
using Arquivo = std::unique_ptr<zip_t, FechaArquivo>;

// Names written by this program are UTF-8; older archives carry the workstation's code page.
QString nomeDaEntrada(const char *bruto)
{
    const QByteArray b(bruto);
    const QString utf8 = QString::fromUtf8(b);
    if (utf8.toUtf8() == b)
        return utf8;
    const std::u16string t = cp1252::descodificar(std::string(b.constData(), static_cast<std::size_t>(b.size())));
    return QString(reinterpret_cast<const QChar *>(t.data()), static_cast<qsizetype>(t.size()));
}

bool corresponde(const QString &nome, const QString &especificacao)
{
    if (especificacao == u"*.*" || especificacao == u"*")
        return true;
    if (!especificacao.contains(u'*') && !especificacao.contains(u'?'))
        return nome.compare(especificacao, Qt::CaseInsensitive) == 0;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
                                    especificacao),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(nome).hasMatch();
}

struct EstadoProgresso {
    const ZipArchive::Progresso *progresso;
    QString item;
    int ultimo = -1;
};

void aoProgredir(zip_t *, double fraccao, void *ud)
{
    auto *e = static_cast<EstadoProgresso *>(ud);
    const int p = qBound(0, static_cast<int>(fraccao * 100.0), 100);
    if (p != e->ultimo && *e->progresso) {
        e->ultimo = p;
        (*e->progresso)(e->item, p);
    }
}

// Reads the whole member into `destino` in blocks; false on a read or checksum failure.
template <typename Escreve>
bool leEntrada(zip_file_t *f, Escreve escreve)
{
    QByteArray bloco(1 << 16, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t r = zip_fread(f, bloco.data(), static_cast<zip_uint64_t>(bloco.size()));
        if (r < 0)
            return false;
        if (r == 0)
            return true; // the checksum was verified at the end
        if (!escreve(bloco.constData(), r))
            return false;
    }
}

} // namespace

QString ZipArchive::nomeBase(const QString &caminho)
{
    const qsizetype corte = qMax(caminho.lastIndexOf(u'/'), caminho.lastIndexOf(u'\\'));
    return corte < 0 ? caminho : caminho.mid(corte + 1);
}

bool ZipArchive::nomeSimples(const QString &nome)
{
    return !nome.isEmpty() && nome != u"." && nome != u".." && !nome.contains(u'/') && !nome.contains(u'\\')
           && !nome.contains(QChar(0));
}

ZipArchive::Resultado ZipArchive::pack(const QString &arquivo, const QStringList &ficheiros, int nivel,
                                       const Progresso &progresso)
{
    Resultado r;
    nivel = qBound(0, nivel, 9);
    int codigo = 0;
    Arquivo za(zip_open(QFile::encodeName(arquivo).constData(), ZIP_CREATE | ZIP_TRUNCATE, &codigo));
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, codigo);
        r.erro = QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(arquivo, textoErro(&e));
        zip_error_fini(&e);
        return r;
    }
    for (const QString &f : ficheiros) {
        const QString nome = nomeBase(f);
        if (!QFileInfo(f).isFile()) {
            r.erro = QStringLiteral("O ficheiro %1 não existe.").arg(f);
            return r; // the discarded archive was never written
        }
        zip_source_t *fonte = zip_source_file(za.get(), QFile::encodeName(f).constData(), 0, -1);
        if (!fonte) {
            r.erro = QStringLiteral("%1: %2").arg(f, textoErro(zip_get_error(za.get())));
            return r;
        }
        const zip_int64_t i = zip_file_add(za.get(), nome.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (i < 0) {
            zip_source_free(fonte);
            r.erro = QStringLiteral("%1: %2").arg(f, textoErro(zip_get_error(za.get())));
            return r;
        }
        // libzip reads level 0 as its default, so "stored" is said by the method.
        const zip_int32_t metodo = nivel == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(za.get(), static_cast<zip_uint64_t>(i), metodo, static_cast<zip_uint32_t>(nivel)) < 0) {
            r.erro = textoErro(zip_get_error(za.get()));
            return r;
        }
    }
    EstadoProgresso estado{&progresso, nomeBase(arquivo)};
    zip_register_progress_callback_with_state(za.get(), 0.01, aoProgredir, nullptr, &estado);
    if (zip_close(za.get()) < 0) {
        r.erro = QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(arquivo, textoErro(zip_get_error(za.get())));
        QFile::remove(arquivo);
        return r;
    }
    za.release(); // zip_close freed it
    r.ok = true;
    return r;
}

ZipArchive::Resultado ZipArchive::extract(const QString &arquivo, const QString &especificacao, const QString &pasta,
                                          const Progresso &progresso)
{
    Resultado r;
    int codigo = 0;
    Arquivo za(zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &codigo));
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, codigo);
        r.erro = QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(arquivo, textoErro(&e));
        zip_error_fini(&e);
        return r;
    }
    const QDir destino(pasta);
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const auto indice = static_cast<zip_uint64_t>(i);
        const char *bruto = zip_get_name(za.get(), indice, ZIP_FL_ENC_RAW);
        if (!bruto) {
            r.erro = textoErro(zip_get_error(za.get()));
            return r;
        }
        const QString completo = nomeDaEntrada(bruto);
        if (completo.endsWith(u'/') || completo.endsWith(u'\\'))
            continue; // a directory entry
        const QString nome = nomeBase(completo);
        if (!nomeSimples(nome)) {
            r.erro = QStringLiteral("O arquivo contém um nome inválido: \"%1\"").arg(completo);
            return r;
        }
        if (!corresponde(nome, especificacao))
            continue;
        const QString caminho = destino.filePath(nome);
        if (progresso)
            progresso(QStringLiteral("Extraindo ") + caminho, 0);
        std::unique_ptr<zip_file_t, FechaEntrada> f(zip_fopen_index(za.get(), indice, 0));
        if (!f) {
            r.erro = QStringLiteral("%1: %2").arg(nome, textoErro(zip_get_error(za.get())));
            return r;
        }
        // A link or file of that name is replaced, never written through.
        QFile::remove(caminho);
        QFile saida(caminho);
        if (!saida.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            r.erro = QStringLiteral("%1: %2").arg(caminho, saida.errorString());
            return r;
        }
        const bool lido = leEntrada(f.get(), [&](const char *d, zip_int64_t t) { return saida.write(d, t) == t; });
        if (!lido || !saida.flush()) {
            r.erro = QStringLiteral("%1: %2").arg(nome, lido ? saida.errorString() : textoErro(zip_file_get_error(f.get())));
            saida.close();
            QFile::remove(caminho);
            return r;
        }
        saida.close();
        r.ficheiros << caminho;
        if (progresso)
            progresso(nome, 100);
    }
    r.ok = true;
    return r;
}

QByteArray ZipArchive::emMemoria(const QString &nome, const QByteArray &conteudo)
{
    zip_error_t erro;
    zip_error_init(&erro);
    std::unique_ptr<zip_source_t, LibertaFonte> memoria(zip_source_buffer_create(nullptr, 0, 0, &erro));
    if (!memoria)
        throw erroZip("memória", &erro);
    Arquivo arquivo(zip_open_from_source(memoria.get(), ZIP_TRUNCATE, &erro));
    if (!arquivo)
        throw erroZip("abrir", &erro);
    // The archive now owns one reference; keep ours to read the result after closing.
    zip_source_keep(memoria.get());

    zip_source_t *dados = zip_source_buffer(arquivo.get(), conteudo.constData(),
                                            static_cast<zip_uint64_t>(conteudo.size()), 0);
    if (!dados)
        throw erroZip("entrada", zip_get_error(arquivo.get()));
    if (zip_file_add(arquivo.get(), nome.toUtf8().constData(), dados, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(dados);
        throw erroZip("entrada", zip_get_error(arquivo.get()));
    }
    if (zip_close(arquivo.get()) < 0)
        throw erroZip("fechar", zip_get_error(arquivo.get()));
    arquivo.release(); // closed: zip_close freed it

    zip_source_t *s = memoria.get();
    if (zip_source_open(s) < 0)
        throw erroZip("ler", zip_source_error(s));
    QByteArray zip;
    if (zip_source_seek(s, 0, SEEK_END) == 0) {
        const zip_int64_t tamanho = zip_source_tell(s);
        zip_source_seek(s, 0, SEEK_SET);
        if (tamanho > 0) {
            zip.resize(static_cast<qsizetype>(tamanho));
            if (zip_source_read(s, zip.data(), static_cast<zip_uint64_t>(tamanho)) != tamanho)
                zip.clear();
        }
    }
    zip_source_close(s);
    if (zip.isEmpty())
        throw erroZip("ler", zip_source_error(s));
    return zip;
}

std::optional<QList<ZipArchive::Entrada>> ZipArchive::deMemoria(const QByteArray &zip)
{
    if (zip.isEmpty())
        return std::nullopt;
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t *fonte = zip_source_buffer_create(zip.constData(), static_cast<zip_uint64_t>(zip.size()), 0, &erro);
    if (!fonte)
        return std::nullopt;
    Arquivo arquivo(zip_open_from_source(fonte, ZIP_RDONLY | ZIP_CHECKCONS, &erro));
    if (!arquivo) {
        zip_source_free(fonte);
        return std::nullopt;
    }

    QList<Entrada> entradas;
    const zip_int64_t n = zip_get_num_entries(arquivo.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char *bruto = zip_get_name(arquivo.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        zip_stat_t st;
        if (!bruto || zip_stat_index(arquivo.get(), static_cast<zip_uint64_t>(i), 0, &st) < 0
            || !(st.valid & ZIP_STAT_SIZE))
            return std::nullopt;
        Entrada e{nomeDaEntrada(bruto), QByteArray()};
        if (!nomeSimples(e.nome) || st.size > static_cast<zip_uint64_t>(std::numeric_limits<qsizetype>::max() / 2))
            return std::nullopt;
        std::unique_ptr<zip_file_t, FechaEntrada> f(zip_fopen_index(arquivo.get(), static_cast<zip_uint64_t>(i), 0));
        if (!f)
            return std::nullopt;
        e.conteudo.reserve(static_cast<qsizetype>(st.size));
        const bool lido = leEntrada(f.get(), [&](const char *d, zip_int64_t t) {
            e.conteudo.append(d, static_cast<qsizetype>(t));
            return e.conteudo.size() <= static_cast<qsizetype>(st.size);
        });
        if (!lido || e.conteudo.size() != static_cast<qsizetype>(st.size))
            return std::nullopt;
        entradas << std::move(e);
    }
    return entradas;
}
