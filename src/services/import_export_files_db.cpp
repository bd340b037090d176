#include "services/import_export_files_db.h"

#include "util/campos_longos.h"
#include "util/cp1252.h"
#include "util/erros_numeros.h"
#include "util/prompter.h"

#include <QDir>
#include <QFileInfo>

#include <zip.h>

#include <limits>
#include <memory>
#include <string>

namespace {

RuntimeError erroZip(const char *passo, zip_error_t *erro)
{
    return RuntimeError(ErroNumero::ConteudoNaoSuportadoCom,
                        QStringLiteral("Arquivo zip (%1): %2")
                            .arg(QString::fromLatin1(passo), QString::fromUtf8(zip_error_strerror(erro))));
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

FragmentoSql filtro(const FragmentoSql &where)
{
    if (where.emBranco())
        return FragmentoSql();
    return FragmentoSql(QStringLiteral(" WHERE ")) + where;
}

} // namespace

bool cImportExportFilesDB::nomeSimples(const QString &nome)
{
    return !nome.isEmpty() && nome != u"." && nome != u".." && !nome.contains(u'/') && !nome.contains(u'\\')
           && !nome.contains(QChar(0));
}

QString cImportExportFilesDB::paraTexto(const QString &nome, const QByteArray &conteudo)
{
    zip_error_t erro;
    zip_error_init(&erro);
    std::unique_ptr<zip_source_t, LibertaFonte> memoria(zip_source_buffer_create(nullptr, 0, 0, &erro));
    if (!memoria)
        throw erroZip("memória", &erro);
    std::unique_ptr<zip_t, FechaArquivo> arquivo(zip_open_from_source(memoria.get(), ZIP_TRUNCATE, &erro));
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
    return QString::fromLatin1(zip.toBase64());
}

std::optional<QList<cImportExportFilesDB::Entrada>> cImportExportFilesDB::deTexto(const QString &texto)
{
    const QByteArray zip = QByteArray::fromBase64(texto.toLatin1());
    if (zip.isEmpty())
        return std::nullopt;

    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t *fonte = zip_source_buffer_create(zip.constData(), static_cast<zip_uint64_t>(zip.size()), 0, &erro);
    if (!fonte)
        return std::nullopt;
    std::unique_ptr<zip_t, FechaArquivo> arquivo(zip_open_from_source(fonte, ZIP_RDONLY | ZIP_CHECKCONS, &erro));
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
        e.conteudo.resize(static_cast<qsizetype>(st.size));
        zip_int64_t lidos = 0;
        while (lidos < static_cast<zip_int64_t>(st.size)) {
            const zip_int64_t r = zip_fread(f.get(), e.conteudo.data() + lidos, st.size - static_cast<zip_uint64_t>(lidos));
            if (r <= 0)
                return std::nullopt;
            lidos += r;
        }
        // The checksum is verified at the end of the entry.
        char resto;
        if (zip_fread(f.get(), &resto, 1) != 0)
            return std::nullopt;
        entradas << std::move(e);
    }
    return entradas;
}

bool cImportExportFilesDB::ImportFile(const Ligacao &ConnDB, const QString &TableName, const QString &FieldName,
                                      const FragmentoSql &Where, const QString &FileName)
{
    if (!QFileInfo(FileName).isFile()) {
        Prompter::actual().alertInfo(QStringLiteral("Importação de ficheiros para a base de dados"),
                                     QStringLiteral("O ficheiro ") + FileName
                                         + QStringLiteral(" é inválido ou não foi encontrado!"),
                                     2, QStringLiteral("&Ok"));
        return false;
    }
    try {
        const QString texto = paraTexto(QFileInfo(FileName).fileName(), CamposLongos::lerFicheiro(FileName));
        const QSqlDatabase db = ConnDB.bd();
        const FragmentoSql actualiza =
            FragmentoSql(QStringLiteral("UPDATE ") + TableName + QStringLiteral(" SET ") + FieldName
                             + QStringLiteral(" = ? WHERE numregisto = (SELECT numregisto FROM ") + TableName,
                         {texto})
            + filtro(Where) + FragmentoSql(QStringLiteral(" ORDER BY numregisto LIMIT 1)"));
        if (CamposLongos::executar(db, actualiza) > 0)
            return true;
        CamposLongos::executar(db, FragmentoSql(QStringLiteral("INSERT INTO ") + TableName + QStringLiteral(" (")
                                                    + FieldName + QStringLiteral(") VALUES (?)"),
                                                {texto}));
        return true;
    } catch (const RuntimeError &e) {
        Prompter::actual().alertError(QStringLiteral("CImportExportFilesDB"), QStringLiteral("ImportFile"), 0,
                                      e.number(), e.info().description, &e.info());
        return false;
    }
}

bool cImportExportFilesDB::ExportFile(const Ligacao &ConnDB, const QString &TableName, const QString &FieldName,
                                      const FragmentoSql &Where, const QString &OutputPath)
{
    if (!QFileInfo(OutputPath).isDir()) {
        Prompter::actual().alertInfo(QStringLiteral("Importação / Exportação de Ficheiros para a base de dados"),
                                     QStringLiteral("O diretório indicado ") + OutputPath
                                         + QStringLiteral(" não foi encontrado!"),
                                     2, QStringLiteral("&Ok"));
        return false;
    }
    const FragmentoSql sql = FragmentoSql(QStringLiteral("SELECT ") + FieldName + QStringLiteral(" FROM ") + TableName)
                             + filtro(Where) + FragmentoSql(QStringLiteral(" ORDER BY numregisto LIMIT 1"));
    QString texto;
    if (const std::optional<CamposLongos::Lido> lido = CamposLongos::lerPrimeiro(ConnDB.bd(), sql)) {
        const QVariant &v = lido->valor;
        texto = v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray()) : v.toString();
    }

    const std::optional<QList<Entrada>> entradas = deTexto(texto);
    if (!entradas || entradas->isEmpty())
        return false;
    const QDir pasta(OutputPath);
    bool tudo = true;
    for (const Entrada &e : *entradas)
        tudo = CamposLongos::escreverFicheiro(pasta.filePath(e.nome), e.conteudo) && tudo;
    return tudo;
}
