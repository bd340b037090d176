/*
 * Keeps a file in a text column of the database and writes it back to a folder. On the way in, the
 * file is packed into an archive in memory, turned into base64 and put in the first matching row,
 * or in a new one; on the way out the same steps run backwards and each member becomes a file.
 * ImportFile shows a RuntimeError to the user and returns false, whereas ExportFile throws when
 * the stored document is refused, so its callers must be ready to catch.
 */
#include "services/import_export_files_db.h"

#include "util/campos_longos.h"
#include "services/zip_archive.h"
#include "util/erros_numeros.h"
#include "util/prompter.h"

#include <QDir>
#include <QFileInfo>

#include <limits>
#include <memory>
#include <new>
#include <string>

namespace {

// The classic run-time error "out of memory": what a document too large to hold is reported as.
constexpr qint32 FalhaDeMemoria = 7;

// A blank condition gives no WHERE at all, so the export then takes the first row of the whole
// table.
FragmentoSql filtro(const FragmentoSql &where)
{
    if (where.emBranco())
        return FragmentoSql();
    return FragmentoSql(QStringLiteral(" WHERE ")) + where;
}

} // namespace

bool cImportExportFilesDB::nomeSimples(const QString &nome) { return ZipArchive::nomeSimples(nome); }

QString cImportExportFilesDB::paraTexto(const QString &nome, const QByteArray &conteudo)
{
    // Base64 is plain ASCII, so Latin-1 loses nothing here or in deTexto(). The text is a third
    // longer than the archive: 300 bytes become 400 characters.
    return QString::fromLatin1(ZipArchive::emMemoria(nome, conteudo).toBase64());
}

std::optional<QList<cImportExportFilesDB::Entrada>> cImportExportFilesDB::deTexto(const QString &texto, QString *recusa)
{
    ZipArchive::Recusa porque;
    try {
        // fromBase64() skips characters outside the alphabet instead of failing, so damaged text
        // is only noticed when the archive is read. The try also covers the copying of the
        // members, as both steps can run out of memory on a large document.
        if (const auto membros = ZipArchive::deMemoria(QByteArray::fromBase64(texto.toLatin1()), &porque)) {
            QList<Entrada> entradas;
            for (const ZipArchive::Entrada &m : *membros)
                entradas << Entrada{m.nome, m.conteudo};
            return entradas;
        }
    } catch (const std::bad_alloc &) {
        porque = ZipArchive::Recusa{QString(), QStringLiteral("não há memória para o ler")};
    }
    // `recusa` is written only when there is a reason to tell. A nullopt that leaves it untouched
    // is how the caller knows there was no document to open rather than a refused one.
    if (recusa && !porque.motivo.isEmpty())
        *recusa = porque.membro.isEmpty()
                      ? QStringLiteral("O documento guardado não pode ser aberto: %1.").arg(porque.motivo)
                      : QStringLiteral("O documento %1 não pode ser aberto: %2.").arg(porque.membro, porque.motivo);
    return std::nullopt;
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
        // The count of changed rows decides: above zero the work is done, and at zero a row is
        // inserted with this one column filled. `Where` plays no part in that insert.
        if (CamposLongos::executar(db, CamposLongos::actualizaPrimeira(TableName, FieldName, texto, Where)) > 0)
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
    // When several rows match, the one with the lowest numregisto is exported.
    const FragmentoSql sql = FragmentoSql(QStringLiteral("SELECT ") + FieldName + QStringLiteral(" FROM ") + TableName)
                             + filtro(Where) + FragmentoSql(QStringLiteral(" ORDER BY numregisto LIMIT 1"));
    QString texto;
    if (const std::optional<CamposLongos::Lido> lido = CamposLongos::lerPrimeiro(ConnDB.bd(), sql)) {
        const QVariant &v = lido->valor;
        // The column may arrive as bytes or as text; no row, or a null value, leaves `texto`
        // empty.
        texto = v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray()) : v.toString();
    }

    QString recusa;
    const std::optional<QList<Entrada>> entradas = deTexto(texto, &recusa);
    // Must come before the test below, which returns false without a word and would hide the
    // reason.
    if (!recusa.isEmpty())
        throw RuntimeError(FalhaDeMemoria, recusa, QStringLiteral("CImportExportFilesDB"));
    if (!entradas || entradas->isEmpty())
        return false;
    const QDir pasta(OutputPath);
    bool tudo = true;
    for (const Entrada &e : *entradas)
        tudo = CamposLongos::escreverFicheiro(pasta.filePath(e.nome), e.conteudo) && tudo;
    return tudo;
}
